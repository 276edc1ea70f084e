// Kernel-held lock files: two holders exclude each other, a lock dies with its process whatever
// its file holds, a name that is no lock file of the user is replaced without following or
// opening it (or refused, named), and a signal reaches only the holder that runs the program
// named.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/LockHolder.h"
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
