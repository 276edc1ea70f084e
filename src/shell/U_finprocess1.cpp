// The busy window: one line of text over the main window while an operation works.
#include "shell/U_finprocess1.h"

#include <QHBoxLayout>
#include <QLabel>

// A small tool window that stays on top of the others and has only a title bar: with
// CustomizeWindowHint and no button hints, it has no close, minimise or maximise button.
TfInProcess1::TfInProcess1(QWidget* owner)
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("fInProcess1"));
    setWindowTitle(QStringLiteral("Vemly"));
    // Showing the window does not take the focus away from the window where the operation runs.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMinimumSize(187, 26);
    LabelMessage = new QLabel(this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 7, 8, 7);
    layout->addWidget(LabelMessage);
}

// Fits the window to the label's current text, then centres it on the owner's top-level frame. For
// example, a frame centred at (500,300) and a 187×26 window, whose rect centre is (93,12), put it
// at (407,288).
void TfInProcess1::showEvent(QShowEvent* event) {
    adjustSize();
    if (const QWidget* owner = parentWidget())
        move(owner->window()->frameGeometry().center() - rect().center());
    QWidget::showEvent(event);
}
