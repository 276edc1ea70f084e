// The installed data brought into the data folder and users-data folder at every start.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/ScopedEnv.h"
#include "common/ScopedUmask.h"
#include "common/SmallDisk.h"
#include "common/TestFolders.h"
#include "platform/FolderProblems.h"
#include "shell/InstalledData.h"

namespace fs = std::filesystem;

namespace {

// What `work` returns when a child process runs it as the user `user` (its group the user's
// number too), without any other group.
std::string InChildAs(uid_t user, const std::function<std::string()>& work) {
    int pipe[2];
    if (::pipe(pipe) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        std::string answer = "could not become the user";
        if (setgroups(0, nullptr) == 0 && setresgid(user, user, user) == 0 &&
            setresuid(user, user, user) == 0)
            answer = work();
        if (::write(pipe[1], answer.data(), answer.size()) < 0) _exit(2);
        _exit(0);
    }
    ::close(pipe[1]);
    std::string answer;
    char buffer[4096];
    for (ssize_t read; (read = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(read));
    ::close(pipe[0]);
    waitpid(child, nullptr, 0);
    return answer;
}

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

    std::string Bring() const {
        return BringInstalledData(installed.string() + "/", data.string() + "/",
                                  users.string() + "/");
    }
    std::string Digest() const { return InstalledDataDigest(installed.string() + "/"); }

    // A data folder as an earlier start left it, recording that (none: no file).
    void OlderDataFolder(const std::optional<std::string>& record) const {
        if (record) Write(data / "vemly.version", *record + "\n");
        OlderDataFolderIn(data);
    }
    static void OlderDataFolderIn(const fs::path& folder) {
        Write(folder / "vemly.ini", "[Common]\nVLLang=LangEN\nBACKUP=/mine\n");
        Write(folder / "fcharset.cfg", "the user's charsets");
        Write(folder / "LangEN/Main.lng", "[Main]\nMesLoad=Old loading\n");
        Write(folder / "LangEN/Old.lng", "dropped by the new version");
        Write(folder / "LangDE/Main.lng", "a module the user added");
        Write(folder / "EmptyBases/tables.sqlite", "old tables");
        Write(folder / "EmptyBases/tables.sqlite-wal", "old log");
        Write(folder / "Templates/Reports/mine.rtf", "the user's template");
        Write(folder / "notes.txt", "the user's file");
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

// Whatever the umask, every folder the copy makes is the user's alone and every file it writes
// too: the budget list's tables file, the language modules, the record of the digest.
TEST_F(InstalledDataTest, WhatTheCopyMakesIsTheUsersAlone) {
    for (const mode_t mask : {mode_t{0}, mode_t{002}, mode_t{022}}) {
        SCOPED_TRACE(mask);
        fs::remove_all(folders.Root() + "/new");
        {
            const ScopedUmask scoped(mask);
            EXPECT_EQ(Bring(), "");
        }
        for (const fs::path& root : {data.parent_path(), users})
            for (const auto& entry : fs::recursive_directory_iterator(root))
                EXPECT_EQ(entry.status().permissions(),
                          entry.is_directory() ? fs::perms::owner_all
                                               : fs::perms::owner_read | fs::perms::owner_write)
                    << entry.path();
    }
}

// A folder that cannot be written (a full disk, one the system made read-only) or installed
// data that cannot be read end the work with the folder or entry named, the system's reason and
// its mend; nothing half-copied stays, and a later start with room brings everything in.
TEST_F(InstalledDataTest, WhatKeepsTheCopyFromAFolderIsNamed) {
    const std::string disk = folders.Root() + "/disk";
    const struct {
        const char* name;
        bool readOnly;
        bool dataFolder;  // the data folder exists, and a module is refreshed
        std::string named;
        std::string reason;
    } cases[] = {
        {"full at the first start", false, false, disk + "/documents", std::strerror(ENOSPC)},
        {"full while a module is refreshed", false, true, disk + "/appdata", std::strerror(ENOSPC)},
        {"read-only", true, false, disk + "/documents", std::strerror(EROFS)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedSmallDisk mounted(disk, "64k");
        if (!mounted.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
        // Bigger than the disk.
        Write(installed / "LangEN/Big.lng", std::string(128 * 1024, 'x'));
        if (c.dataFolder) {
            OlderDataFolderIn(disk + "/appdata");
            fs::create_directories(disk + "/documents/VemlyUsersData");
        }
        fs::create_directories(disk + "/documents");
        if (c.readOnly)
            ASSERT_TRUE(mounted.MakeReadOnly());
        else
            mounted.Fill();
        std::vector<std::string> before;
        for (const auto& entry : fs::recursive_directory_iterator(disk))
            before.push_back(entry.path().string());
        const std::string text = BringInstalledData(installed.string() + "/", disk + "/appdata/",
                                                    disk + "/documents/VemlyUsersData/");
        EXPECT_TRUE(text.starts_with(c.named + ": " + c.reason + " (")) << text;
        std::vector<std::string> after;
        for (const auto& entry : fs::recursive_directory_iterator(disk))
            after.push_back(entry.path().string());
        EXPECT_EQ(after, before);
        fs::remove(installed / "LangEN/Big.lng");
    }
    // Installed data with an entry that cannot be read (a link that leads nowhere).
    fs::create_symlink(installed / "gone", installed / "LangEN/Broken.lng");
    const std::string text = Bring();
    EXPECT_TRUE(text.starts_with((installed / "LangEN/Broken.lng").string() + ": " +
                                 std::strerror(ENOENT) +
                                 " (the installed data of Vemly cannot "
                                 "be read: install Vemly again)"))
        << text;
    fs::remove(installed / "LangEN/Broken.lng");
    EXPECT_EQ(Bring(), "");
    EXPECT_EQ(Read(data / "LangEN/Main.lng"), "[Main]\nMesLoad=Loading ...\n");
}

// A start run as a user whose ~/.local/share belongs to root (a program started with sudo made
// it) is told so, with the chown that gives it back, rather than starting half-working.
TEST_F(InstalledDataTest, AFolderOfRootOnTheWayIsNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root makes a folder of root for another user";
    const uid_t other = 4242;
    const std::string home = folders.Root() + "/them";
    fs::create_directories(home + "/.local/share");
    fs::permissions(folders.Root(), fs::perms(0755));
    for (const auto& entry : fs::recursive_directory_iterator(installed))
        fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
    ASSERT_EQ(chown(home.c_str(), other, other), 0);
    ASSERT_EQ(chown((home + "/.local").c_str(), other, other), 0);
    const ScopedEnv ownHome("VEMLY_HOME_DIR", home);  // the user database's home of that user
    const std::string text = InChildAs(other, [&] {
        return BringInstalledData(installed.string() + "/", home + "/.local/share/vemly/",
                                  home + "/Documents/VemlyUsersData/");
    });
    EXPECT_EQ(text, home +
                        "/.local/share: belongs to root, not to this user (an administrator "
                        "gives it to this user with: chown -R 4242:4242 " +
                        ShellWord(home + "/.local/share") + ")");
    EXPECT_FALSE(fs::exists(home + "/.local/share/vemly"));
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
