// The program's run inside the application that main() makes.
#include "shell/ProgramRun.h"

#include <QApplication>
#include <QTimer>

#include "shell/JournalKinds.h"
#include "shell/MainFrames.h"
#include "shell/U_formmain.h"
#include "store/U_dm.h"

int RunProgram(int& signal) {
    TDM dataModule;
    DM = &dataModule;
    RegisterJournalKinds();
    int result = 0;
    {
        TfMain mainWindow;
        fMain = &mainWindow;
        RegisterMainFrames(mainWindow);
        // The first show runs inside the message loop, so that a close it asks for ends the
        // program. It runs the start-up form (TfInit) before the window itself appears.
        QTimer::singleShot(0, &mainWindow, [&mainWindow] { mainWindow.show(); });
        result = QApplication::exec();
        mainWindow.CloseAtEnd();
        signal = mainWindow.EndingSignal();
        fMain = nullptr;
    }
    DM = nullptr;
    return result;
}
