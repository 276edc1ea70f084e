// Temporary program folders for a test: data, users-data and temp folders and budget folders,
// made from the tables that the build generates, and removed afterwards.
#include "common/TestFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

void CopyFolder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace

std::string TestFolders::GeneratedEmptyBases() {
    return VEMLY_GENERATED_DIR "/EmptyBases";
}

std::string TestFolders::GeneratedUsersData() {
    return VEMLY_GENERATED_DIR "/UsersData";
}

// Each entry of saved_ pairs with folders[i] in the constructor by index, so the order of names
// here must match the order of folders there.
TestFolders::TestFolders()
    : saved_{{"VEMLY_DATA_DIR", false, {}},
             {"VEMLY_USERS_DIR", false, {}},
             {"VEMLY_TMP_DIR", false, {}},
             {"VEMLY_HOME_DIR", false, {}}} {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the trailing XXXXXX in place through pattern.data(); TMPDIR is used only
    // when set and not empty, else /tmp.
    std::string pattern =
        (tmp != nullptr && *tmp != '\0' ? std::string(tmp) : std::string("/tmp")) +
        "/vemly \"test\" 'Ä'-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("Cannot make a test folder from " + pattern);
    root_ = pattern;

    const std::string folders[4] = {root_ + "/appdata", root_ + "/documents", root_ + "/tmp",
                                    root_ + "/home"};
    for (int i = 0; i < 4; ++i) {
        // The old value is kept so the destructor can restore it; a variable that was unset is
        // unset again afterwards.
        if (const char* value = std::getenv(saved_[i].name)) {
            saved_[i].set = true;
            saved_[i].value = value;
        }
        setenv(saved_[i].name, folders[i].c_str(), 1);
    }
    // EmptyBases is copied after the source data, so with overwrite_existing its files replace any
    // of the same name.
    if (fs::exists(VEMLY_SOURCE_DATA_DIR)) CopyFolder(VEMLY_SOURCE_DATA_DIR, DataPath());
    CopyFolder(GeneratedEmptyBases(), DataPath() + "EmptyBases");
    CopyFolder(GeneratedUsersData(), UsersDataPath());
    fs::create_directories(root_ + "/tmp");
    // mkdir's result is ignored, and its mode is still reduced by the umask.
    mkdir(TempPath().c_str(), S_IRWXU);
    // Each level is made on its own so that each gets S_IRWXU; a level that already exists keeps
    // its own mode.
    for (const std::string& level :
         {folders[3], folders[3] + "/.local", folders[3] + "/.local/state",
          folders[3] + "/.local/state/vemly", LockPath()})
        mkdir(level.c_str(), S_IRWXU);
}

TestFolders::~TestFolders() {
    for (const TSaved& saved : saved_) {
        if (saved.set)
            setenv(saved.name, saved.value.c_str(), 1);
        else
            unsetenv(saved.name);
    }
    // The error_code overload keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::string TestFolders::DataPath() const {
    return root_ + "/appdata/";
}

std::string TestFolders::UsersDataPath() const {
    return root_ + "/documents/VemlyUsersData/";
}

std::string TestFolders::TempPath() const {
    // The folder name carries the effective user id, e.g. uid 1000 gives
    // "<root>/tmp/VemlyTEMP-1000/".
    return root_ + "/tmp/VemlyTEMP-" + std::to_string(geteuid()) + "/";
}

std::string TestFolders::LockPath() const {
    return root_ + "/home/.local/state/vemly/locks/";
}

std::string TestFolders::MakeBudget(const std::string& name) const {
    const std::string folder = UsersDataPath() + name;
    CopyFolder(GeneratedEmptyBases(), folder);
    return folder;
}
