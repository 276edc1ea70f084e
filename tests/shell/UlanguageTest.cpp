// The language module's texts: lookup with defaults, placeholders, "\n" and descriptions.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "algorithms/Uq519algtextformat.h"
#include "platform/Text.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"

namespace {

// Each test gets its own temporary folder, which QTemporaryDir deletes with everything in it when
// the fixture is destroyed, so no test sees another's files.
class LanguageFiles : public ::testing::Test {
protected:
    // Writes the content under the name in the test's folder and returns the full path to hand to
    // the code under test.
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = ToStdString(folder_.path()) + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is whole before the path is returned; binary mode keeps every byte, "\r\n"
        // included, as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // Builds the same path as Write without creating anything, for files that must be missing;
    // Path("") gives the folder itself with a trailing slash.
    std::string Path(const std::string& name) const {
        return ToStdString(folder_.path()) + "/" + name;
    }

private:
    QTemporaryDir folder_;
};

TEST_F(LanguageFiles, LooksUpKeysAndFallsBackToTheDefault) {
    // The file begins with a UTF-8 byte order mark, uses "\r\n" line ends, has a line without "="
    // and a second section whose name differs from the first only in case.
    const TLangFile file(Write("Main.lng",
                               "\xEF\xBB\xBF[main]\r\n"
                               "budget =  Haushalt  \r\n"
                               "Empty=\r\n"
                               "garbage line without equals\r\n"
                               "Quoted=\" two blanks \"\r\n"
                               "[Main]\r\n"
                               "Exit=second section is not searched\r\n"
                               "[Tree]\r\n"
                               "Calendar=Kalender\r\n"));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Sections and keys match in any case; blanks around a value are trimmed but those inside
    // quotes stay, without the quotes; only the first section of a name is searched, so Exit, held
    // only by the second [Main], gives the default; an empty value stays empty rather than
    // becoming the default.
    for (const Case& c : {Case{"Main", "Budget", "Haushalt"}, Case{"MAIN", "BUDGET", "Haushalt"},
                          Case{"Main", "Empty", ""}, Case{"Main", "Quoted", " two blanks "},
                          Case{"Main", "Exit", "default"}, Case{"Tree", "Calendar", "Kalender"},
                          Case{"Tree", "Log", "default"}, Case{"Missing", "Budget", "default"}}) {
        // Prints the section and key with a failure, to tell the cases apart.
        EXPECT_EQ(file.Read(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(LanguageFiles, MissingOrDamagedFilesGiveDefaults) {
    EXPECT_EQ(TLangFile(Path("Missing.lng")).Read("Main", "Budget", "Budget"), "Budget");
    // The explicit length of 13 keeps the leading zero byte, where the char* constructor would
    // stop.
    const TLangFile binary(Write("Binary.lng", std::string("\0\x01[\xFF\xFE]\n=\n\x80x=y", 13)));
    // No [Main] header is among these bytes, so Read must give the default without failing on
    // them.
    EXPECT_EQ(binary.Read("Main", "x", "d"), "d");
}

TEST_F(LanguageFiles, LongTextsAreCutTo2047Characters) {
    const std::string letters(3000, 'a');
    std::string cyrillic;
    // Each "ё" takes two bytes in UTF-8, so 2100 of them are 4200 bytes.
    for (int i = 0; i < 2100; ++i) cyrillic += "ё";
    const TLangFile file(Write("Long.lng", "[S]\nA=" + letters + "\nB=" + cyrillic + "\n"));
    EXPECT_EQ(file.Read("S", "A", ""), std::string(2047, 'a'));
    // The cut counts characters, not bytes: 2047 two-byte letters are 4094 bytes, and no letter is
    // split.
    EXPECT_EQ(file.Read("S", "B", ""), cyrillic.substr(0, 2047 * 2));
}

TEST(Placeholders, ReplacesEveryOccurrenceWithMatchingCase) {
    struct Case {
        const char* text;
        const char* placeholder;
        const char* value;
        const char* expected;
    };
    // Only an exact-case match is replaced; a value that holds the placeholder is not searched
    // again, so the text grows once, not endlessly; an empty value removes every occurrence.
    for (const Case& c : {
             Case{"Balance [Date] and [Date]", "[Date]", "(01.02.2024)",
                  "Balance (01.02.2024) and (01.02.2024)"},
             Case{"Balance [date]", "[Date]", "x", "Balance [date]"},
             Case{"Packing [budget_name] ...", "[budget_name]", "[budget_name] 2",
                  "Packing [budget_name] 2 ..."},
             Case{"no placeholder", "[name]", "x", "no placeholder"},
             Case{"[name][name]", "[name]", "", ""},
         }) {
        EXPECT_EQ(ReplaceAllText(c.text, c.placeholder, c.value), c.expected) << c.text;
    }
}

TEST(LineBreaks, TwoCharactersBecomeOneLineBreak) {
    EXPECT_EQ(ExpandLineBreaks("Start the budget?\\nIt is recalculated."),
              "Start the budget?\nIt is recalculated.");
    // Two pairs give two breaks; a backslash at the very end, with nothing after it, stays.
    EXPECT_EQ(ExpandLineBreaks("a\\n\\nb\\"), "a\n\nb\\");
    // A path is not told from a line break: the backslash and n in "C:\\new" become a break too.
    EXPECT_EQ(ExpandLineBreaks("C:\\new"), "C:\new");
}

TEST_F(LanguageFiles, DescriptionsReplaceTheMemoOnlyWhenTheFileExists) {
    QPlainTextEdit memo;
    memo.setPlainText(QStringLiteral("as designed"));
    // A missing description file leaves the memo's text as it was.
    LoadDescription(Path("MissingTxt01.lng"), memo);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("as designed"));

    // The file's "\r\n" ends become single breaks and its last one is dropped, while "\\n" and
    // "[name]" stay as written: a description gets neither line-break expansion nor placeholders.
    LoadDescription(Write("CreateBudgetTxt01.lng", "First line [name]\\n\r\nSecond ё\r\n"), memo);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("First line [name]\\n\nSecond ё"));

    // An existing but empty file empties the memo.
    LoadDescription(Write("EmptyTxt01.lng", ""), memo);
    EXPECT_EQ(memo.toPlainText(), QString());
}

// A module is found by its folder's name beginning with "Lang" in any case ("langFR" and
// "LANGPL" were not offered); another name, a file or another program's module is not.
TEST_F(LanguageFiles, ModulesAreFoundWhateverTheCaseOfTheirFolder) {
    // Each module's ini gets its folder's name as Name, so every found entry reads "folder
    // folder".
    const std::string module = "[Lang]\nID=Vemly language module\nName=";
    for (const char* folder : {"LangDE", "langFR", "LANGPL", "XLangIT", "LangXX"}) {
        std::filesystem::create_directories(Path(folder));
        // LangXX has a fitting folder name, but its ini names another program, so the ID is
        // checked too.
        Write(std::string(folder) + "/VLLangModule.ini",
              std::string(folder) == "LangXX" ? "[Lang]\nID=Another program\n" : module + folder);
    }
    // A plain file whose name begins with "lang", not a folder.
    Write("langFile", module + "file");
    std::vector<std::string> found;
    for (const TLanguageModule& each : ListLanguageModules(Path("")))
        found.push_back(each.Folder + " " + each.Name);
    // XLangIT, LangXX and langFile are left out; the expected order is a byte-wise one of folder
    // names, capitals before small letters.
    EXPECT_EQ(found, (std::vector<std::string>{"LANGPL LANGPL", "LangDE LangDE", "langFR langFR"}));
}

}  // namespace
