// The archiver runner: output in pieces, codes, messages in both languages, the stop, the bound
// on the files it writes, and commands made of templates whose placeholders hold hostile text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/InheritedPipe.h"
#include "exchange/U_dosprocesstomemo.h"

namespace {

TCommand Shell(const std::string& script) { return {"/bin/sh", {"-c", script}}; }

// Records each piece and line as it comes.
struct RecordingMemo : TTextMemo {
    void Append(std::string_view text) override {
        pieces.emplace_back(text);
        TTextMemo::Append(text);
    }
    std::vector<std::string> pieces;
};

// The output is appended to the memo's text as it is: standard error merged in, and the output
// of processes the command started (an archiver's compressor may write after the archiver has
// ended: the run ends with the output, not with the first process).
TEST(RunProcessToMemo, OutputIsAppendedAsItIs) {
    struct Case {
        const char* script;
        const char* text;
    } cases[] = {
        {"printf abc", "before:abc"},
        {"printf out; printf err >&2", "before:outerr"},
        {"(sleep 0.3; printf late) & printf early", "before:earlylate"},
    };
    for (const Case& c : cases) {
        TTextMemo memo;
        memo.Text = "before:";
        const bool stop = false;
        EXPECT_EQ(RunProcessToMemo(Shell(c.script), &memo, stop, "EN"), kProcessDone) << c.script;
        EXPECT_EQ(memo.Text, c.text) << c.script;
    }
}

TEST(RunProcessToMemo, LongOutputComesInPiecesOfAtMost255BytesInOrder) {
    RecordingMemo memo;
    const bool stop = false;
    EXPECT_EQ(RunProcessToMemo(Shell("seq 1 2000"), &memo, stop, "EN"), kProcessDone);
    std::string expected, arrived;
    for (int i = 1; i <= 2000; ++i) expected += std::to_string(i) + "\n";
    for (const std::string& piece : memo.pieces) arrived += piece;
    EXPECT_EQ(arrived, expected);
    ASSERT_GT(memo.pieces.size(), 1u);
    for (const std::string& piece : memo.pieces) EXPECT_LE(piece.size(), 255u);
}

// A memo keeps the end of what it was given, at most its bound: after the cut line, from the
// start of a line (the last one, when only it begins there: the reason an archiver gives, or
// the runner's own line), or, in a line longer than the bound, from a character's first byte.
TEST(TextMemo, KeepsTheEndOfItsText) {
    const std::size_t kept = TTextMemo::kKeptMemoBytes;
    std::string lines;
    for (int i = 0; lines.size() < 3 * kept; ++i) lines += "line " + std::to_string(i) + "\n";
    std::string accents;
    while (accents.size() < 3 * kept) accents += "\xC3\xA9";  // "é": two bytes each
    const std::string longLine(3 * kept, 'x');
    const std::string reason = "tar: Cannot write: No space left on device\n";
    const std::string stopped = "The process is stopped by the user !";
    struct Case {
        const char* name;
        std::string output;  // in pieces of 255 bytes, as the runner appends them
        std::string line;    // the runner's own line after it, if any
        std::string end;     // what the kept text ends with
    } cases[] = {
        {"within the bound", "abc\ndef", "The end", "abc\ndef\nThe end\n"},
        {"at the bound", std::string(kept - 1, 'y') + "\n", "", "y\n"},
        {"lines", lines, "The end", lines.substr(lines.size() - 12) + "The end\n"},
        {"one long line and the reason", longLine + "\n" + reason, "", reason},
        {"one long line and the runner's line", longLine, stopped, "\n" + stopped + "\n"},
        {"characters of two bytes", accents + "!", "", "\xC3\xA9!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTextMemo memo;
        for (std::size_t at = 0; at < c.output.size(); at += 255)
            memo.Append(std::string_view(c.output).substr(at, 255));
        if (!c.line.empty()) memo.AddLine(c.line);
        const bool broken = c.output.empty() || c.output.ends_with('\n');
        const std::string given =
            c.output + (c.line.empty() ? "" : (broken ? "" : "\n") + c.line + "\n");
        ASSERT_LE(memo.Text.size(), kept);
        if (given.size() <= kept) {
            EXPECT_EQ(memo.Text, given);
            continue;
        }
        ASSERT_TRUE(memo.Text.starts_with(TTextMemo::kMemoCut)) << memo.Text.substr(0, 20);
        const std::string rest = memo.Text.substr(TTextMemo::kMemoCut.size());
        EXPECT_TRUE(given.ends_with(rest)) << "not the end of what was given";
        EXPECT_TRUE(("\n" + rest).ends_with(c.end)) << rest;
        EXPECT_NE(static_cast<unsigned char>(rest[0]) & 0xC0, 0x80) << "inside a character";
        const std::size_t from = given.size() - rest.size();
        EXPECT_TRUE(given.find('\n') == std::string::npos || given[from - 1] == '\n')
            << "not at a line's start: " << rest.substr(0, 20);
    }
}

// With a bound, the process and what it starts write files up to that size and no further: a
// write past it fails with the system's "File too large", which the process says; at the bound
// it runs to its end.
TEST(RunProcessToMemo, FilesGrowNoLargerThanTheBound) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vemly bound " + std::to_string(::getpid()));
    struct Case {
        int bytes;
        int code;
        std::uintmax_t written;
    } cases[] = {
        {100000, kProcessDone, 100000},
        {100001, kProcessFailed, 100000},
        {5000000, kProcessFailed, 100000},
    };
    for (const Case& c : cases) {
        TTextMemo memo;
        const bool stop = false;
        EXPECT_EQ(RunProcessToMemo(Shell("head -c " + std::to_string(c.bytes) + " /dev/zero > '" +
                                         file.string() + "'"),
                                   &memo, stop, "EN", TProcessEvents::PaintOnly, 100000),
                  c.code)
            << c.bytes;
        EXPECT_EQ(std::filesystem::file_size(file), c.written) << c.bytes;
        EXPECT_EQ(memo.Text.find(std::strerror(EFBIG)) != std::string::npos,
                  c.code == kProcessFailed)
            << memo.Text;
        std::filesystem::remove(file);
    }
}

TEST(RunProcessToMemo, EndCodes) {
    struct Case {
        const char* script;
        int code;
    } cases[] = {
        {"true", kProcessDone},
        {"exit 2", kProcessFailed},
        {"echo partial; exit 1", kProcessFailed},
        {"kill -9 $$", kProcessFailed},
    };
    for (const Case& c : cases) {
        const bool stop = false;
        EXPECT_EQ(RunProcessToMemo(Shell(c.script), nullptr, stop, "EN"), c.code) << c.script;
    }
}

TEST(RunProcessToMemo, MissingProgramSaysSoInTheChosenLanguage) {
    struct Case {
        const char* language;
        const char* first;
    } cases[] = {
        {"EN", "Error of start of process "},
        {"ru", "Error of start of process "},
        {"", "Error of start of process "},
        {"RU", "Ошибка запуска процесса "},
    };
    const TCommand missing{"/nonexistent/archiver", {"-x", "a b"}};
    for (const Case& c : cases) {
        TTextMemo memo;
        const bool stop = false;
        EXPECT_EQ(RunProcessToMemo(missing, &memo, stop, c.language), kProcessNotStarted);
        const std::string firstLine = memo.Text.substr(0, memo.Text.find('\n'));
        EXPECT_EQ(firstLine, std::string(c.first) + "/nonexistent/archiver -x \"a b\"")
            << c.language;
        const std::string rest = memo.Text.substr(firstLine.size() + 1);
        EXPECT_FALSE(rest.empty() || rest == "\n") << "the system's reason follows";
    }
    const bool stop = false;
    EXPECT_EQ(RunProcessToMemo(missing, nullptr, stop, "EN"), kProcessNotStarted);
}

// A memo that asks for the stop once the first piece has come, as a Stop button would.
struct StoppingMemo : TTextMemo {
    explicit StoppingMemo(bool& stop) : stop(stop) {}
    void Append(std::string_view text) override {
        TTextMemo::Append(text);
        stop = true;
    }
    bool& stop;
};

TEST(RunProcessToMemo, StopKillsAChattyChildAndSaysSoLast) {
    for (const char* language : {"EN", "RU"}) {
        bool stop = false;
        StoppingMemo memo(stop);
        EXPECT_EQ(RunProcessToMemo({"yes", {}}, &memo, stop, language), kProcessStopped);
        const std::string expected = std::string(language) == "RU"
                                         ? "Процесс остановлен пользователем !\n"
                                         : "The process is stopped by the user !\n";
        ASSERT_GE(memo.Text.size(), expected.size());
        EXPECT_EQ(memo.Text.substr(memo.Text.size() - expected.size()), expected);
    }
}

TEST(RunProcessToMemo, StopReachesASilentChild) {
    bool stop = true;
    EXPECT_EQ(RunProcessToMemo({"sleep", {"600"}}, nullptr, stop, "EN"), kProcessStopped);
}

// The program ends on a signal while an archiver runs that started a process of its own: both
// are stopped at once (the pipe they hold is closed), whichever window's run it was; a command
// asked to run afterwards starts nothing. The flag goes back for the next test.
TEST(RunProcessToMemo, StopOfEveryCommandEndsTheRunningOneWithWhatItStarted) {
    TInheritedPipe held;
    const bool stop = false;
    TTextMemo memo;
    // The command says that it and its child run; the memo's piece then asks the end.
    struct EndingMemo : TTextMemo {
        void Append(std::string_view text) override {
            TTextMemo::Append(text);
            StopEveryCommand(true);
        }
    } ending;
    EXPECT_EQ(RunProcessToMemo(Shell("sleep 600 > " + held.WritePath() +
                                     " & echo started; sleep 600 > " + held.WritePath()),
                               &ending, stop, "EN"),
              kProcessStopped);
    EXPECT_TRUE(held.ReadToEnd().has_value());  // no process holds the pipe any more
    const std::string marker = ::testing::TempDir() + "/started-after-the-end";
    EXPECT_EQ(RunProcessToMemo(Shell("touch " + marker), &memo, stop, "EN"), kProcessStopped);
    EXPECT_FALSE(std::filesystem::exists(marker));
    StopEveryCommand(false);
    EXPECT_EQ(RunProcessToMemo(Shell("true"), &memo, stop, "EN"), kProcessDone);
}

TEST(ExpandCommand, PlaceholdersStayInsideTheirArgument) {
    const std::string hostile[] = {
        "/tmp/with blank/a.vlexport", "/tmp/q\"uote/a", "/tmp/$HOME/a",  "/tmp/a;rm -rf x",
        "-leading",                   "/tmp/back\\\\slash", "/tmp/'single'", "/tmp/ünï",
    };
    for (const std::string& path : hostile) {
        const auto command = ExpandCommand(R"(tar -czf "[ArcName]" -C "[SouscePath]" .)",
                                           {{"[ArcName]", path}, {"[SouscePath]", "/t mp/"}});
        ASSERT_TRUE(command) << path;
        EXPECT_EQ(command->Program, "tar");
        const std::vector<std::string> expected{"-czf", path, "-C", "/t mp/", "."};
        EXPECT_EQ(command->Arguments, expected) << path;
    }
}

TEST(ExpandCommand, EveryOccurrenceIsReplacedAndEmptyTemplatesGiveNothing) {
    const auto command = ExpandCommand("cp [A] [A].bak x[A]y", {{"[A]", "f"}});
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Arguments, (std::vector<std::string>{"f", "f.bak", "xfy"}));
    EXPECT_FALSE(ExpandCommand("", {}));
    EXPECT_FALSE(ExpandCommand("   ", {}));
}

TEST(RunProcessToMemo, HostileArgumentsReachTheProgramUnchanged) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "vemly runner $x;y";
    std::filesystem::create_directories(folder);
    const std::string target = (folder / "-out \"q\" $HOME;.txt").string();
    const auto command = ExpandCommand(R"(cp "[From]" "[To]")",
                                       {{"[From]", "/etc/hostname"}, {"[To]", target}});
    ASSERT_TRUE(command);
    const bool stop = false;
    EXPECT_EQ(RunProcessToMemo(*command, nullptr, stop, "EN"), kProcessDone);
    EXPECT_TRUE(std::filesystem::exists(target));
    std::filesystem::remove_all(folder);
}

}  // namespace
