// What a backup and an export pack of a budget's folder: an album and a collection holding links
// to files of the budget, links that lead out of it, a link that leads nowhere, a link to a folder
// and a pipe (as a file manager or a copied folder leaves them) are packed as the budget's files
// they show, the rest left out and named, and the archive recovers and imports whole; no byte of
// a file outside the budget goes into an archive; a packing whose archive the import would refuse
// is never reported done.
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

// The files below the folder whose bytes hold the text.
std::vector<std::string> FilesHolding(const fs::path& folder, const std::string& text) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && ReadBytes(entry.path()).find(text) != std::string::npos)
            files.push_back(entry.path().lexically_relative(folder).generic_string());
    return files;
}

class PackedFiles : public ExchangeFixture {
protected:
    // Puts into the album 13 and the collection 14 of MakeBranch what a file manager may put
    // there besides files, or a budget folder copied from elsewhere may hold: links to a file
    // outside the budget (by its path, by a path that climbs out of the budget, through a link
    // of the budget that leads out), links to files of the budget (by a path in its folder, by
    // the budget's whole path), a link that leads nowhere, a link to a folder and a pipe.
    void AddLinksAndAPipe() {
        WriteFile(outside, kOutsideBytes);
        fs::create_symlink(outside, collection + "/link.txt");
        fs::create_symlink(fs::path(outside).lexically_relative(collection),
                           collection + "/climb.txt");
        fs::create_symlink("link.txt", collection + "/chain.txt");
        fs::create_symlink("sub/a.txt", collection + "/twin.txt");
        fs::create_symlink("missing.txt", collection + "/dangling.txt");
        fs::create_symlink("sub", collection + "/folder link");
        ASSERT_EQ(::mkfifo((collection + "/pipe").c_str(), 0600), 0);
        fs::create_symlink(outside, album + "/far.jpg");
        fs::create_symlink("p.jpg", album + "/near.jpg");
        fs::create_symlink(collection + "/sub/a.txt", album + "/across.jpg");
    }
    // What the collection and the album show as the budget's files, as files: the links to
    // files of the budget hold their files' bytes.
    std::map<std::string, std::string> CollectionAsFiles() const {
        return {{"sub", "folder"}, {"sub/a.txt", "file letter"}, {"twin.txt", "file letter"}};
    }
    std::map<std::string, std::string> AlbumAsFiles() const {
        const std::string picture = "file " + ReadBytes(album + "/p.jpg");
        return {
            {"across.jpg", "file letter"}, {"mini", "folder"},    {"mini/p.bmp", "file thumb"},
            {"mini/tmpload", "folder"},    {"near.jpg", picture}, {"p.jpg", picture},
            {"tmpload", "folder"},
        };
    }
    std::vector<std::string> LeftOut() const {
        return Sorted({collection + "/chain.txt", collection + "/climb.txt",
                       collection + "/dangling.txt", collection + "/folder link",
                       collection + "/link.txt", collection + "/pipe", album + "/far.jpg"});
    }

    static constexpr const char* kOutsideBytes = "bytes of a file outside the budget";
    const std::string outside = folders.Root() + "/outside.txt";
    const std::string album = budget + "/Images/IMG13";
    const std::string collection = budget + "/Files/DIR14";
    ScopedHome home{folders.Root()};
};

// The backup, by the installed line and by a user's own line without --hard-dereference (which
// stores the second name of a file as a hard link), once recovered the budget was stored and
// refused ("ArcSpecialFile"); now it recovers with the budget's files that the album and the
// collection show. A link that leads out of the budget carried its file's bytes into the
// backup; now it is left out and named. The budget's own folder stays as it was.
TEST_F(PackedFiles, ABackupPacksTheBudgetsFilesTheFoldersShowAndRecovers) {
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
        const fs::path unpacked = folders.Root() + "/unpacked" + std::to_string(n);
        Untar(archive, unpacked);
        EXPECT_EQ(FilesHolding(unpacked, kOutsideBytes), std::vector<std::string>{});

        const std::string recovered = folders.MakeBudget("Recovered" + std::to_string(n));
        ASSERT_EQ(RecoverBudget(recovered, archive, "request"), std::nullopt);
        EXPECT_EQ(Entries(recovered + "/Files/DIR14"), CollectionAsFiles());
        EXPECT_EQ(Entries(recovered + "/Images/IMG13"), AlbumAsFiles());
        EXPECT_FALSE(fs::exists(recovered + "/notes.txt"));
    }
}

// The export once copied the links as links (the import refused them: "ArcLink") and dropped
// the pipe without a word; then it carried the file of a link that leads out of the budget into
// the archive. Now the archive holds the budget's files the album and the collection show, names
// the rest and imports.
TEST_F(PackedFiles, AnExportPacksTheBudgetsFilesTheFoldersShowAndImports) {
    MakeBranch(11, 0);
    AddLinksAndAPipe();
    const std::string archive = Archive("links.vlexport");
    TLeftOut leftOut;
    ASSERT_EQ(BuildBranchSet(11, &leftOut), TBranchSet::Built);
    const bool stop = false;
    ASSERT_EQ(PackBranchSet(archive, nullptr, stop), TPackResult::Done);
    EXPECT_EQ(Sorted(leftOut), LeftOut());
    const fs::path unpacked = folders.Root() + "/unpacked";
    Untar(archive, unpacked);
    EXPECT_EQ(FilesHolding(unpacked, kOutsideBytes), std::vector<std::string>{});
    const std::string other = folders.MakeBudget("Other");
    Switch(other);
    ASSERT_EQ(Import(archive), 1);
    EXPECT_EQ(Entries(other + "/Files/DIR14"), CollectionAsFiles());
    EXPECT_EQ(Entries(other + "/Images/IMG13"), AlbumAsFiles());
}

// An album's or a collection's folder that is a link (to a folder outside the budget, or to
// another of its own) was exported with what the link leads to; now it is left out whole and
// named, and nothing below the link goes into the set.
TEST_F(PackedFiles, AnExportLeavesOutAFolderThatIsALink) {
    MakeBranch(11, 0);
    WriteFile(folders.Root() + "/elsewhere/p.jpg", kOutsideBytes);
    fs::remove_all(album);
    fs::create_symlink(folders.Root() + "/elsewhere", album);
    fs::remove_all(collection);
    fs::create_symlink(budget + "/Images", collection);
    TLeftOut leftOut;
    ASSERT_EQ(BuildBranchSet(11, &leftOut), TBranchSet::Built);
    EXPECT_EQ(Sorted(leftOut), Sorted({album, collection}));
    for (const char* folder : {"Images/IMG13", "Files/DIR14"})
        EXPECT_TRUE(fs::is_empty(folders.TempPath() + folder)) << folder;
    ShellServices().ClearTempFolder();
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
