// Lets the program's message boxes show for the life of a test, each in its own event loop, and
// answers each once it is the open modal window, keeping what it said and which dialogs stood
// open beneath it; the answerer set before comes back afterwards.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "platform/Text.h"
#include "shell/MessageDlg.h"

class ShownBoxes {
public:
    // What a box said (the marks that keep a path's folders left to right taken out), and the
    // class names of the other dialogs shown while it was open.
    struct Box {
        std::string Text;
        std::vector<std::string> Beneath;
    };

    // Every box is answered with `answer`, or its default button when it has no such button.
    explicit ShownBoxes(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : answer_(answer), previous_(SetMessageDlgAnswerer({})) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerOpenBox(); });
        timer_.start(0);
    }
    ~ShownBoxes() { SetMessageDlgAnswerer(std::move(previous_)); }
    ShownBoxes(const ShownBoxes&) = delete;
    ShownBoxes& operator=(const ShownBoxes&) = delete;

    const std::vector<Box>& Boxes() const { return boxes_; }

private:
    void AnswerOpenBox() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        Box seen{ToStdString(box->text().remove(QChar(0x200E))), {}};
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window != box && window->isVisible() && qobject_cast<QDialog*>(window) != nullptr)
                seen.Beneath.push_back(window->metaObject()->className());
        boxes_.push_back(std::move(seen));
        QAbstractButton* button = box->button(answer_);
        if (button == nullptr) button = box->defaultButton();
        button->click();  // the box closes at once: it is answered once
    }

    QMessageBox::StandardButton answer_;
    TMessageDlgAnswerer previous_;
    QTimer timer_;
    std::vector<Box> boxes_;
};
