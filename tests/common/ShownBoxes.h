// The program's message boxes shown as a user sees them, for the life of a test, each in its own
// event loop, and answered from that loop: what a timer or a window of the program does while a
// box is up shows. The answerer set before comes back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "shell/MessageDlg.h"

class ShownBoxes : public QObject {
public:
    // What was on screen when a box was answered.
    struct Box {
        std::string Text;                  // the box's text, as MessageDlg was given it
        std::vector<std::string> Visible;  // the names of the other visible top-level windows
        std::vector<std::string> Beneath;  // the classes of the other dialogs shown
        bool OnTop = false;                // the box was the window that takes the input
        bool OnScreen = false;  // the box and its buttons lay whole within its screen's free area
    };

    // Each box is answered with `answer` (its default button where it has no such button)
    // `settle` after it showed, from its own event loop. A timer of the program started before
    // the box with a shorter or equal interval has fired by then, whatever the machine's speed:
    // timers fire in the order of their ends.
    explicit ShownBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok,
                        std::chrono::milliseconds settle = std::chrono::milliseconds(0))
        : answer_(answer), settle_(settle), previous_(SetMessageDlgAnswerer({})) {
        qApp->installEventFilter(this);
    }
    explicit ShownBoxes(std::chrono::milliseconds settle) : ShownBoxes(QMessageBox::Ok, settle) {}
    ~ShownBoxes() override {
        qApp->removeEventFilter(this);
        SetMessageDlgAnswerer(std::move(previous_));
    }
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    const std::vector<Box>& Boxes() const { return boxes_; }
    // Whether one box alone was shown, over no other dialog, and its text begins with `start`.
    ::testing::AssertionResult OneBoxAloneBeginning(const std::string& start) const {
        if (boxes_.size() != 1)
            return ::testing::AssertionFailure() << boxes_.size() << " boxes shown";
        if (!boxes_[0].Text.starts_with(start))
            return ::testing::AssertionFailure() << "the box says: " << boxes_[0].Text;
        if (!boxes_[0].Beneath.empty())
            return ::testing::AssertionFailure() << "shown over " << boxes_[0].Beneath.front();
        return ::testing::AssertionSuccess();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box == nullptr || event->type() != QEvent::Show) return false;
        QTimer::singleShot(settle_, box, [this, box = QPointer<QMessageBox>(box)] {
            if (box != nullptr) Answer(*box);
        });
        return false;
    }

private:
    void Answer(QMessageBox& box) {
        Box seen;
        seen.Text = WithoutShownMarks(box.text()).toStdString();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window == &box || !window->isVisible()) continue;
            seen.Visible.push_back(window->objectName().toStdString());
            if (qobject_cast<QDialog*>(window) != nullptr)
                seen.Beneath.push_back(window->metaObject()->className());
        }
        seen.OnTop = QApplication::activeModalWidget() == &box;
        const QRect screen = box.screen()->availableGeometry();
        seen.OnScreen = screen.contains(box.frameGeometry());
        for (QAbstractButton* button : box.buttons())
            seen.OnScreen =
                seen.OnScreen && button->isVisible() &&
                screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
        boxes_.push_back(std::move(seen));
        QAbstractButton* button = box.button(answer_);
        if (button == nullptr) button = box.defaultButton();
        button->click();  // the box closes at once: it is answered once
    }

    QMessageBox::StandardButton answer_;
    std::chrono::milliseconds settle_;
    TMessageDlgAnswerer previous_;
    std::vector<Box> boxes_;
};
