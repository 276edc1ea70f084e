// Kernel-held lock files: two holders exclude each other, a lock dies with its process whatever
// its file holds, a name that is no lock file of the user is replaced without following or
// opening it (or refused, named), and a signal reaches only the holder that runs the program
// named.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/LockHolder.h"
#include "common/SmallDisk.h"
#include "common/TestFolders.h"
#include "platform/KernelLock.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class KernelLockTest : public ::testing::Test {
protected:
    TestFolders folders;
    const std::string path = folders.LockPath() + "vemly.lock";
};

TEST_F(KernelLockTest, TwoHoldersExcludeEachOtherEvenInOneProcess) {
    auto first = std::make_unique<TKernelLock>(path);
    TKernelLock second(path);
    EXPECT_EQ(first->TryLock(), TLockTry::Taken);
    EXPECT_EQ(first->TryLock(), TLockTry::Taken);
    EXPECT_EQ(second.TryLock(), TLockTry::Held);
    EXPECT_EQ(second.Holder(), getpid());
    first = std::make_unique<TKernelLock>(path);
    EXPECT_EQ(second.TryLock(), TLockTry::Taken);
    EXPECT_EQ(first->TryLock(), TLockTry::Held);
}

// A holder killed (a crash, or the power gone) leaves the file with its number behind, and the
// lock free.
TEST_F(KernelLockTest, ALockDiesWithItsProcess) {
    TLockHolder holder(path);
    ASSERT_TRUE(holder.Holds());
    TKernelLock lock(path);
    EXPECT_EQ(lock.TryLock(), TLockTry::Held);
    EXPECT_EQ(lock.Holder(), holder.Pid());
    EXPECT_EQ(ReadFile(path), std::to_string(holder.Pid()) + "\n");
    holder.End(SIGKILL);
    EXPECT_EQ(lock.TryLock(), TLockTry::Taken);
    EXPECT_EQ(ReadFile(path), std::to_string(getpid()) + "\n");
}

// A file system that the system made read-only (after errors on its disk) cannot hold the lock,
// with its file there or not: the refusal names the lock folder, the system's reason and the
// mend, never a race that did not happen ("replaced again and again").
TEST_F(KernelLockTest, AReadOnlyFileSystemIsNamedAsTheCause) {
    const std::string mounted = folders.Root() + "/read-only";
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "its lock file there" : "no lock file");
        const ScopedSmallDisk disk(mounted, "64k");
        if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
        if (withFile) std::ofstream(mounted + "/vemly.lock") << "1\n";
        ASSERT_TRUE(disk.MakeReadOnly());
        TKernelLock lock(mounted + "/vemly.lock");
        EXPECT_EQ(lock.TryLock(), TLockTry::Refused);
        EXPECT_TRUE(lock.Refusal().starts_with(mounted + ": " + std::strerror(EROFS) + " ("))
            << lock.Refusal();
        EXPECT_NE(lock.Refusal().find("mounts it for writing again"), std::string::npos);
    }
}

TEST_F(KernelLockTest, ANameThatIsNoLockFileIsReplacedOrRefused) {
    struct Case {
        const char* name;
        std::function<void(const std::string& path, const std::string& other)> make;
        bool refused;
    };
    const Case cases[] = {
        {"garbage", [](auto& path, auto&) { std::ofstream(path) << "\x7f garbage"; }, false},
        {"a link to a file", [](auto& path, auto& other) { fs::create_symlink(other, path); },
         false},
        {"a hard link to a file",
         [](auto& path, auto& other) { fs::create_hard_link(other, path); }, false},
        {"a dangling link",
         [](auto& path, auto& other) { fs::create_symlink(other + ".missing", path); }, false},
        {"a pipe", [](auto& path, auto&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, false},
        {"an empty folder", [](auto& path, auto&) { fs::create_directory(path); }, false},
        {"a folder with a file",
         [](auto& path, auto&) {
             fs::create_directory(path);
             std::ofstream(path + "/kept") << "kept";
         },
         true},
    };
    const std::string other = folders.Root() + "/other.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        std::ofstream(other) << "another file";
        c.make(path, other);
        TKernelLock lock(path);
        if (c.refused) {
            EXPECT_EQ(lock.TryLock(), TLockTry::Refused);
            EXPECT_EQ(lock.Refusal().rfind(path + ": a folder", 0), 0u) << lock.Refusal();
            EXPECT_EQ(ReadFile(path + "/kept"), "kept");
            continue;
        }
        EXPECT_EQ(lock.TryLock(), TLockTry::Taken);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        EXPECT_EQ(fs::hard_link_count(path), 1u);
        EXPECT_EQ(ReadFile(other), "another file");
        // The new file is the lock that others find.
        TKernelLock second(path);
        EXPECT_EQ(second.TryLock(), TLockTry::Held);
    }
}

// A hard link made to a held lock file leads to the held file: it gives no second holder.
TEST_F(KernelLockTest, AHardLinkToAHeldLockGivesNoSecondHolder) {
    TLockHolder holder(path);
    ASSERT_TRUE(holder.Holds());
    fs::create_hard_link(path, folders.Root() + "/second name");
    TKernelLock lock(path);
    EXPECT_EQ(lock.TryLock(), TLockTry::Held);
    const pid_t pid = holder.Pid();
    EXPECT_EQ(lock.Holder(), pid);
    holder.End(SIGKILL);
    // Free, the file with two names is replaced; the other name keeps its file.
    EXPECT_EQ(lock.TryLock(), TLockTry::Taken);
    EXPECT_EQ(fs::hard_link_count(path), 1u);
    EXPECT_EQ(ReadFile(folders.Root() + "/second name"), std::to_string(pid) + "\n");
}

// Starts that replace one damaged entry at the same moment: one of them holds the lock, the
// others find it held, in every round.
TEST_F(KernelLockTest, SimultaneousStartsOnADamagedEntryNeverBothHoldIt) {
    constexpr int kStarts = 6;
    constexpr int kRounds = 25;
    const std::string other = folders.Root() + "/other.txt";
    const std::pair<const char*, std::function<void()>> damages[] = {
        {"a pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"a dangling link", [&] { fs::create_symlink(other + ".missing", path); }},
        {"an empty folder", [&] { fs::create_directory(path); }},
        {"a hard link", [&] { fs::create_hard_link(other, path); }},
        {"nothing", [] {}},
    };
    std::ofstream(other) << "another file";
    for (const auto& [name, make] : damages) {
        SCOPED_TRACE(name);
        for (int round = 0; round < kRounds; ++round) {
            fs::remove_all(path);
            make();
            int go[2], told[2];
            ASSERT_EQ(pipe(go), 0);
            ASSERT_EQ(pipe(told), 0);
            pid_t starts[kStarts];
            for (pid_t& start : starts) {
                start = fork();
                if (start == 0) {
                    close(go[1]);
                    char byte = 0;
                    (void)!read(go[0], &byte, 1);  // all go when the pipe closes
                    TKernelLock lock(path);
                    const char answer = static_cast<char>('0' + static_cast<int>(lock.TryLock()));
                    (void)!write(told[1], &answer, 1);
                    pause();  // holds what it took until it is ended
                    _exit(0);
                }
            }
            close(go[0]);
            close(go[1]);
            close(told[1]);
            int taken = 0, held = 0;
            for (int i = 0; i < kStarts; ++i) {
                char answer = 0;
                ASSERT_EQ(read(told[0], &answer, 1), 1);
                taken += answer == '0' + static_cast<int>(TLockTry::Taken);
                held += answer == '0' + static_cast<int>(TLockTry::Held);
            }
            close(told[0]);
            for (const pid_t start : starts) {
                kill(start, SIGKILL);
                waitpid(start, nullptr, 0);
            }
            ASSERT_EQ(taken, 1) << "round " << round;
            ASSERT_EQ(held, kStarts - 1) << "round " << round;
        }
        EXPECT_EQ(ReadFile(other), "another file");
        EXPECT_FALSE(fs::exists(path + ".new"));
    }
}

TEST_F(KernelLockTest, AFolderThatCannotBeUsedRefusesEveryTry) {
    TKernelLock lock(path, "the lock folder is a link");
    EXPECT_EQ(lock.TryLock(), TLockTry::Refused);
    EXPECT_EQ(lock.Refusal(), "the lock folder is a link");
    EXPECT_FALSE(fs::exists(path));
}

// The signal goes only to the process that holds the lock and runs the program named.
TEST_F(KernelLockTest, ASignalReachesOnlyTheHolderThatRunsTheProgram) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    {
        TKernelLock lock(path);
        EXPECT_FALSE(SignalLockHolder(lock, self, SIGTERM)) << "nobody holds it";
    }
    TLockHolder holder(path);
    ASSERT_TRUE(holder.Holds());
    TKernelLock lock(path);
    ASSERT_EQ(lock.TryLock(), TLockTry::Held);
    EXPECT_FALSE(SignalLockHolder(lock, "/bin/sleep", SIGTERM));
    EXPECT_FALSE(SignalLockHolder(lock, folders.Root() + "/missing", SIGTERM));
    EXPECT_TRUE(holder.Runs());
    EXPECT_TRUE(SignalLockHolder(lock, self, SIGTERM));
    EXPECT_EQ(holder.End(0), SIGTERM);
}

}  // namespace
