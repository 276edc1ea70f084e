// A step of the program killed at each of its file calls in turn, for the tests of what a crash
// leaves: the step runs in a forked child that kills itself at the armed call (KillPoints.h),
// and the test looks at what is left after each kill.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "common/KillPoints.h"

// Runs of one step, each in a forked child killed at one point.
class TKillRuns {
public:
    // `reset` puts back what the step starts from before each run; `step`, in the child, sets
    // itself up (opens the budget, say), arms the point with ArmKillPoint and does its work,
    // giving true when the work went through; `check` looks at what a kill left, told the point.
    TKillRuns(std::function<void()> reset, std::function<bool(const std::string& point)> step,
              std::function<void(const std::string& point)> check)
        : reset_(std::move(reset)), step_(std::move(step)), check_(std::move(check)) {}

    // Runs the step killed at the point and checks what is left. False when the step ran to
    // its end without reaching it; a step that fails is a test failure.
    bool At(const std::string& point) {
        reset_();
        switch (Run(point)) {
            case TEnd::Killed:
                ++killed_;
                check_(point);
                return true;
            case TEnd::Finished:
                return false;
            case TEnd::Failed:
                ADD_FAILURE() << "the step failed with the kill point " << point;
                return false;
        }
        return false;
    }

    // Kills the step before each of its calls of one kind ("rename", "remove" or "write", the
    // write calls of KillPoints.h) to paths that hold `text` in turn, and after the last. With a
    // `stride` of k, before the first call and every k-th after it only: for a step that makes
    // too many calls to be killed at each, a sample spread evenly over all of them. A step that
    // makes no such call fails: the kills it claims were never placed.
    void AtEachCall(const std::string& call, const std::string& text, int stride = 1) {
        EXPECT_GT(KillsAtEachCall(call, text, stride), 0)
            << "no " << call << " of a path holding " << text << " was killed";
    }

    // Kills the step before each of its renamings and deletions of paths that hold `text`, and
    // after the last of each; a step that makes neither fails.
    void AtEachRenameAndDeletion(const std::string& text) {
        EXPECT_GT(KillsAtEachCall("rename", text) + KillsAtEachCall("remove", text), 0)
            << "no rename or deletion of a path holding " << text << " was killed";
    }

    // Kills the step half way through the writing of each of the files it writes to paths that
    // hold `text`, every one of them `fileSize` bytes long; a step that writes none fails.
    void HalfWayThroughEachWrite(const std::string& text, std::uintmax_t fileSize) {
        std::uintmax_t k = 0;
        while (k < kMostCalls &&
               At("write:bytes:" + std::to_string(k * fileSize + fileSize / 2) + ":" + text))
            ++k;
        EXPECT_GT(k, 0u) << "no file of a path holding " << text << " was written";
    }

    // How many runs were killed.
    int Killed() const { return killed_; }

private:
    static constexpr int kMostCalls = 400;  // a step that never stops making calls fails too

    // The runs killed before each call of the kind (AtEachCall).
    int KillsAtEachCall(const std::string& call, const std::string& text, int stride = 1) {
        const auto point = [&](const char* when, int n) {
            return call + ":" + when + ":" + std::to_string(n) + ":" + text;
        };
        int runs = 0, n = 1;
        while (runs < kMostCalls && At(point("before", n))) {
            ++runs;
            n += stride;
        }
        EXPECT_LT(runs, kMostCalls) << call << " " << text;
        if (stride == 1 && n > 1) {
            EXPECT_TRUE(At(point("after", n - 1)));
        }
        return runs;
    }

    enum class TEnd { Killed, Finished, Failed };

    TEnd Run(const std::string& point) {
        const pid_t child = fork();
        if (child == 0) {
            bool done = false;
            try {
                done = step_(point);
            } catch (...) {
            }
            _exit(done ? 0 : 1);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return TEnd::Failed;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return TEnd::Killed;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TEnd::Finished : TEnd::Failed;
    }

    std::function<void()> reset_;
    std::function<bool(const std::string& point)> step_;
    std::function<void(const std::string& point)> check_;
    int killed_ = 0;
};
