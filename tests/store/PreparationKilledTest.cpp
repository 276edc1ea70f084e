// Changes killed at each step of their way through the journal, and at each file call of the
// kinds that work on files (an album's change, the deletions of an album and of a collection with
// their snapshots, the purge of undone changes) in their application, undo and redo, with an
// older change applied: the next opening settles the row the kill left, taking back what its
// preparation did, and finishes the work after a commit, so that rows and files agree byte for
// byte, no picture or staged file is lost, nothing is left that no row names, and every change
// can be undone and redone.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/BudgetDump.h"
#include "common/ChildProcess.h"
#include "common/JournalSteps.h"
#include "common/KilledSteps.h"
#include "common/OpenBudget.h"
#include "content/U_frimages_album.h"
#include "content/U_frtable_change.h"
#include "shell/JournalKinds.h"
#include "store/TransBlockRows.h"
#include "store/TransKindObject.h"
#include "tree/U_fdelobject_snapshots.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTable = 7, kFolder = 8, kAlbum = 30, kCollection = 40;
// Every file of the budget holds this many bytes, so that a kill can be placed half way through
// each copy of one.
constexpr std::uintmax_t kFileSize = 1000;

// Writes the content, filled up to kFileSize bytes.
void Write(const fs::path& path, std::string content) {
    fs::create_directories(path.parent_path());
    content.resize(kFileSize, '.');
    std::ofstream(path, std::ios::binary) << content;
}

void AddObject(int id, int type, const char* name) {
    AddRow(tbl::Objects, {{fld::ID, id},
                          {fld::IDParent, 0},
                          {fld::Type, type},
                          {fld::Image, 16},
                          {fld::Name, name},
                          {fld::Descript, ""},
                          {fld::Expanded, "N"}});
}

// A table, a folder, an album of four pictures with three pictures staged for an edit (one of
// them under the name of a picture the album holds), and a collection with a file in a
// sub-folder; then the older change: the table's rows replaced. Its number.
int MakeBudgetWithAnOlderChange(const std::string& budget) {
    AddObject(kTable, otTable, "Table");
    AddObject(kFolder, otFolder, "Folder");
    AddObject(kAlbum, otImages, "Album");
    AddObject(kCollection, otFiles, "Collection");
    AddRow(tbl::Tables, {{fld::ID, kTable}, {fld::NRow, 1}, {fld::NameRow, "a"}});
    const std::string album = AlbumFolder(budget, kAlbum);
    for (int k = 1; k <= 4; ++k) {
        const std::string name = "p" + std::to_string(k) + ".jpg";
        Write(fs::path(album) / name, "picture " + name);
        Write(fs::path(album) / "mini" / ThumbnailName(name), "thumbnail " + name);
        AddRow(tbl::Images, {{fld::ID, kAlbum}, {fld::Number, k}, {fld::FileName, name}});
    }
    for (const char* name : {"s1.jpg", "s2.jpg", "p3.jpg"}) {
        Write(fs::path(StagingFolder(album)) / name, std::string("staged ") + name);
        Write(fs::path(StagedMiniFolder(album)) / ThumbnailName(name), "thumbnail");
    }
    const std::string collection = CollectionFolder(budget, kCollection);
    Write(fs::path(collection) / "a.txt", "letter");
    Write(fs::path(collection) / "sub/b.txt", "another");
    EXPECT_EQ(JournalTableChange(kTable, "Table", {{"b", "2"}, {"c", "3"}}), kTable);
    return NewestTrans();
}

// The changes, each prepared and applied as the program does it; each gives whether it went
// through.
bool RenameFolder() {
    TTransWriter writer(kActRename, kFolder, otFolder, "Renamed");
    TRenameParts parts{16, 16, "", "Folder", ""};
    WriteParts(writer, parts);
    return writer.Apply() > 0;
}

// p1 and p3 removed, the staged pictures added, the new p3 among them.
bool ChangeAlbum() {
    int lastShown = 0;
    TPictureList pictures = LoadAlbum(kAlbum, lastShown);
    const std::string album = AlbumFolder(kAlbum);
    RemovePicture(pictures, 3, album);
    RemovePicture(pictures, 1, album);
    InsertPictures(pictures, 1, {{"s1.jpg", "one"}, {"s2.jpg", "two"}, {"p3.jpg", "new"}});
    std::string error;
    return JournalImagesChange(kAlbum, "Album", pictures, error) == kAlbum;
}

bool Delete(int id) {
    const std::unique_ptr<TTransWriter> writer = WriteDelTransaction(id);
    return writer && writer->Apply() > 0;
}
bool DeleteCollection() {
    return Delete(kCollection);
}
bool DeleteAlbum() {
    return Delete(kAlbum);
}

// A collection made as the creation dialog makes one, and a file then put into it outside the
// journal, as its frame does.
bool CreateCollection() {
    TTransWriter writer(kActAdd, -1, otFiles, "New");
    TObjectParts<TFilesContent> parts{0, 16, "", {}};
    WriteParts(writer, parts);
    if (writer.MakeFolder().empty()) return false;
    const int id = writer.Apply();
    if (id <= 0) return false;
    Write(fs::path(CollectionFolder(id)) / "c.txt", "added");
    return true;
}

bool ChangeTable() {
    return JournalTableChange(kTable, "Table", {{"d", "4"}}) == kTable;
}

bool UndoNewest() {
    return UndoTrans(NewestTrans());
}
bool RedoNewest() {
    return RedoTrans(NewestTrans());
}

// Where the process is killed: at the journal view's refresh of that number, 0 after the change.
// A change commits once, its preparation with its application; one whose preparation moves the
// budget's files (an album's change) commits the preparation first, the application after it.
enum TMoment {
    AfterAll = 0,
    BeforeReadyCommit = 1,     // the preparation's parts and files in place, the row "READY"
    ReadyBeforeActCommit = 2,  // the row "ACT" (after the files moved), not committed
    ActBeforeApplyCommit = 3,  // the application's writes done, not committed
};

}  // namespace

// Mend: a kill left a "READY" row of any kind, or an "ACT" row of the album change, for good,
// and undo and redo refused every older change (MarkUndo -1). Now the opening takes back what
// the preparation did (the album change's staged pictures go back to the staging folders, the
// links to its removed pictures go) and settles the row: a kind whose preparation is whole for
// a redo leaves it undone when it is the newest, the album change's goes. A change that commits
// once leaves no row at all when killed before that commit.
TEST(PreparationKilled, LeavesRowsAndFilesAgreeingAndTheOlderChangeUndoable) {
    RegisterJournalKinds();
    const struct {
        const char* what;
        bool (*change)();
        // The row's status after the opening when killed after the preparation's own commit;
        // nullptr for a change whose preparation commits with its application.
        const char* settled;
    } changes[] = {
        {"a renaming", RenameFolder, nullptr},
        {"a collection's deletion", DeleteCollection, nullptr},
        {"an album's change", ChangeAlbum, "(gone)"},
    };
    const struct {
        TMoment moment;
        bool oneStagedMoveUndone;  // as if the kill came between the album's two staged moves
    } moments[] = {{BeforeReadyCommit, false},
                   {ReadyBeforeActCommit, false},
                   {ReadyBeforeActCommit, true},
                   {ActBeforeApplyCommit, false},
                   {AfterAll, false}};
    for (const auto& c : changes) {
        for (const auto& m : moments) {
            if (m.oneStagedMoveUndone && c.change != ChangeAlbum) continue;
            SCOPED_TRACE(std::string(c.what) + ", moment " + std::to_string(m.moment) +
                         (m.oneStagedMoveUndone ? " (one move undone)" : ""));
            TestFolders folders;
            const std::string budget = folders.MakeBudget();
            int older = 0;
            std::string before, olderUndone;
            {
                FakeShellServices shell(folders.UsersDataPath());
                TDM dm;
                OpenBudgetIn(shell, dm, folders, budget);
                older = MakeBudgetWithAnOlderChange(budget);
                before = DumpBudget(budget, TDumpScope::WithoutJournal);
                DM = nullptr;
            }
            const int nTrans = older + 1;
            KillDuring([&](int ready) {
                FakeShellServices shell(folders.UsersDataPath());
                TDM dm;
                OpenBudgetIn(shell, dm, folders, budget);
                PauseAtDataChange(dm.TablejTrans, m.moment, ready);
                c.change();
                PauseToBeKilled(ready);
            });
            if (m.oneStagedMoveUndone) {
                const fs::path album = AlbumFolder(budget, kAlbum);
                fs::rename(TransFolder(budget, nTrans) + "/in/s2.jpg",
                           fs::path(StagingFolder(album.string())) / "s2.jpg");
            }

            EXPECT_EQ(IntegrityOf(budget), "ok");
            FakeShellServices shell(folders.UsersDataPath());
            TDM dm;
            OpenBudgetIn(shell, dm, folders, budget);
            const bool applied = m.moment == AfterAll;
            std::vector<std::string> statuses;
            for (const TFieldValue& status : Column(tbl::jTrans, fld::Status, {}, ""))
                statuses.push_back(status.Text());
            std::vector<std::string> expected{"APPLY"};
            if (applied)
                expected.push_back("APPLY");
            else if (m.moment != BeforeReadyCommit && c.settled != nullptr &&
                     std::string(c.settled) != "(gone)")
                expected.push_back(c.settled);
            EXPECT_EQ(statuses, expected);
            if (!applied) {
                EXPECT_EQ(DumpBudget(budget, TDumpScope::WithoutJournal), before);
                // A row that went took its folder; a kill before the row was committed may
                // leave one of copies and links only (the staged pictures moved after it).
                if (statuses.size() == 1 && (m.moment != BeforeReadyCommit || !c.settled)) {
                    EXPECT_FALSE(fs::exists(TransFolder(budget, nTrans)));
                }
            }
            for (const TFieldValue& name : Column(tbl::Images, fld::FileName)) {
                EXPECT_TRUE(fs::exists(fs::path(AlbumFolder(kAlbum)) / name.Text())) << name.Text();
            }

            // The older change undoes and redoes (with the killed change when it is in force).
            const bool stop = false;
            EXPECT_EQ(MarkUndo(older), applied ? 2 : 1);
            EXPECT_TRUE(RunToEnd(RunUndo(stop)));
            EXPECT_EQ(Column(tbl::Tables, fld::NameRow), std::vector<TFieldValue>{"a"});
            EXPECT_EQ(MarkRedo(older), 1);
            EXPECT_TRUE(RunToEnd(RunRedo(stop)));
            EXPECT_EQ(Column(tbl::Tables, fld::NameRow), (std::vector<TFieldValue>{"b", "c"}));
            if (!applied) {
                EXPECT_EQ(DumpBudget(budget, TDumpScope::WithoutJournal), before);
            }
            // A change left undone is carried out by its redo as it would have been.
            if (expected.back() == "BACK") {
                EXPECT_TRUE(RedoTrans(nTrans));
            }
            EXPECT_TRUE(shell.fatalTexts.empty());
            EXPECT_TRUE(shell.fatalErrors.empty());
            DM = nullptr;
        }
    }
}

// Mend: a picture was copied straight to its name and named for the rollback only once whole,
// and what had to follow a step's commit (the deletions of pictures, thumbnails and folders, the
// replacement of a picture) was done in memory only: a kill left truncated pictures under the
// rows' names, removed pictures and old bytes under new rows, and folders of no row that the
// next change of their number inherited. Now a copy goes to a temporary name and is renamed
// into place after the commit, the commit records that work and the deletions, and the opening
// finishes them and removes what no row names.
namespace {

// Each scenario is a test of its own: under the sanitizers one scenario's kills take minutes.
struct TFileWorkScenario {
    const char* name;
    std::vector<bool (*)()> madeBefore;  // after the older change
    bool (*step)();                      // killed
    bool movesFiles = true;              // renames or deletes in the budget's folder
    // Killed at each write of the budget's tables (their file and its log) instead: a change
    // commits once with the purge of the undone changes before it, so both are in force or
    // neither is.
    bool atTablesWrites = false;
};

class FileWorkKilled : public ::testing::TestWithParam<TFileWorkScenario> {};

}  // namespace

TEST_P(FileWorkKilled, LeavesRowsAndFilesAgreeingAtEachFileCall) {
    RegisterJournalKinds();
    const TFileWorkScenario& s = GetParam();
    TestFolders folders;
    const std::string base = folders.MakeBudget("base"), work = folders.MakeBudget("work");
    TReopenedBudget budget(folders);
    const auto open = [&](const std::string& folder) { budget.Open(folder); };
    const auto close = [&] { budget.Close(); };
    open(base);
    MakeBudgetWithAnOlderChange(base);
    for (bool (*made)() : s.madeBefore) ASSERT_TRUE(made());
    close();
    const TKilledStepStates states =
        StatesOfStep(base, work, folders.UsersDataPath() + "undone", open, close, s.step);

    TKillRuns runs = KillRunsOfStep(base, work, open, close, s.step, states, [&] {
        EXPECT_TRUE(budget.Shell().fatalTexts.empty());
        EXPECT_TRUE(budget.Shell().fatalErrors.empty());
    });
    if (s.atTablesWrites) {
        runs.AtEachCall("write", work + "/tables.sqlite");
        return;
    }
    if (s.movesFiles) runs.AtEachRenameAndDeletion(work);
    runs.HalfWayThroughEachWrite(work, kFileSize);
    EXPECT_GT(runs.Killed(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, FileWorkKilled,
    ::testing::Values(
        TFileWorkScenario{"AnAlbumsChange", {}, ChangeAlbum},
        TFileWorkScenario{"TheUndoOfAnAlbumsChange", {ChangeAlbum}, UndoNewest},
        TFileWorkScenario{"TheRedoOfAnAlbumsChange", {ChangeAlbum, UndoNewest}, RedoNewest},
        TFileWorkScenario{"AnAlbumsDeletion", {}, DeleteAlbum},
        // The undo only writes the album's pictures back.
        TFileWorkScenario{"TheUndoOfAnAlbumsDeletion", {DeleteAlbum}, UndoNewest, false},
        TFileWorkScenario{"TheRedoOfAnAlbumsDeletion", {DeleteAlbum, UndoNewest}, RedoNewest},
        TFileWorkScenario{"ACollectionsDeletion", {}, DeleteCollection},
        // The undo only writes the collection's files back.
        TFileWorkScenario{"TheUndoOfACollectionsDeletion", {DeleteCollection}, UndoNewest,
                          false},
        TFileWorkScenario{"TheRedoOfACollectionsDeletion", {DeleteCollection, UndoNewest},
                          RedoNewest},
        TFileWorkScenario{"TheUndoOfACollectionsCreation", {CreateCollection}, UndoNewest},
        // The redo only makes the collection's folder again.
        TFileWorkScenario{"TheRedoOfACollectionsCreation", {CreateCollection, UndoNewest},
                          RedoNewest, false},
        TFileWorkScenario{"ThePurgeOfAnUndoneAlbumChange", {ChangeAlbum, UndoNewest},
                          ChangeTable},
        TFileWorkScenario{"ARenamingAtEachWriteOfTheTables", {}, RenameFolder, false, true},
        TFileWorkScenario{"ARenamingPurgingAnUndoneTableChangeAtEachWriteOfTheTables",
                          {ChangeTable, UndoNewest},
                          RenameFolder,
                          false,
                          true},
        TFileWorkScenario{"ACollectionsDeletionPurgingAnUndoneAlbumChangeAtEachWriteOfTheTables",
                          {ChangeAlbum, UndoNewest},
                          DeleteCollection,
                          false,
                          true}),
    [](const ::testing::TestParamInfo<TFileWorkScenario>& info) {
        return std::string(info.param.name);
    });

