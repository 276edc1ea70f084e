// The signals by which the system or the session asks the program to end (SIGTERM at a logout, a
// shutdown or a `kill`; SIGHUP when its terminal or session goes away; SIGINT, Ctrl+C in its
// terminal), heard in the event loop, so that the program ends through its own close.
#pragma once

#include <signal.h>

#include <QObject>
#include <array>
#include <functional>

class QSocketNotifier;

// While one lives, SIGTERM, SIGHUP and SIGINT do nothing in their handler but write their number
// into a pipe of the process (only a call that is safe in a signal handler runs there); a
// notifier in the event loop reads it and calls `end` with the first signal's number, once. The
// end so runs as any other event: between two events of whatever window or step runs, never in
// the middle of a write. Its end gives the three signals the handling they had before (one made
// before it is heard again); the one made last hears them.
class TEndSignals : public QObject {
public:
    explicit TEndSignals(std::function<void(int signal)> end);
    ~TEndSignals() override;
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

    // The signal that asked the end first, or 0.
    int Received() const { return received_; }

private:
    void Read();

    std::function<void(int signal)> end_;
    std::array<int, 2> pipe_{-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    std::array<struct sigaction, 3> before_{};
    int writeEndBefore_ = -1;  // the pipe of one made before, heard again after this one
    int received_ = 0;
};

// Ends this process by the signal, with its default action (a terminal's shell or the session
// then sees the program ended by it), once the program has closed what it had open.
[[noreturn]] void EndBySignal(int signal);
