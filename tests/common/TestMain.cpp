// The test binaries' main: one QApplication for the whole run, then GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // "--sans=<family>" (as CTest runs each test, see tests/CMakeLists.txt): the windows draw
    // with that family as the desktop's sans font, through a fontconfig configuration that hides
    // the other common one; without it, with the machine's own.
    std::string sans;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sans=", 7) != 0) continue;
        sans = argv[i] + 7;
        setenv("FONTCONFIG_FILE", (std::string(VEMLY_TEST_FONTS_DIR "/") + sans + ".conf").c_str(),
               1);
        std::copy(argv + i + 1, argv + argc + 1, argv + i);
        --argc;
        break;
    }
    QApplication app(argc, argv);
    // A machine without that font would draw with another one, and the test would not see
    // what a user of that font sees.
    const QString drawn = QFontInfo(QApplication::font()).family();
    if (!sans.empty() && drawn != QString::fromStdString(sans)) {
        std::fprintf(stderr,
                     "The tests' sans font \"%s\" is not installed: the windows draw with "
                     "\"%s\".\n",
                     sans.c_str(), qPrintable(drawn));
        return 1;
    }
    // QApplication switches the C library to the user's locale; number parsing and the
    // spreadsheet writer need the C form. The user's separator comes from QLocale.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
