// Keys typed as a keyboard types them, for the tests of windows that a key opens: each key goes
// the window system's way to the window that has the focus when it is typed (a modal window
// blocks the others), one key each time the event loop runs, so that a key that opens a modal
// window with an event loop of its own types the next ones into that window.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <vector>

struct TTypedKey {
    Qt::Key Code;
    QString Text;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

// The keys that type the text, one a character, each with the code that a keyboard layout gives
// the character (a Persian digit's is its own).
inline std::vector<TTypedKey> KeysOf(const QString& text) {
    std::vector<TTypedKey> keys;
    for (const QChar c : text) keys.push_back({static_cast<Qt::Key>(c.toUpper().unicode()), c});
    return keys;
}

// A key that types nothing (Enter, Space with Ctrl), with its text where it has one.
inline TTypedKey KeyOf(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QString text = code == Qt::Key_Return  ? QStringLiteral("\r")
                         : code == Qt::Key_Space ? QStringLiteral(" ")
                                                 : QString();
    return {code, text, modifiers};
}

// Types the keys and returns when the last one has been typed and the event loop has run once
// more. A modal window that the keys opened and left open is closed then, so that the test goes
// on to its checks instead of waiting.
class TTypedKeys : public QObject {
public:
    explicit TTypedKeys(std::vector<TTypedKey> keys)
        : keys_(std::move(keys)), modal_(QApplication::activeModalWidget()) {
        QTimer::singleShot(0, this, &TTypedKeys::Next);
        loop_.exec();
    }

private:
    void Next() {
        // What the window system did since the last key comes first, as it does for a keyboard:
        // a window shown or closed by that key takes or gives the focus. (No key of ours is due
        // yet, so none is typed from here.)
        QCoreApplication::processEvents();
        if (at_ == keys_.size()) {
            if (QWidget* left = QApplication::activeModalWidget();
                left != nullptr && left != modal_)
                left->close();
            loop_.quit();
            return;
        }
        const TTypedKey key = keys_[at_++];
        // The next key is due before this one is typed: this one may open a window whose own
        // event loop types it.
        QTimer::singleShot(0, this, &TTypedKeys::Next);
        const QPointer<QWindow> window = QGuiApplication::focusWindow();
        if (window.isNull()) return;
        qt_handleKeyEvent(window, QEvent::KeyPress, key.Code, key.Modifiers, key.Text);
        if (!window.isNull())
            qt_handleKeyEvent(window, QEvent::KeyRelease, key.Code, key.Modifiers, key.Text);
    }

    std::vector<TTypedKey> keys_;
    std::size_t at_ = 0;
    QPointer<QWidget> modal_;
    QEventLoop loop_;
};

// Types the keys into the window that has the focus (see TTypedKeys).
inline void TypeKeys(std::vector<TTypedKey> keys) {
    TTypedKeys typed(std::move(keys));
}
