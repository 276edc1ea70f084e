// The program's icon, which every window of the program and of its helper programs carries.
#include "shell/ProgramIcon.h"

#include <QApplication>
#include <QIcon>

void SetProgramIcon() {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/Icon.png")));
}
