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
        const auto halfWay = [&](int k) {
            return At("write:bytes:" + std::to_string(k * fileSize + fileSize / 2) + ":" + text);
        };
        EXPECT_GT(Sampled(0, 1, halfWay).Runs, 0)
            << "no file of a path holding " << text << " was written";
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
        const TSample sample = Sampled(1, stride, [&](int n) { return At(point("before", n)); });
        if (stride == 1 && sample.Last > 0) {
            EXPECT_TRUE(At(point("after", sample.Last)));
        }
        return sample.Runs;
    }

    // Under the sanitizers a run costs several times what it costs in the ordinary build, where
    // the kills are placed at every point; there they are placed at every kSanitizedStride-th of
    // the points the test asks for, and at the last one, so that each kind of call's aftermath
    // is still watched by the sanitizers from the first point to the last.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr int kSanitizedStride = 4;
#else
    static constexpr int kSanitizedStride = 1;
#endif

    struct TSample {
        int Runs = 0;  // the runs killed
        int Last = 0;  // the last point that killed (first - 1 when none did)
    };

    // Kills the step at `first`, then every `stride`-th point after it (times kSanitizedStride)
    // while `killedAt` kills; where that passed over points after the last one killed, they are
    // tried backwards from the first that did not kill, so that the last point is always killed.
    TSample Sampled(int first, int stride, const std::function<bool(int)>& killedAt) {
        const int step = stride * kSanitizedStride;
        TSample sample{0, first - 1};
        int n = first;
        for (; sample.Runs < kMostCalls && killedAt(n); n += step) {
            ++sample.Runs;
            sample.Last = n;
        }
        EXPECT_LT(sample.Runs, kMostCalls) << "the step never stopped making calls";
        if (stride == 1 && sample.Runs > 0) {
            for (int back = n - 1; back > sample.Last; --back) {
                if (!killedAt(back)) continue;
                ++sample.Runs;
                sample.Last = back;
                break;
            }
        }
        return sample;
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
