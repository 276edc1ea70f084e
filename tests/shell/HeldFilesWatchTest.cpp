// The watch of the folders that the open tables connections hold: idle, it wakes the program
// for nothing where the system tells of changes, and a deleted log is still seen at once.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "common/CraftedTables.h"
#include "common/TestFolders.h"
#include "platform/Database.h"
#include "shell/HeldFilesWatch.h"

namespace fs = std::filesystem;

namespace {

// What the replaced handler is told while it lives.
struct TToldChanges {
    TToldChanges() {
        SetTablesReplacedHandler(
            [this](const std::string&, const TTablesChanged& changed) { Told.push_back(changed); });
    }
    ~TToldChanges() { SetTablesReplacedHandler({}); }
    TToldChanges(const TToldChanges&) = delete;
    TToldChanges& operator=(const TToldChanges&) = delete;

    std::vector<TTablesChanged> Told;
};

// Which file systems tell of every change of a folder's entries: the local ones do; a network
// one, a cluster one or a FUSE one (whose entries another computer or a program in user space
// changes) does not, and its folders are looked at every interval.
TEST(HeldFilesWatch, OnlyFileSystemsThatTellNoOneOfChangesArePolled) {
    const struct {
        const char* what;
        unsigned long type;
        bool notices;
    } cases[] = {
        {"ext4", 0xEF53, true},      {"tmpfs", 0x01021994, true}, {"btrfs", 0x9123683E, true},
        {"xfs", 0x58465342, true},   {"NFS", 0x6969, false},      {"CIFS", 0xFF534D42, false},
        {"SMB2", 0xFE534D42, false}, {"FUSE", 0x65735546, false}, {"9P", 0x01021997, false},
        {"Ceph", 0x00C36400, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileSystemGivesNotices(c.type), c.notices) << c.what;
    }
    EXPECT_FALSE(FolderGivesNotices("/no/such/folder"));
}

// Idle over a budget open on the local disk, the watch runs no timer: the budget's folder is
// watched through the system's notices from its connection's opening on, before any look. A log
// then deleted under the connection, as a sync tool deletes it, is seen through the notice alone
// and written back into the file; the close of the connection ends the watch of its folder.
TEST(HeldFilesWatch, ALocalFolderIsWatchedThroughItsNoticesAloneAndADeletedLogIsSeen) {
    TestFolders folders;
    const std::string budget = folders.MakeBudget("Watched");
    if (!FolderGivesNotices(budget))
        GTEST_SKIP() << "the test folders lie on a file system "
                        "that tells of no changes";
    TToldChanges changes;
    THeldFilesWatch watch(nullptr);
    EXPECT_TRUE(watch.Notified().isEmpty());
    {
        const std::shared_ptr<TDatabase> db = TDatabase::Get(budget);
        const QString folder = QString::fromStdString(TablesFolderKey(budget));
        EXPECT_EQ(watch.Notified(), QStringList{folder});
        EXPECT_TRUE(watch.Polled().isEmpty());
        EXPECT_FALSE(watch.Polling());
        {
            TTransactionScope change(budget);
            db->Execute("UPDATE Objects SET Descript = 'mine' WHERE ID IN (9, 10)");
            change.Commit();
        }
        QTest::qWait(50);  // the notices of the commit itself
        ASSERT_TRUE(changes.Told.empty());
        const std::string file = crafted::TablesFile(budget);
        fs::remove(file + "-wal");
        fs::remove(file + "-shm");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !changes.Told.empty(); }, 10'000));
        ASSERT_EQ(changes.Told.size(), 1u);
        EXPECT_EQ(changes.Told[0].Change, TTablesChange::LogDeleted);
        EXPECT_TRUE(changes.Told[0].Written);
        EXPECT_FALSE(watch.Polling());
    }
    watch.Look();
    EXPECT_TRUE(watch.Notified().isEmpty());
    EXPECT_FALSE(watch.Polling());
}

}  // namespace
