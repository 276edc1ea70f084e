// What the checks of an archive list is all that its unpacking can write: a tar whose headers
// the listing would read otherwise than GNU tar (a pax global header first) is refused before
// the archiver starts, the archiver writes no file larger than the largest the listing holds,
// and the program's own archives, packed by tar in each of its formats, still pass.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "exchange/ExchangeFixture.h"
#include "exchange/TarHeaders.h"

namespace fs = std::filesystem;

namespace {

// A tar header as GNU tar writes one (ustar), its checksum set.
std::string Header(const std::string& name, char type, std::uint64_t size,
                   const std::string& link = "") {
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    header.replace(157, link.size(), link);
    header.replace(100, 7, "0000644");
    header.replace(108, 7, "0000000");
    header.replace(116, 7, "0000000");
    char octal[16];
    std::snprintf(octal, sizeof octal, "%011llo", static_cast<unsigned long long>(size));
    header.replace(124, 11, octal);
    header.replace(136, 11, "00000000000");
    header[156] = type;
    header.replace(257, 8,
                   std::string("ustar\0"
                               "00",
                               8));
    header.replace(148, 8, "        ");
    unsigned sum = 0;
    for (const unsigned char c : header) sum += c;
    std::snprintf(octal, sizeof octal, "%06o", sum);
    header.replace(148, 7, std::string(octal, 6) + '\0');
    return header;
}

// An entry: its header and its data in whole blocks.
std::string Entry(const std::string& name, char type, const std::string& data,
                  const std::string& link = "") {
    return Header(name, type, data.size(), link) + data +
           std::string((512 - data.size() % 512) % 512, '\0');
}

// The data of a pax header: each "key=value" as a record that counts its own length.
std::string PaxRecords(std::initializer_list<std::string> pairs) {
    std::string records;
    for (const std::string& pair : pairs) {
        std::size_t length = pair.size() + 3;
        while (std::to_string(length).size() + pair.size() + 2 != length) ++length;
        records += std::to_string(length) + " " + pair + "\n";
    }
    return records;
}

// Writes the bytes compressed by gzip, as "tar -xzf" reads them.
void WriteGzip(const std::string& path, const std::string& bytes) {
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_raw(writer);
    archive_write_open_filename(writer, path.c_str());
    archive_entry* entry = archive_entry_new();
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_write_header(writer, entry);
    archive_write_data(writer, bytes.data(), bytes.size());
    archive_entry_free(entry);
    archive_write_close(writer);
    archive_write_free(writer);
}

class ArchiveHeaders : public ExchangeFixture {
protected:
    // Unpacks through a script that leaves "started" in the marks folder and then runs tar.
    void MarkTheArchiversStart() {
        const std::string script = folders.Root() + "/marked.sh";
        WriteFile(script, "touch \"$3/started\"\ntar -xzf \"$1\" -C \"$2\"\n");
        fs::create_directories(marks);
        SetCommand("RecoveryCommand", "sh " + CommandWord(script) +
                                          " \"[ArcName]\" \"[DestPath]\" " + CommandWord(marks));
    }
    const std::string marks = folders.Root() + "/marks";
};

// Each header below, before a file of the collection, is one the listing passes over or reads
// otherwise than GNU tar. GNU tar applied a global header's size to the file after it (an entry
// listed empty unpacked to megabytes) and would have renamed it by a global path, after the
// checks; each is now refused before the archiver starts, and nothing is written.
TEST_F(ArchiveHeaders, HeadersTheListingReadsOtherwiseAreRefusedBeforeTheArchiverStarts) {
    MarkTheArchiversStart();
    const std::string file = Entry("Files/DIR14/a.txt", '0', "");
    const std::string hidden = Header("Files/DIR14/c.txt", '0', 0);
    const struct {
        const char* name;
        std::string stream;
        const char* detail;
    } cases[] = {
        {"global size", Entry("g", 'g', PaxRecords({"size=25165824"})) + file,
         "a pax global header at byte 0"},
        {"global path", Entry("g", 'g', PaxRecords({"path=Files/DIR14/renamed"})) + file,
         "a pax global header at byte 0"},
        {"global header later", file + Entry("g", 'g', PaxRecords({"comment=x"})) + file,
         "a pax global header at byte 512"},
        {"volume label", Header("label", 'V', 0) + file, "a header of type 'V' at byte 0"},
        {"sparse file", Entry("Files/DIR14/s", 'S', "") + file, "a header of type 'S'"},
        // Data that the listing reads as a header of its own and GNU tar skips.
        {"folder with data", Entry("Files/DIR14/", '5', hidden) + file,
         "data after the header of a folder"},
        {"file named as a folder", Entry("Files/DIR15/", '0', hidden) + file,
         "data after the header of a folder"},
        {"hard link with data", file + Entry("Files/DIR14/b.txt", '1', hidden, "Files/DIR14/a.txt"),
         "data after the header of a folder, link or special file at byte 512"},
        {"sparse record", Entry("x", 'x', PaxRecords({"GNU.sparse.realsize=9999999"})) + file,
         "the pax record GNU.sparse.realsize"},
        {"size of letters", Entry("x", 'x', PaxRecords({"size=12abc"})) + file,
         "the pax record size=12abc"},
        {"record of a wrong length", Entry("x", 'x', "99 path=x\n") + file, "a broken pax record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = Archive(std::string(c.name) + ".vlexport");
        WriteGzip(archive, c.stream + std::string(1024, '\0'));
        const TArchiveCheck check = UnpackBranchSet(archive, TProcessEvents::PaintOnly);
        EXPECT_EQ(check.Problem, TArchiveProblem::OtherHeader) << check.Detail;
        EXPECT_NE(check.Detail.find(c.detail), std::string::npos) << check.Detail;
        EXPECT_FALSE(fs::exists(marks + "/started"));
        EXPECT_TRUE(fs::is_empty(folders.TempPath()));
    }
}

// The packing's check (ReadArchiveThrough), which reads the entries and the headers from one
// reading of the archive, refuses what either refuses, with the entries' refusal where both
// refuse, as when the entries were read first, and what the recovery's listing refuses (a tables
// log that holds changes, which an archive of the budget opened elsewhere while it was packed
// carries); a sound archive passes.
TEST_F(ArchiveHeaders, ThePackingsCheckRefusesWhatTheEntriesOrTheHeadersRefuse) {
    const std::string file = Entry("Files/DIR14/a.txt", '0', "text");
    const std::string loose = Entry("run.sh", '0', "x");
    const std::string global = Entry("g", 'g', PaxRecords({"comment=x"}));
    const struct {
        const char* name;
        std::string stream;
        TArchiveProblem problem;
    } cases[] = {
        {"sound", file, TArchiveProblem::None},
        {"a header refused", global + file, TArchiveProblem::OtherHeader},
        {"an entry refused", file + loose, TArchiveProblem::Unexpected},
        {"both, the header first", global + file + loose, TArchiveProblem::Unexpected},
        {"a tables log with changes", file + Entry("tables.sqlite-wal", '0', "changes"),
         TArchiveProblem::OtherStructure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = Archive(std::string(c.name) + ".vlexport");
        WriteGzip(archive, c.stream + std::string(1024, '\0'));
        EXPECT_EQ(ReadArchiveThrough(archive).Problem, c.problem);
    }
}

// The header check takes the stream as the reading of the archive passes it on, in blocks of
// any size: a header, a pax record or a long name split between two blocks reads as it does
// whole, with the same verdict and the same place named.
TEST(TarHeaders, TheStreamReadsAlikeInBlocksOfAnySize) {
    const std::string file = Entry("Files/DIR14/a.txt", '0', std::string(700, 'a'));  // 1536 bytes
    const std::string longName = "Files/DIR14/" + std::string(150, 'n');
    const std::string end(1024, '\0');
    const struct {
        const char* name;
        std::string stream;
        bool listedAsTar;
        const char* detail;  // empty: taken
    } cases[] = {
        {"a long name and a pax path and size",
         Entry("././@LongLink", 'L', longName + '\0') + Entry("n", '0', "x") +
             Entry("pax", 'x', PaxRecords({"path=Files/DIR14/b.txt", "size=3"})) +
             Header("Files/DIR14/b", '0', 0) + "abc" + std::string(509, '\0') + end,
         true, ""},
        {"bytes after the end block", file + end + "no header", true, ""},
        {"the stream ending after a whole entry", file, true, ""},
        {"a pax global header", file + Entry("g", 'g', PaxRecords({"comment=x"})) + file, true,
         "a pax global header at byte 1536"},
        {"a broken pax record", file + Entry("x", 'x', "99 path=x\n") + file, true,
         "a broken pax record in the pax header at byte 1536"},
        {"data cut short", file.substr(0, 1000), true, "an entry cut short at byte 0"},
        {"a header cut short", file + file.substr(0, 100), true, "an entry cut short at byte 1536"},
        {"a tar listed as another format", file + end, false,
         "the listing reads another format than the tar an archiver reads"},
        {"no tar listed as one", std::string(2048, 'z'), true,
         "the listing reads a tar where an archiver finds none"},
    };
    for (const auto& c : cases) {
        for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{511},
                                        std::size_t{512}, std::size_t{513}, c.stream.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", blocks of " + std::to_string(block));
            TTarHeaders headers;
            for (std::size_t at = 0; at < c.stream.size(); at += block)
                headers.Take(c.stream.data() + at, std::min(block, c.stream.size() - at));
            const TArchiveCheck verdict = headers.Verdict(c.listedAsTar);
            EXPECT_EQ(verdict.Problem, *c.detail ? TArchiveProblem::OtherHeader
                                                 : TArchiveProblem::None);
            EXPECT_EQ(verdict.Detail, c.detail);
        }
    }
}

// The archiver may write no file larger than the largest one the listing holds: an archiver
// that writes more (as a header nobody foresaw might make it) is stopped at that size with the
// system's "File too large" and the archive refused, while the archive's own largest file,
// exactly at the bound, unpacks whole.
TEST_F(ArchiveHeaders, TheArchiverWritesNoFileLargerThanTheLargestListed) {
    MakeBranch(11, 0);
    constexpr std::size_t kLargest = 3 << 20;
    WriteFile(budget + "/Files/DIR14/large.bin", RandomBytes(kLargest));
    const std::string archive = Archive("large.vlexport");
    ASSERT_EQ(Export(11, archive), TPackResult::Done);
    ASSERT_TRUE(UnpackBranchSet(archive, TProcessEvents::PaintOnly));
    EXPECT_EQ(ReadBytes(folders.TempPath() + "Files/DIR14/large.bin"), RandomBytes(kLargest));

    const std::string script = folders.Root() + "/writes more.sh";
    WriteFile(script,
              "tar -xf \"$1\" -C \"$2\" || exit 1\n"
              "head -c $4 /dev/zero > \"$2/Files/DIR14/more.bin\"; written=$?\n"
              "wc -c < \"$2/Files/DIR14/more.bin\" > \"$3/size\"\n"
              "exit $written\n");
    fs::create_directories(marks);
    SetCommand("RecoveryCommand", "sh " + CommandWord(script) + " \"[ArcName]\" \"[DestPath]\" " +
                                      CommandWord(marks) + " " + std::to_string(kLargest + 4096));
    const TArchiveCheck check = UnpackBranchSet(archive, TProcessEvents::PaintOnly);
    EXPECT_EQ(check.Problem, TArchiveProblem::UnpackFailed);
    EXPECT_NE(check.Detail.find(std::strerror(EFBIG)), std::string::npos) << check.Detail;
    EXPECT_EQ(std::stoull(ReadBytes(marks + "/size")), kLargest);
    EXPECT_TRUE(fs::is_empty(folders.TempPath()));
}

// The program's own archives pass the header check as tar packs them in each of its formats:
// long names as GNU tar's long-name headers or as pax records, names with umlauts, and the
// times and owners a pax header carries.
TEST_F(ArchiveHeaders, ArchivesOfEachTarFormatPassAndImport) {
    MakeBranch(11, 0);
    const std::string longName = std::string(150, 'n') + " Grüße.txt";
    WriteFile(budget + "/Files/DIR14/" + longName, "long");
    const std::string formats[] = {"", "--format=gnu ", "--format=posix ",
                                   "--format=posix --pax-option=delete=atime "};
    int n = 0;
    for (const std::string& format : formats) {
        SCOPED_TRACE(format);
        SetCommand("BackupCommand",
                   "tar " + format + "--hard-dereference -czf \"[ArcName]\" -C \"[SouscePath]\" .");
        const std::string archive = Archive("format" + std::to_string(++n) + ".vlexport");
        ASSERT_EQ(Export(11, archive), TPackResult::Done);
        const std::string other = folders.MakeBudget("Other" + std::to_string(n));
        Switch(other);
        ASSERT_EQ(Import(archive), 1);
        EXPECT_EQ(ReadBytes(other + "/Files/DIR14/" + longName), "long");
        Switch(budget);
    }
}

}  // namespace
