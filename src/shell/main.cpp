// The program's entry point: the application, whose message loop shows what leaves an event
// handler, and the program's run in it.
#include <QApplication>
#include <QWidget>
#include <clocale>
#include <cstdint>
#include <exception>

#include "platform/Database.h"
#include "platform/Folders.h"
#include "shell/EndSignals.h"
#include "shell/MessageDlg.h"
#include "shell/ProgramRun.h"

namespace {

// The message loop shows an exception that leaves an event handler in an error box (ShowFailure:
// none for a step that met a replaced tables file, whose dialog closes), and the program goes on.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        const std::uint64_t findings = TablesReplacedFindings();
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            ShowFailure(error, findings, qobject_cast<QWidget*>(receiver));
        } catch (...) {
            MessageDlg("", TMsgDlgType::mtError, mbOK);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    SetHomeWhereUnset();
    int signal = 0;
    int result = 0;
    {
        TApplication application(argc, argv);
        // The desktop entry that starts the program, whose icon the desktop shows for its
        // windows.
        QGuiApplication::setDesktopFileName(QStringLiteral("vemly"));
        // QApplication switches the C library to the user's locale; number parsing and the
        // spreadsheet writer need the C form. The user's separator comes from QLocale.
        std::setlocale(LC_NUMERIC, "C");
        try {
            result = RunProgram(signal);
        } catch (const std::exception& error) {
            MessageDlg(error.what(), TMsgDlgType::mtError, mbOK);
        }
    }
    // Ended by the system or the session, once everything is closed: as that signal ends it.
    if (signal != 0) EndBySignal(signal);
    return result;
}
