// The program's message boxes shown as a user sees them, each in its own event loop, and
// answered from that loop: what a timer or a window of the program does while a box is up shows.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string>
#include <vector>

#include "shell/MessageDlg.h"

class ShownBoxes : public QObject {
public:
    // What was on screen when a box was answered.
    struct TSeen {
        std::string Text;                  // the box's text, as MessageDlg was given it
        std::vector<std::string> Visible;  // the names of the other visible top-level windows
        bool OnTop = false;                // the box was the window that takes the input
    };

    // Each box is answered by its default button `settle` after it showed, from its own event
    // loop. A timer of the program started before the box with a shorter or equal interval has
    // fired by then, whatever the machine's speed: timers fire in the order of their ends.
    explicit ShownBoxes(std::chrono::milliseconds settle)
        : settle_(settle), previous_(SetMessageDlgAnswerer({})) {
        qApp->installEventFilter(this);
    }
    ~ShownBoxes() override {
        qApp->removeEventFilter(this);
        SetMessageDlgAnswerer(std::move(previous_));
    }
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    const std::vector<TSeen>& Seen() const { return seen_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box == nullptr || event->type() != QEvent::Show) return false;
        QTimer::singleShot(settle_, box, [this, box = QPointer<QMessageBox>(box)] {
            if (box == nullptr) return;
            TSeen seen;
            // MessageDlg marks each "/" of a path left to right.
            seen.Text = box->text().remove(QChar(0x200E)).toStdString();
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget != box && widget->isVisible())
                    seen.Visible.push_back(widget->objectName().toStdString());
            seen.OnTop = QApplication::activeModalWidget() == box;
            seen_.push_back(seen);
            box->defaultButton()->click();
        });
        return false;
    }

private:
    std::chrono::milliseconds settle_;
    TMessageDlgAnswerer previous_;
    std::vector<TSeen> seen_;
};
