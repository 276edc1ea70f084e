// Keys typed as a keyboard types them, for the tests of windows that a key opens: each key goes
// the window system's way to the window that has the focus when it is typed (a modal window
// blocks the others), one key each time the event loop runs, so that a key that opens a modal
// window with an event loop of its own types the next ones into that window. Typed at once,
// faster than a window opens, every key goes to the window that had the focus when the first
// was typed, as a keyboard's keys a millisecond apart reach the window that had the focus when
// they were typed, before the window that one of them opens has taken it.
#pragma once

#include <QAbstractButton>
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
    // Instead of a key: a click of the mouse on the button of this name in the window in front
    // (the modal window, else the one that has the focus).
    const char* Click = nullptr;
};

// A click on the button of that name in the window in front, in the place of a key.
inline TTypedKey ClickOn(const char* button) {
    return {Qt::Key_unknown, QString(), Qt::NoModifier, button};
}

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
    enum class TPace { KeyByKey, AtOnce };
    explicit TTypedKeys(std::vector<TTypedKey> keys, TPace pace = TPace::KeyByKey)
        : keys_(std::move(keys)),
          first_(QGuiApplication::focusWindow()),
          modal_(QApplication::activeModalWidget()) {
        if (pace == TPace::KeyByKey)
            QTimer::singleShot(0, this, &TTypedKeys::Next);
        else
            QTimer::singleShot(0, this, &TTypedKeys::TypeAtOnce);
        loop_.exec();
    }

private:
    // Key by key: one key each time the event loop runs.
    void Next() {
        // What the window system did since the last key comes first, as it does for a keyboard:
        // a window shown or closed by that key takes or gives the focus. (No key of ours is due
        // yet, so none is typed from here.)
        QCoreApplication::processEvents();
        if (at_ == keys_.size()) return Finish();
        const TTypedKey key = keys_[at_++];
        // The next key is due before this one is typed: this one may open a window whose own
        // event loop types it.
        QTimer::singleShot(0, this, &TTypedKeys::Next);
        Type(key, QGuiApplication::focusWindow());
    }

    // At once: each key as soon as the one before has been taken, into the window that had the
    // focus at the first. A key that opens a window with an event loop of its own has the rest
    // typed from that loop, as keys already typed reach the first loop that runs; a key that
    // closes it has the rest typed before that loop has ended.
    void TypeAtOnce() {
        while (at_ < keys_.size()) {
            QTimer rest;
            rest.setSingleShot(true);
            connect(&rest, &QTimer::timeout, this, &TTypedKeys::TypeAtOnce);
            rest.start(0);
            Type(keys_[at_++], first_);
            if (!rest.isActive()) return;  // the rest were typed from the loop the key opened
        }
        QTimer::singleShot(0, this, [this] {
            QCoreApplication::processEvents();
            Finish();
        });
    }

    void Finish() {
        if (QWidget* left = QApplication::activeModalWidget(); left != nullptr && left != modal_)
            left->close();
        loop_.quit();
    }

    static void Type(const TTypedKey& key, const QPointer<QWindow>& window) {
        if (key.Click != nullptr) return Click(key.Click, window);
        if (window.isNull()) return;
        qt_handleKeyEvent(window, QEvent::KeyPress, key.Code, key.Modifiers, key.Text);
        if (!window.isNull())
            qt_handleKeyEvent(window, QEvent::KeyRelease, key.Code, key.Modifiers, key.Text);
    }

    static void Click(const char* name, const QPointer<QWindow>& window) {
        QWidget* front = QApplication::activeModalWidget();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (front == nullptr && !window.isNull() && top->windowHandle() == window) front = top;
        QAbstractButton* button =
            front != nullptr ? front->findChild<QAbstractButton*>(QLatin1String(name)) : nullptr;
        if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
    }

    std::vector<TTypedKey> keys_;
    std::size_t at_ = 0;
    QPointer<QWindow> first_;  // the window that had the focus when the first key was typed
    QPointer<QWidget> modal_;
    QEventLoop loop_;
};

// Types the keys into the window that has the focus (see TTypedKeys).
inline void TypeKeys(std::vector<TTypedKey> keys) {
    TTypedKeys typed(std::move(keys));
}

// Types the keys at once, faster than a window that one of them opens takes the focus: each
// into the window that has the focus now (see TTypedKeys).
inline void TypeKeysAtOnce(std::vector<TTypedKey> keys) {
    TTypedKeys typed(std::move(keys), TTypedKeys::TPace::AtOnce);
}
