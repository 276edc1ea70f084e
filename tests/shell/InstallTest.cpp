// What the install puts into its prefix for the desktop: the desktop entry that starts the
// installed program, and the program's icon in the icon theme's folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "common/TestFolders.h"
#include "platform/FolderProblems.h"

namespace fs = std::filesystem;

namespace {

// The keys of the entry's [Desktop Entry] group.
std::map<std::string, std::string> EntryKeys(const fs::path& entry) {
    std::ifstream in(entry);
    std::map<std::string, std::string> keys;
    for (std::string line; std::getline(in, line);)
        if (const std::size_t equals = line.find('='); equals != std::string::npos)
            keys[line.substr(0, equals)] = line.substr(equals + 1);
    return keys;
}

// A value of the entry as the desktop reads it: "\\" stands for a backslash.
std::string Unescaped(const std::string& value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i)
        text += value[i] == '\\' && i + 1 < value.size() ? value[++i] : value[i];
    return text;
}

// The first argument of an Exec value, as a desktop unquotes it: the value's escapes, then the
// quoted argument's, and "%%" as "%".
std::string FirstArgument(const std::string& exec) {
    const std::string value = Unescaped(exec);
    std::string argument;
    if (value.empty() || value.front() != '"') return value.substr(0, value.find(' '));
    for (std::size_t i = 1; i < value.size() && value[i] != '"'; ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        if (value[i] == '%' && i + 1 < value.size() && value[i + 1] == '%') ++i;
        argument += value[i];
    }
    return argument;
}

// An install into a prefix whose path holds blanks, quotes, "$" and "%" (beside the non-ASCII
// letter of the test folders; CMake installs into no path with a backslash) gives an entry that
// desktop-file-validate accepts, whose Exec and TryExec name the installed program, and the icon it
// names in every size folder of the theme, at that size, and as a scalable picture.
TEST(Install, TheDesktopEntryStartsTheInstalledProgramWithItsIcon) {
    const TestFolders folders;
    const std::string prefix = folders.Root() + "/pre fix \"$HOME\" 100% it's";
    const std::string install = std::string(VEMLY_CMAKE_COMMAND) + " --install " +
                                ShellWord(VEMLY_BUILD_DIR) + " --prefix " + ShellWord(prefix) +
                                " > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    const fs::path entry = prefix + "/share/applications/vemly.desktop";
    ASSERT_TRUE(fs::is_regular_file(entry));

    const bool validator = std::system("command -v desktop-file-validate > /dev/null") == 0;
    if (validator)
        EXPECT_EQ(std::system(("desktop-file-validate " + ShellWord(entry.string())).c_str()), 0);
    else if (qEnvironmentVariableIsSet("VEMLY_TEST_TOOLS"))
        ADD_FAILURE() << "desktop-file-validate (desktop-file-utils) is missing";

    auto keys = EntryKeys(entry);
    const std::string program = prefix + "/bin/vemly";
    EXPECT_EQ(FirstArgument(keys["Exec"]), program) << keys["Exec"];
    EXPECT_EQ(Unescaped(keys["TryExec"]), program) << keys["TryExec"];
    EXPECT_EQ(access(program.c_str(), X_OK), 0);
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Terminal"], "false");
    const std::string icons = prefix + "/share/icons/hicolor/";
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const std::string sized = std::to_string(size) + "x" + std::to_string(size);
        const QImage icon(QString::fromStdString(icons + sized + "/apps/" + keys["Icon"] + ".png"));
        EXPECT_EQ(icon.size(), QSize(size, size)) << sized;
    }
    EXPECT_TRUE(fs::is_regular_file(icons + "scalable/apps/" + keys["Icon"] + ".svg"));
}

}  // namespace
