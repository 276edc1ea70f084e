// Running the user's archiver: one command as an argument vector, its merged output shown in a
// memo while it runs, a stop on the caller's request, and a code that says how it ended.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a run ended.
enum TProcessResult : int {
    kProcessDone = 0,        // ran to its end with exit code 0
    kProcessNoPipe = 1,      // the output channel could not be made; nothing was started
    kProcessNotStarted = 2,  // the program could not be started (missing, no access, empty)
    kProcessStopped = 3,     // ended by the caller's stop flag
    kProcessFailed = 4,      // ended by itself with a non-zero exit code, or crashed
};

// One command: the program and its arguments, passed to it as they are (no shell).
struct TCommand {
    std::string Program;
    std::vector<std::string> Arguments;
    // The command as one line for messages: the words joined by blanks, each word holding a
    // blank or a quote shown in double quotes.
    std::string Line() const;
};

// Makes a command of a command-line template of vemly.ini: the template is split into words
// once (blanks separate, double quotes group, a tripled quote is a quote), then every
// placeholder is replaced inside each word by its value, so that a value with blanks, quotes,
// "$" or ";" stays one argument and is never read by a shell. Nothing for a template without a
// program.
std::optional<TCommand> ExpandCommand(std::string_view commandTemplate,
                                      const std::map<std::string, std::string>& placeholders);

// Where the output is shown: the pieces as they arrive, and the runner's messages as lines of
// their own.
class TProcessMemo {
public:
    virtual ~TProcessMemo() = default;
    virtual void Append(std::string_view text) = 0;
    virtual void AddLine(const std::string& line) = 0;
};

// A memo that keeps the end of its text (what a failure reports, tests): at most
// kKeptMemoBytes, so that a process that prints without end fills no memory while the last
// lines, which say why it failed, stay. Once text is let go, the kept part begins with the
// kMemoCut line and then at the start of a line (in a line longer than all it keeps, at a
// character's first byte).
class TTextMemo : public TProcessMemo {
public:
    static constexpr std::size_t kKeptMemoBytes = 8192;
    static constexpr std::string_view kMemoCut = "...\n";

    void Append(std::string_view text) override;
    // Starts a new line unless the text is empty or ends one, then adds the line and a break.
    void AddLine(const std::string& line) override;
    std::string Text;

private:
    void KeepEnd();
};

// What the runner lets run between two reads: the whole message loop (a dialog whose Stop
// button sets the flag), or only paint and timer events (inside the journal, where no user
// action may start).
enum class TProcessEvents { All, PaintOnly };
// Lets the message loop run so far as `events` allows.
void LetEventsRun(TProcessEvents events);

// Runs the command with its standard output and error merged into one pipe, appending each
// piece of output (at most 255 bytes) to the memo when one is given (null: none), and returns
// when the output has ended (the process and every process it started that holds the pipe).
// The process leads a process group of its own and is killed when the caller ends before it.
// While it runs it checks `stop` after each piece and at least every 50 ms; once set, the
// process and every process it started are killed, the memo gets "The process is stopped by the
// user !" and the result is kProcessStopped. A program that cannot be started gives
// kProcessNotStarted, and the memo gets "Error of start of process " with the command line, then
// the system's reason. `language` "RU" (exactly) gives the Russian texts. With `largestFile`, no
// file that the process or what it starts writes may grow beyond that many bytes: a write past
// it fails ("File too large"), so that an archiver can write no more than it was checked for.
int RunProcessToMemo(const TCommand& command, TProcessMemo* memo, const bool& stop,
                     std::string_view language, TProcessEvents events = TProcessEvents::All,
                     std::optional<std::uint64_t> largestFile = std::nullopt);
// Ends this process with `status` together with the process group of the command that
// RunProcessToMemo runs now (the command and everything it started), if one runs; safe in a
// signal handler. For a process that ends on a request (the start-up helper), so that no
// archiver outlives it. While RunProcessToMemo is starting a command whose group it does not yet
// know, this returns at once and RunProcessToMemo ends the group and the process as soon as it
// knows the group: a command started meanwhile may already have started processes of its own,
// which its end alone would leave running.
void EndWithRunningCommand(int status);
// While `stopped` is set, no command runs: the one RunProcessToMemo runs now is stopped at its
// next look at the caller's stop (at most 50 ms), with every process it started, and a later run
// starts nothing; each gives kProcessStopped as the caller's stop does. The program sets it when
// it ends on a signal, so that no archiver outlives it whichever window started one.
void StopEveryCommand(bool stopped);
