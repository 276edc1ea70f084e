// The installed data brought into the data folder and users-data folder at every start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "common/TestFolders.h"
#include "shell/InstalledData.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::trunc) << text;
}

std::optional<std::string> Read(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Installed data, a data folder and a users-data folder in a folder of the test's own.
class InstalledDataTest : public ::testing::Test {
protected:
    InstalledDataTest() { WriteInstalled(); }

    // The installed data of the package.
    void WriteInstalled() const {
        fs::remove_all(installed);
        Write(installed / "vemly.ini", "[Common]\nVLLang=LangEN\n");
        Write(installed / "fcharset.cfg", "installed charsets");
        Write(installed / "LangEN/Main.lng", "[Main]\nMesLoad=Loading ...\n");
        Write(installed / "LangEN/Folder.lng", "[Folder]\n");
        Write(installed / "EmptyBases/tables.sqlite", "new tables");
        fs::create_directories(installed / "EmptyBases/Images");
        Write(installed / "Templates/Reports/report.rtf", "template");
        Write(installed / "UsersData/tables.sqlite", "empty budget list");
    }

    void Bring() const {
        BringInstalledData(installed.string() + "/", data.string() + "/", users.string() + "/");
    }
    std::string Digest() const { return InstalledDataDigest(installed.string() + "/"); }

    // A data folder as an earlier start left it, recording that (none: no file).
    void OlderDataFolder(const std::optional<std::string>& record) const {
        if (record) Write(data / "vemly.version", *record + "\n");
        Write(data / "vemly.ini", "[Common]\nVLLang=LangEN\nBACKUP=/mine\n");
        Write(data / "fcharset.cfg", "the user's charsets");
        Write(data / "LangEN/Main.lng", "[Main]\nMesLoad=Old loading\n");
        Write(data / "LangEN/Old.lng", "dropped by the new version");
        Write(data / "LangDE/Main.lng", "a module the user added");
        Write(data / "EmptyBases/tables.sqlite", "old tables");
        Write(data / "EmptyBases/tables.sqlite-wal", "old log");
        Write(data / "Templates/Reports/mine.rtf", "the user's template");
        Write(data / "notes.txt", "the user's file");
    }

    TestFolders folders;
    const fs::path installed = folders.Root() + "/prefix/share/vemly";
    const fs::path data = folders.Root() + "/new/appdata";
    const fs::path users = folders.Root() + "/new/documents/VemlyUsersData";
};

// On a new machine both folders are made from the installed data, the users-data folder from
// its "UsersData", and the data folder records the installed data's digest.
TEST_F(InstalledDataTest, ANewMachineGetsBothFoldersWhole) {
    Bring();
    EXPECT_EQ(Read(data / "LangEN/Main.lng"), "[Main]\nMesLoad=Loading ...\n");
    EXPECT_EQ(Read(data / "Templates/Reports/report.rtf"), "template");
    EXPECT_TRUE(fs::is_directory(data / "EmptyBases/Images"));
    EXPECT_EQ(Digest().size(), 64u);
    EXPECT_EQ(Read(data / "vemly.version"), Digest() + "\n");
    EXPECT_FALSE(fs::exists(data / "UsersData"));
    EXPECT_EQ(Read(users / "tables.sqlite"), "empty budget list");
    // Nothing of the work is left beside them.
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(data.parent_path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"appdata", "documents"}));
}

// At every start the data folder gets what the installed data has and it lacks; the package's
// own language modules and EmptyBases are replaced whenever the data folder records another
// digest than the installed data's: none, the version number an earlier program recorded
// (which stayed the same while the modules changed), or the digest of other modules. The
// user's files, vemly.ini and fcharset.cfg and language modules that the package does not ship
// are never touched, nor the record by the version file an earlier install left in the
// installed data.
TEST_F(InstalledDataTest, AnExistingDataFolderGetsWhatItLacksAndChangedModules) {
    struct Case {
        const char* name;
        std::optional<std::string> recorded;  // "=": the installed data's digest
        bool refreshed;
        const char* installedVersionFile = nullptr;
    };
    for (const Case& c : {Case{"no record", std::nullopt, true},
                          Case{"the version number an earlier program recorded", "0.3", true},
                          Case{"another content's digest", std::string(64, 'a'), true},
                          Case{"the installed data's digest", "=", false},
                          Case{"the installed data's digest, beside an earlier install's version "
                               "file",
                               "=", false, "0.3\n"}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(data);
        fs::remove(installed / "vemly.version");
        fs::create_directories(users);
        if (c.installedVersionFile) Write(installed / "vemly.version", c.installedVersionFile);
        const std::string digest = Digest();
        OlderDataFolder(c.recorded == "=" ? std::optional(digest) : c.recorded);
        Bring();
        // What the data folder lacked came in.
        EXPECT_EQ(Read(data / "LangEN/Folder.lng"), "[Folder]\n");
        EXPECT_EQ(Read(data / "Templates/Reports/report.rtf"), "template");
        // The user's own stays.
        EXPECT_EQ(Read(data / "vemly.ini"), "[Common]\nVLLang=LangEN\nBACKUP=/mine\n");
        EXPECT_EQ(Read(data / "fcharset.cfg"), "the user's charsets");
        EXPECT_EQ(Read(data / "Templates/Reports/mine.rtf"), "the user's template");
        EXPECT_EQ(Read(data / "notes.txt"), "the user's file");
        EXPECT_EQ(Read(data / "LangDE/Main.lng"), "a module the user added");
        EXPECT_FALSE(fs::exists(users / "tables.sqlite"));
        // The package's own modules and EmptyBases: replaced whole, or left as they were.
        if (c.refreshed) {
            EXPECT_EQ(Read(data / "LangEN/Main.lng"), "[Main]\nMesLoad=Loading ...\n");
            EXPECT_FALSE(fs::exists(data / "LangEN/Old.lng"));
            EXPECT_EQ(Read(data / "EmptyBases/tables.sqlite"), "new tables");
            EXPECT_FALSE(fs::exists(data / "EmptyBases/tables.sqlite-wal"));
        } else {
            EXPECT_EQ(Read(data / "LangEN/Main.lng"), "[Main]\nMesLoad=Old loading\n");
            EXPECT_EQ(Read(data / "EmptyBases/tables.sqlite-wal"), "old log");
        }
        EXPECT_EQ(Read(data / "vemly.version"), digest + "\n");
        // Nothing of the work is left beside the folders.
        for (const fs::path& folder : {data, data / "LangEN", data / "EmptyBases"})
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                EXPECT_EQ(entry.path().filename().string().find(".part-"), std::string::npos);
        EXPECT_FALSE(fs::exists(data.string() + "/LangEN.old-" + std::to_string(getpid())));
    }
}

// Every change of what the package ships in its modules and EmptyBases, however small, reaches
// a data folder that holds the earlier ones (the user's edit of a module included); a change of
// what the package ships elsewhere replaces nothing.
TEST_F(InstalledDataTest, AnyChangeOfTheModulesOrEmptyBasesIsBroughtIn) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool refreshed;
    };
    const Case cases[] = {
        {"a byte of a text changed",
         [&] { Write(installed / "LangEN/Main.lng", "[Main]\nMesLoad=Loading ,,,\n"); }, true},
        {"a file added to EmptyBases", [&] { Write(installed / "EmptyBases/more.ini", ""); }, true},
        {"an empty folder added to EmptyBases",
         [&] { fs::create_directories(installed / "EmptyBases/Files"); }, true},
        {"a file renamed",
         [&] { fs::rename(installed / "LangEN/Folder.lng", installed / "LangEN/Files.lng"); },
         true},
        {"a byte moved from one file into the next",
         [&] {
             Write(installed / "LangEN/Folder.lng", "[Folder]");
             Write(installed / "LangEN/Main.lng", "\n[Main]\nMesLoad=Loading ...\n");
         },
         true},
        {"a new module", [&] { Write(installed / "LangFR/Main.lng", "[Main]\n"); }, true},
        {"a template changed", [&] { Write(installed / "Templates/Reports/report.rtf", "new"); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteInstalled();
        fs::remove_all(data);
        Bring();
        Write(data / "LangEN/Main.lng", "the user's edit");
        c.change();
        Bring();
        EXPECT_EQ(Read(data / "vemly.version"), Digest() + "\n");
        EXPECT_EQ(Read(data / "LangEN/Main.lng"),
                  c.refreshed ? Read(installed / "LangEN/Main.lng") : "the user's edit");
        if (!c.refreshed) continue;
        // The data folder's modules and EmptyBases are the installed ones, entry for entry.
        for (const char* folder : {"LangEN", "EmptyBases"}) {
            std::map<std::string, std::optional<std::string>> shipped, brought;
            for (const auto& [root, entries] :
                 {std::pair{installed / folder, &shipped}, std::pair{data / folder, &brought}})
                for (const auto& entry : fs::recursive_directory_iterator(root))
                    (*entries)[entry.path().lexically_relative(root).string()] =
                        entry.is_directory() ? std::nullopt : Read(entry.path());
            EXPECT_EQ(brought, shipped) << folder;
        }
    }
}

// A users-data folder that lost its tables keeps that loss: the start-up checks report it
// rather than a new empty budget list hiding it. Without installed data nothing happens.
TEST_F(InstalledDataTest, AnExistingUsersDataFolderAndNoInstalledDataAreLeftAlone) {
    fs::create_directories(users);
    fs::create_directories(data);
    Bring();
    EXPECT_FALSE(fs::exists(users / "tables.sqlite"));

    fs::remove_all(installed);
    fs::remove_all(data);
    fs::remove_all(users);
    Bring();
    EXPECT_FALSE(fs::exists(data));
    EXPECT_FALSE(fs::exists(users));
}

}  // namespace
