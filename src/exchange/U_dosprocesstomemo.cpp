// Running the user's archiver through QProcess, its output shown in a memo.
#include "exchange/U_dosprocesstomemo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <atomic>
#include <cerrno>

#include "platform/EventLoop.h"

namespace {

constexpr int kChunk = 255;
constexpr int kPollMs = 50;

bool Russian(std::string_view language) {
    return language == "RU";
}

std::string StartErrorText(std::string_view language) {
    return Russian(language) ? "Ошибка запуска процесса " : "Error of start of process ";
}

std::string StoppedText(std::string_view language) {
    return Russian(language) ? "Процесс остановлен пользователем !"
                             : "The process is stopped by the user !";
}

// The process group of the command that runs now (0: none; kStartingCommand while one is being
// started), and the status EndWithRunningCommand was asked to end with (-1: none).
constexpr pid_t kStartingCommand = -1;
std::atomic<pid_t> runningGroup{0};
std::atomic<int> endStatus{-1};
// StopEveryCommand's.
std::atomic<bool> everyStopped{false};

void Say(TProcessMemo* memo, const std::string& line) {
    if (memo) memo->AddLine(line);
}

// In the child: no file that it or what it starts writes grows beyond `bytes` (nor beyond a
// lower limit it was given); a write past it fails with "File too large" instead of ending the
// writer by a signal, so that the archiver says what failed.
void LimitFileSize(std::uint64_t bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > bytes) limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace

void LetEventsRun(TProcessEvents events) {
    if (events == TProcessEvents::All)
        QCoreApplication::processEvents();
    else
        LetMessagesRun();
}

void TTextMemo::Append(std::string_view text) {
    Text += text;
    KeepEnd();
}

void TTextMemo::AddLine(const std::string& line) {
    if (!Text.empty() && Text.back() != '\n') Text += '\n';
    Text += line;
    Text += '\n';
    KeepEnd();
}

void TTextMemo::KeepEnd() {
    if (Text.size() <= kKeptMemoBytes) return;
    // The first byte that room is left for after the cut line, moved on to the start of the
    // first line that begins there or later, else to the next character's first byte.
    std::size_t from = Text.size() - (kKeptMemoBytes - kMemoCut.size());
    if (const std::size_t end = Text.find('\n', from - 1);
        end != std::string::npos && end + 1 < Text.size())
        from = end + 1;
    else
        while (from < Text.size() && (static_cast<unsigned char>(Text[from]) & 0xC0) == 0x80)
            ++from;
    Text.replace(0, from, kMemoCut);
}

void EndWithRunningCommand(int status) {
    // The status first: a starter that stores its group after this reads the group sees it.
    endStatus = status;
    const pid_t group = runningGroup;
    if (group == kStartingCommand) return;
    if (group > 0) ::kill(-group, SIGKILL);
    ::_exit(status);
}

void StopEveryCommand(bool stopped) {
    everyStopped = stopped;
}

std::string TCommand::Line() const {
    std::string line;
    auto add = [&line](const std::string& word) {
        if (!line.empty()) line += ' ';
        const bool quote = word.empty() || word.find_first_of(" \t\"") != std::string::npos;
        line += quote ? "\"" + word + "\"" : word;
    };
    add(Program);
    for (const std::string& argument : Arguments) add(argument);
    return line;
}

std::optional<TCommand> ExpandCommand(std::string_view commandTemplate,
                                      const std::map<std::string, std::string>& placeholders) {
    const QStringList words = QProcess::splitCommand(
        QString::fromUtf8(commandTemplate.data(), static_cast<qsizetype>(commandTemplate.size())));
    if (words.isEmpty()) return std::nullopt;
    std::vector<std::string> expanded;
    for (const QString& word : words) {
        QString value = word;
        for (const auto& [placeholder, text] : placeholders)
            value.replace(QString::fromStdString(placeholder), QString::fromStdString(text));
        expanded.push_back(value.toStdString());
    }
    if (expanded.front().empty()) return std::nullopt;
    TCommand command{expanded.front(), {expanded.begin() + 1, expanded.end()}};
    return command;
}

int RunProcessToMemo(const TCommand& command, TProcessMemo* memo, const bool& stop,
                     std::string_view language, TProcessEvents events,
                     std::optional<std::uint64_t> largestFile) {
    const auto stopAsked = [&stop] { return stop || everyStopped; };
    if (everyStopped) {
        Say(memo, StoppedText(language));
        return kProcessStopped;
    }
    // One pipe for the output and the errors of the process and of every process it starts:
    // its end (every writer gone) is the end of the run, as an archiver's compressor may
    // outlive it.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return kProcessNoPipe;
    const int readEnd = pipe[0], writeEnd = pipe[1];
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // In the child: the pipe becomes its output and errors, it leads a process group of its
    // own, so that a stop ends everything it started, and it is killed when this process ends
    // (or has ended already) before it, so that it never outlives the caller, also while its
    // group is not yet known to EndWithRunningCommand.
    const pid_t caller = ::getpid();
    process.setChildProcessModifier([writeEnd, largestFile, caller] {
        ::dup2(writeEnd, STDOUT_FILENO);
        ::dup2(writeEnd, STDERR_FILENO);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != caller) ::_exit(127);
        if (largestFile) LimitFileSize(*largestFile);
    });
    QStringList arguments;
    for (const std::string& argument : command.Arguments)
        arguments << QString::fromStdString(argument);
    runningGroup = kStartingCommand;
    process.start(QString::fromStdString(command.Program), arguments);
    const auto group = static_cast<pid_t>(process.processId());
    runningGroup = group;
    // An end asked while the group was unknown: the command may have started processes already.
    if (const int status = endStatus; status >= 0) EndWithRunningCommand(status);
    const bool started = process.waitForStarted(-1);
    ::close(writeEnd);
    if (!started) {
        runningGroup = 0;
        ::close(readEnd);
        Say(memo, StartErrorText(language) + command.Line());
        Say(memo, process.errorString().toStdString());
        return kProcessNotStarted;
    }
    char buffer[kChunk];
    for (;;) {
        pollfd wait{readEnd, POLLIN, 0};
        if (::poll(&wait, 1, kPollMs) > 0) {
            const ssize_t count = ::read(readEnd, buffer, sizeof buffer);
            if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) break;
            if (count > 0 && memo)
                memo->Append(std::string_view(buffer, static_cast<size_t>(count)));
        }
        if (stopAsked()) {
            ::kill(-group, SIGKILL);
            process.kill();
            process.waitForFinished(-1);
            runningGroup = 0;
            ::close(readEnd);
            Say(memo, StoppedText(language));
            return kProcessStopped;
        }
        LetEventsRun(events);
    }
    ::close(readEnd);
    process.waitForFinished(-1);
    runningGroup = 0;
    if (stopAsked()) {
        Say(memo, StoppedText(language));
        return kProcessStopped;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return kProcessFailed;
    return kProcessDone;
}
