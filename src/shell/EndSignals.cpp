// The signals by which the system or the session asks the program to end, heard in the event
// loop through a pipe that their handler writes into.
#include "shell/EndSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

constexpr std::array<int, 3> kEndSignals = {SIGTERM, SIGHUP, SIGINT};

// The writing end of the living TEndSignals' pipe: the handler's only state.
volatile sig_atomic_t writeEnd = -1;

extern "C" void WriteSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe has the end asked already; nothing more to say.
    if (::write(writeEnd, &number, 1) < 0) {
    }
    errno = saved;
}

}  // namespace

TEndSignals::TEndSignals(std::function<void(int signal)> end) : end_(std::move(end)) {
    if (::pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEndBefore_ = writeEnd;
    writeEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TEndSignals::Read);
    struct sigaction action {};
    action.sa_handler = WriteSignal;
    ::sigemptyset(&action.sa_mask);
    // A system call that the signal breaks goes on as if nothing came.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        ::sigaction(kEndSignals[i], &action, &before_[i]);
}

TEndSignals::~TEndSignals() {
    if (pipe_[0] < 0) return;
    for (std::size_t i = 0; i < kEndSignals.size(); ++i)
        ::sigaction(kEndSignals[i], &before_[i], nullptr);
    writeEnd = writeEndBefore_;
    for (const int end : pipe_) ::close(end);
}

void TEndSignals::Read() {
    unsigned char number = 0;
    while (::read(pipe_[0], &number, 1) == 1) {
        if (received_ != 0) continue;
        received_ = number;
        end_(received_);
    }
}

void EndBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    ::sigemptyset(&only);
    ::sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    std::_Exit(128 + signal);  // a signal whose default is to go on (none of ours)
}
