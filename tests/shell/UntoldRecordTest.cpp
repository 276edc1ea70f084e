// The record of what is still to be told: what the program writes reads back whole, whatever
// its paths hold, until each entry is forgotten; what is gone is left out; a record that is no
// record of the program's is set aside, named and never read.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/CraftedTables.h"
#include "common/TestFolders.h"
#include "shell/UntoldRecord.h"

namespace fs = std::filesystem;

namespace {

// The record lives in the users-data folder that folders gives; the budget folder named below
// holds the files the entries point to.
class UntoldRecord : public ::testing::Test {
protected:
    // A budget folder whose name holds what a path may: blanks, quotes, a line break, letters of
    // other scripts.
    UntoldRecord() { fs::create_directories(budget); }

    // A read leaves out an entry whose file is gone, so entries must name real files; this makes
    // one in the budget folder and returns its path.
    std::string File(const std::string& name) const {
        const std::string path = budget + "/" + name;
        std::ofstream(path) << "kept";
        return path;
    }
    // The record's own path, so tests can write, link or check it directly.
    std::string Record() const { return UntoldRecordPath(folders.UsersDataPath()); }
    // A refused record is renamed in the users-data folder under this prefix; the list lets a test
    // check that exactly one such file was made.
    std::vector<std::string> SetAside() const {
        std::vector<std::string> aside;
        for (const fs::directory_entry& entry : fs::directory_iterator(folders.UsersDataPath()))
            if (entry.path().filename().string().starts_with("vemly.untold not read "))
                aside.push_back(entry.path().string());
        return aside;
    }

    TestFolders folders;
    // Declared after folders, so folders is built first and its Root is ready here; the
    // constructor body then creates this folder.
    const std::string budget = folders.Root() + "/Home \"Ä\" 'ש'\nnext";
};

TEST_F(UntoldRecord, WhatIsRecordedReadsBackUntilItIsForgotten) {
    // One entry of each change and each finding kind, with optional fields empty and filled, and a
    // detail holding a quote and a line break to show the record keeps them.
    const std::vector<TUntold> entries = {
        {budget,
         TTablesChanged{TTablesChange::FileReplaced, false,
                        File("tables saved when replaced 2026-12-13 10.00.00.sqlite")},
         std::nullopt},
        {budget, TTablesChanged{TTablesChange::LogDeleted, true, ""}, std::nullopt},
        {budget, TTablesChanged{TTablesChange::LogReplaced, false, ""}, std::nullopt},
        {budget, std::nullopt,
         TTablesFinding{TTablesFindingKind::LogOfAnotherCopy,
                        File("tables.sqlite-wal of another copy, kept aside 2026-12-13 10.00.00"),
                        {},
                        {}}},
        {budget, std::nullopt,
         TTablesFinding{
             TTablesFindingKind::LogOfReplacedFile,
             File("tables.sqlite-wal of a replaced file, kept aside 2026-12-13 10.00.00"),
             {},
             {}}},
        {budget, std::nullopt,
         TTablesFinding{TTablesFindingKind::LogCameWhileClosed,
                        File("tables.sqlite-wal of another copy, kept aside 2026-12-13 10.00.01"),
                        {},
                        {}}},
        {budget, std::nullopt,
         TTablesFinding{TTablesFindingKind::PairNotWhole,
                        File("tables.sqlite-wal of another copy, kept aside 2026-12-13 10.00.02"),
                        File("tables.sqlite of another copy, kept aside 2026-12-13 10.00.02"),
                        "the gate: \"Ä\"\nnext"}},
        {budget, std::nullopt,
         TTablesFinding{TTablesFindingKind::IndexesRebuilt,
                        File("tables.sqlite"),
                        {},
                        "row 3 missing from index Index01"}},
    };
    // Entries are added one at a time, and each write must succeed.
    for (const TUntold& untold : entries)
        ASSERT_TRUE(RecordUntold(folders.UsersDataPath(), untold));
    TUntoldRecord read = ReadUntold(folders.UsersDataPath());
    EXPECT_EQ(read.Fault, "");
    // The read gives the entries back whole and in the order they were recorded.
    EXPECT_EQ(read.Entries, entries);
    for (const TUntold& untold : entries) ForgetUntold(folders.UsersDataPath(), untold);
    // Forgetting the last entry removes the record file, and reading a missing record then gives
    // no entries.
    EXPECT_FALSE(fs::exists(Record()));
    EXPECT_TRUE(ReadUntold(folders.UsersDataPath()).Entries.empty());
}

// A record of a kept-aside log as earlier versions wrote it (its "replacedFile" alone) reads as
// such a log of the kind it names.
TEST_F(UntoldRecord, AKeptAsideLogOfTheEarlierFormReadsAsItsKind) {
    const std::string replaced = File("tables.sqlite-wal of a replaced file, kept aside 1");
    const std::string another = File("tables.sqlite-wal of another copy, kept aside 1");
    QJsonArray list;
    // replacedFile true must read as a log of a replaced file, false as one of another copy; the
    // later form's other fields are absent.
    for (const auto& [log, ofReplaced] : {std::pair{replaced, true}, std::pair{another, false}})
        list.append(QJsonObject{{"folder", QString::fromStdString(budget)},
                                {"aside", QString::fromStdString(log)},
                                {"replacedFile", ofReplaced}});
    // Written straight in the earlier form, not through RecordUntold.
    std::ofstream(Record(), std::ios::binary)
        << QJsonDocument(QJsonObject{{"untold", list}}).toJson().toStdString();
    const TUntoldRecord read = ReadUntold(folders.UsersDataPath());
    EXPECT_EQ(read.Fault, "");
    // Both read back as findings with empty file and detail, in the order written.
    EXPECT_EQ(read.Entries,
              (std::vector<TUntold>{
                  {budget, std::nullopt,
                   TTablesFinding{TTablesFindingKind::LogOfReplacedFile, replaced, {}, {}}},
                  {budget, std::nullopt,
                   TTablesFinding{TTablesFindingKind::LogOfAnotherCopy, another, {}, {}}}}));
}

// A copy or log that was moved or deleted since, or whose budget folder went, is no longer told
// of, and the record forgets it; the rest stays.
TEST_F(UntoldRecord, AnEntryWhoseFileIsGoneIsLeftOutAndForgotten) {
    const TUntold kept{budget, std::nullopt,
                       TTablesFinding{TTablesFindingKind::LogOfReplacedFile,
                                      File("tables.sqlite-wal of a replaced file, kept aside 1"),
                                      {},
                                      {}}};
    const std::string copy = File("tables saved when replaced 1.sqlite");
    const TUntold gone{budget, TTablesChanged{TTablesChange::FileReplaced, false, copy},
                       std::nullopt};
    // This folder is never created, so the entry is gone by its folder, having no file of its own.
    const TUntold folderGone{folders.Root() + "/Gone",
                             TTablesChanged{TTablesChange::LogDeleted, true, ""}, std::nullopt};
    // Return values go unchecked: only the read below is tested.
    for (const TUntold& untold : {kept, gone, folderGone})
        RecordUntold(folders.UsersDataPath(), untold);
    // The copy goes after it was recorded, so only the read can notice.
    fs::remove(copy);
    EXPECT_EQ(ReadUntold(folders.UsersDataPath()).Entries, std::vector<TUntold>{kept});
    // Forgetting kept alone removes the record file, which shows the read dropped the other two
    // from the record itself, not only from its result.
    ForgetUntold(folders.UsersDataPath(), kept);
    EXPECT_FALSE(fs::exists(Record()));
}

// A damaged or crafted record is not read at all: it is kept aside as it was, named with the
// reason, and a new record starts; the program never writes into it meanwhile.
TEST_F(UntoldRecord, ARecordThatIsNoneOfTheProgramsIsSetAsideAndNamed) {
    const std::string copy = File("tables saved when replaced 1.sqlite");
    const std::string plain = folders.Root() + "/Plain";
    fs::create_directories(plain);
    // A record of one entry of these values in the budget folder `plain`.
    const auto entry = [&](QJsonObject values) {
        values["folder"] = QString::fromStdString(plain);
        return QJsonDocument(QJsonObject{{"untold", QJsonArray{values}}}).toJson().toStdString();
    };
    // Each case gives the record's bytes and a part of the fault the read must name; the last is 2
    // << 20, that is 2,097,152 blanks, refused for its size.
    const struct {
        const char* what;
        std::string bytes;
        const char* fault;
    } cases[] = {
        {"cut short", R"({"untold": [{"folder": "/a")", "it is not in its form"},
        {"another form", R"({"told": []})", "it is not in its form"},
        {"an unknown value",
         entry({{"change", "log deleted"}, {"written", true}, {"copy", ""}, {"run", "x"}}),
         "an unknown value: run"},
        {"an unknown change", entry({{"change", "file eaten"}, {"written", true}, {"copy", ""}}),
         "an unknown change: file eaten"},
        {"a copy outside its folder",
         entry({{"change", "file replaced"},
                {"written", false},
                {"copy", "/etc/tables saved when replaced 1.sqlite"}}),
         "a file outside its budget's folder"},
        {"a file the program does not make",
         entry({{"aside", QString::fromStdString(plain + "/notes.txt")}, {"replacedFile", true}}),
         "a file that Vemly does not make"},
        {"an unknown finding",
         entry({{"aside", QString::fromStdString(plain + "/tables.sqlite-wal of x, kept aside 1")},
                {"replacedFile", false},
                {"finding", "log eaten"}}),
         "an unknown finding: log eaten"},
        {"indexes rebuilt in a file that is no tables file",
         entry({{"aside", QString::fromStdString(plain + "/notes.txt")},
                {"replacedFile", false},
                {"finding", "indexes rebuilt"}}),
         "a file that Vemly does not make"},
        {"a pair's file outside its folder",
         entry({{"aside", QString::fromStdString(plain + "/tables.sqlite-wal of x, kept aside 1")},
                {"replacedFile", false},
                {"finding", "pair not whole"},
                {"file", "/etc/tables.sqlite of x, kept aside 1"}}),
         "a file outside its budget's folder"},
        {"a kept file beside a log alone",
         entry({{"aside", QString::fromStdString(plain + "/tables.sqlite-wal of x, kept aside 1")},
                {"replacedFile", false},
                {"file", QString::fromStdString(plain + "/tables.sqlite of x, kept aside 1")}}),
         "a kept file beside a finding that keeps none"},
        {"a folder that is no whole path",
         R"({"untold": [{"folder": "Home/../x", "change": "log deleted", "written": true, "copy": ""}]})",
         "a path that is no whole path"},
        {"larger than any record", std::string(2 << 20, ' '), "larger than any Vemly writes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        { std::ofstream(Record(), std::ios::binary) << c.bytes; }
        // With a refused record in place, recording fails and leaves its bytes untouched, even
        // before any read has set it aside.
        EXPECT_FALSE(RecordUntold(
            folders.UsersDataPath(),
            {budget, TTablesChanged{TTablesChange::FileReplaced, false, copy}, std::nullopt}));
        EXPECT_EQ(crafted::Bytes(Record()), c.bytes);
        const TUntoldRecord read = ReadUntold(folders.UsersDataPath());
        EXPECT_TRUE(read.Entries.empty());
        // The fault is matched as a part, so it may say more.
        EXPECT_NE(read.Fault.find(c.fault), std::string::npos) << read.Fault;
        // Exactly one file is set aside, the one the read names in KeptAs, and it keeps the bytes
        // as they were.
        ASSERT_EQ(SetAside(), std::vector<std::string>{read.KeptAs});
        EXPECT_EQ(crafted::Bytes(read.KeptAs), c.bytes);
        EXPECT_FALSE(fs::exists(Record()));
        // Removing it keeps the next case's count at one.
        fs::remove(read.KeptAs);
    }
    // A link at the record's name is not followed: what it leads to stays as it was.
    const std::string elsewhere = folders.Root() + "/elsewhere.json";
    // The link leads to a well-formed empty record, so the refusal comes from the link itself, not
    // from what it leads to.
    std::ofstream(elsewhere) << R"({"untold": []})";
    fs::create_symlink(elsewhere, Record());
    const TUntoldRecord read = ReadUntold(folders.UsersDataPath());
    EXPECT_NE(read.Fault.find("it is no file"), std::string::npos) << read.Fault;
    EXPECT_EQ(crafted::Bytes(elsewhere), R"({"untold": []})");
}

}  // namespace
