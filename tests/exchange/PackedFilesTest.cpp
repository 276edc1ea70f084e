// What a backup and an export pack of a budget's folder: a collection holding links, a link that
// leads nowhere, a link to a folder and a pipe (as a file manager leaves them) is packed as the
// files it shows, the rest left out and named, and the archive recovers and imports whole; a
// packing whose archive the import would refuse is never reported done.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "common/ScopedHome.h"
#include "exchange/ExchangeFixture.h"
#include "exchange/RestartRequests.h"

namespace fs = std::filesystem;

namespace {

// Every entry below the folder, links not followed: a file's bytes, or what else it is.
std::map<std::string, std::string> Entries(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).generic_string();
        switch (entry.symlink_status().type()) {
            case fs::file_type::regular:
                entries[name] = "file " + ReadBytes(entry.path());
                break;
            case fs::file_type::directory:
                entries[name] = "folder";
                break;
            case fs::file_type::symlink:
                entries[name] = "link";
                break;
            default:
                entries[name] = "other";
        }
    }
    return entries;
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class PackedFiles : public ExchangeFixture {
protected:
    // Puts into the collection 14 of MakeBranch what a file manager may put there besides
    // files: a link to a file outside the budget and one to a file of the collection, a link
    // that leads nowhere, a link to a folder and a pipe.
    void AddLinksAndAPipe() {
        WriteFile(folders.Root() + "/outside.txt", "outside");
        fs::create_symlink(folders.Root() + "/outside.txt", collection + "/link.txt");
        fs::create_symlink("sub/a.txt", collection + "/twin.txt");
        fs::create_symlink("missing.txt", collection + "/dangling.txt");
        fs::create_symlink("sub", collection + "/folder link");
        ASSERT_EQ(::mkfifo((collection + "/pipe").c_str(), 0600), 0);
    }
    // What the collection shows as files, as files: the links to files hold their files' bytes.
    static std::map<std::string, std::string> AsFiles() {
        return {{"link.txt", "file outside"},
                {"sub", "folder"},
                {"sub/a.txt", "file letter"},
                {"twin.txt", "file letter"}};
    }
    std::vector<std::string> LeftOut() const {
        return Sorted(
            {collection + "/dangling.txt", collection + "/folder link", collection + "/pipe"});
    }

    const std::string collection = budget + "/Files/DIR14";
    ScopedHome home{folders.Root()};
};

// The backup, by the installed line and by a user's own line without --hard-dereference (which
// stores the second name of a file as a hard link), once recovered the budget was stored and
// refused ("ArcSpecialFile"); now it recovers with the files the collection shows. The
// budget's own folder stays as it was.
TEST_F(PackedFiles, ABackupPacksWhatTheCollectionShowsAsFilesAndRecovers) {
    MakeBranch(11, 0);
    AddLinksAndAPipe();
    WriteFile(budget + "/notes.txt", "a file of the user's beside the tables");
    dm.FlushAndCloseTables();
    CheckpointTables(budget);
    const auto shown = Entries(collection);
    const std::string lines[] = {
        "",  // the installed line
        R"(tar -cf "[ArcName]" -C "[SouscePath]" .)",
    };
    int n = 0;
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        if (!line.empty()) SetCommand("BackupCommand", line);
        const std::string archive = folders.Root() + "/backup" + std::to_string(++n) + ".vlbackup";
        TLeftOut leftOut;
        ASSERT_EQ(BackupBudget(budget, archive, &leftOut), std::nullopt);
        std::vector<std::string> expected = LeftOut();
        expected.push_back(budget + "/notes.txt");
        EXPECT_EQ(Sorted(leftOut), Sorted(expected));
        EXPECT_EQ(Entries(collection), shown);
        EXPECT_FALSE(fs::exists(budget + kPackingFolderExtension));

        const std::string recovered = folders.MakeBudget("Recovered" + std::to_string(n));
        ASSERT_EQ(RecoverBudget(recovered, archive, "request"), std::nullopt);
        EXPECT_EQ(Entries(recovered + "/Files/DIR14"), AsFiles());
        EXPECT_FALSE(fs::exists(recovered + "/notes.txt"));
    }
}

// The export once copied the links as links (the import refused them: "ArcLink") and dropped
// the pipe without a word; now the archive holds the files the collection shows and imports.
TEST_F(PackedFiles, AnExportPacksWhatTheCollectionShowsAsFilesAndImports) {
    MakeBranch(11, 0);
    AddLinksAndAPipe();
    const std::string archive = Archive("links.vlexport");
    TLeftOut leftOut;
    ASSERT_EQ(BuildBranchSet(11, &leftOut), TBranchSet::Built);
    const bool stop = false;
    ASSERT_EQ(PackBranchSet(archive, nullptr, stop), TPackResult::Done);
    EXPECT_EQ(Sorted(leftOut), LeftOut());
    const std::string other = folders.MakeBudget("Other");
    Switch(other);
    ASSERT_EQ(Import(archive), 1);
    EXPECT_EQ(Entries(other + "/Files/DIR14"), AsFiles());
}

// A user's own archiver line whose archive the program's import or recovery would refuse is
// reported as failed, and no archive takes the name: one that packs another folder holding a
// link, and one that writes a pax global header.
TEST_F(PackedFiles, APackingTheImportWouldRefuseIsNotDone) {
    AddRow("Objects.db",
           {{"ID", 11}, {"IDParent", 0}, {"Type", 20}, {"Expanded", "N"}, {"Name", "t"}});
    const std::string linked = folders.Root() + "/linked";
    WriteFile(linked + "/Files/DIR11/a.txt", "a");
    fs::create_symlink("a.txt", linked + "/Files/DIR11/link.txt");
    struct Case {
        std::string line;
        const char* said;
    } cases[] = {
        {R"(tar -czf "[ArcName]" -C )" + CommandWord(linked) + " .", "symbolic link"},
        {R"(tar --format=posix --pax-option=comment=hello -czf "[ArcName]" -C "[SouscePath]" .)",
         "pax global header"},
    };
    for (const Case& c : cases) {
        SetCommand("BackupCommand", c.line);
        const std::string archive = Archive("refused.vlexport");
        ASSERT_EQ(BuildBranchSet(11), TBranchSet::Built);
        TTextMemo memo;
        const bool stop = false;
        EXPECT_EQ(PackBranchSet(archive, &memo, stop), TPackResult::Failed) << c.line;
        EXPECT_NE(memo.Text.find(c.said), std::string::npos) << memo.Text;
        EXPECT_FALSE(fs::exists(archive)) << c.line;
        EXPECT_FALSE(fs::exists(PartialArchiveName(archive))) << c.line;
    }
}

}  // namespace
