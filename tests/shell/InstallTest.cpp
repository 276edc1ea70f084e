// What the install puts into its prefix for the desktop: the desktop entry that starts the
// installed program, and the program's icon in the icon theme's folders; installs from one build
// into several prefixes, under DESTDIR, and from a build folder that is not to be written.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QImage>
#include <QtGlobal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// The command line that installs the build into the prefix (under DESTDIR `destdir` where it is
// not empty), its output left out.
std::string InstallCommand(const std::string& prefix, const std::string& destdir = "") {
    return (destdir.empty() ? "" : "DESTDIR=" + ShellWord(destdir) + " ") +
           std::string(VEMLY_CMAKE_COMMAND) + " --install " + ShellWord(VEMLY_BUILD_DIR) +
           " --prefix " + ShellWord(prefix) + " > /dev/null";
}

// The program the entry below `root` (a prefix, or DESTDIR and a prefix) starts.
std::string EntryProgram(const std::string& root) {
    return FirstArgument(EntryKeys(root + "/share/applications/vemly.desktop")["Exec"]);
}

// Two installs from one build into two prefixes at once, and one under DESTDIR: each entry
// starts its own install's program (one entry written into the build folder and then copied
// could be the other install's), and the one under DESTDIR names the program where the
// packaged files will lie, without DESTDIR.
TEST(Install, EachInstallFromOneBuildStartsItsOwnProgram) {
    const TestFolders folders;
    const std::string first = folders.Root() + "/first", second = folders.Root() + "/second";
    const std::string staged = folders.Root() + "/staged", packaged = "/opt/vemly packaged";
    const std::string both = InstallCommand(first) + " & a=$!; " + InstallCommand(second) +
                             " & b=$!; wait $a && wait $b";
    ASSERT_EQ(std::system(("sh -c " + ShellWord(both)).c_str()), 0);
    EXPECT_EQ(EntryProgram(first), first + "/bin/vemly");
    EXPECT_EQ(EntryProgram(second), second + "/bin/vemly");
    ASSERT_EQ(std::system(InstallCommand(packaged, staged).c_str()), 0);
    EXPECT_EQ(EntryProgram(staged + packaged), packaged + "/bin/vemly");
    EXPECT_FALSE(fs::exists(packaged));
}

// The install writes nothing into the build folder (which a "sudo cmake --install" would leave
// with files the user cannot write, failing the user's next install) but CMake's own list of the
// installed files: run in a mount namespace of its own over a copy-on-write layer of the build
// folder, two installs into two prefixes leave nothing else in the layer. The namespace needs
// the right to mount (root, or a user namespace where the system allows one).
TEST(Install, TheInstallWritesNothingIntoTheBuildFolder) {
    const TestFolders folders;
    // The layer's folders by plain names: mount reads quotes in its options as its own.
    struct TRemovedAtEnd {
        std::string Folder = (fs::temp_directory_path() / "vemly-layer-XXXXXX").string();
        ~TRemovedAtEnd() {
            std::error_code ignored;
            fs::remove_all(Folder, ignored);
        }
    } made;
    ASSERT_NE(mkdtemp(made.Folder.data()), nullptr);
    const std::string& plain = made.Folder;
    const std::string layer = plain + "/layer", work = plain + "/work";
    fs::create_directories(layer);
    fs::create_directories(work);
    const std::string build = VEMLY_BUILD_DIR;
    // A shell in a mount namespace of its own that runs `then` over the layer.
    const auto overLayer = [&](const std::string& then) {
        const std::string inside =
            "mount -t overlay overlay -o " +
            ShellWord("lowerdir=" + build + ",upperdir=" + layer + ",workdir=" + work) + " " +
            ShellWord(build) + " && " + then;
        return std::system((std::string("unshare ") + (geteuid() == 0 ? "" : "-r ") +
                            "-m --propagation private sh -c " + ShellWord(inside) + " 2> /dev/null")
                               .c_str());
    };
    if (overLayer("true") != 0)
        GTEST_SKIP() << "no mount namespace with a layer over the build folder can be made here "
                        "(unshare or the overlay mount is refused to this user)";
    ASSERT_EQ(overLayer(InstallCommand(folders.Root() + "/first") + " && " +
                        InstallCommand(folders.Root() + "/second")),
              0);
    EXPECT_EQ(EntryProgram(folders.Root() + "/first"), folders.Root() + "/first/bin/vemly");
    EXPECT_EQ(EntryProgram(folders.Root() + "/second"), folders.Root() + "/second/bin/vemly");
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(layer))
        if (!entry.is_directory()) written.push_back(fs::relative(entry.path(), layer).string());
    EXPECT_EQ(written, std::vector<std::string>{"install_manifest.txt"});
}

}  // namespace
