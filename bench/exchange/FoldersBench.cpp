// Export and import of a branch of many folders (VEMLY_BENCH_FOLDERS, 20000 by default, below one
// root, each holding up to 20 of them), each against a baseline in the same binary and run that
// does the same work without the program's walk, remapping and checks: the same Objects rows
// (every column) written with one statement in one transaction (WAL, synchronous NORMAL, as the
// program writes), packed and unpacked by the same archiver lines of vemly.ini, the archive
// synced. Interleave the rounds:
//     exchange_folders_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "ExchangeBenchFolders.h"
#include "exchange/Uimportexport.h"
#include "platform/Database.h"
#include "store/TransKindImport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRoot = 100;

int Folders() {
    const char* value = std::getenv("VEMLY_BENCH_FOLDERS");
    return value ? std::atoi(value) : 20000;
}

// An SQLite connection that fails loudly.
class TDirect {
public:
    explicit TDirect(const std::string& folder) {
        if (sqlite3_open((folder + "/" + kTablesFileName).c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + folder);
        Run("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
    }
    ~TDirect() { sqlite3_close(db_); }
    TDirect(const TDirect&) = delete;
    TDirect& operator=(const TDirect&) = delete;
    // Attaches the tables file of the folder under the name.
    void Attach(const std::string& folder, const char* name) {
        sqlite3_stmt* attach = nullptr;
        sqlite3_prepare_v2(db_, (std::string("ATTACH ? AS ") + name).c_str(), -1, &attach, nullptr);
        const std::string file = folder + "/" + kTablesFileName;
        sqlite3_bind_text(attach, 1, file.c_str(), -1, SQLITE_TRANSIENT);
        const int done = sqlite3_step(attach);
        sqlite3_finalize(attach);
        if (done != SQLITE_DONE) throw std::runtime_error("cannot attach " + file);
    }
    // The first column of the query's first row.
    int Integer(const std::string& sql) {
        sqlite3_stmt* query = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &query, nullptr);
        if (!query || sqlite3_step(query) != SQLITE_ROW) throw std::runtime_error(sql);
        const int value = sqlite3_column_int(query, 0);
        sqlite3_finalize(query);
        return value;
    }
    void Run(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string text = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(text + ": " + sql);
        }
    }

private:
    sqlite3* db_ = nullptr;
};

// The Objects columns after the record counter, as one SQL list.
const char* kObjectColumns = "ID, IDParent, Type, Image, Expanded, Name, Descript";

// Program folders with a source budget holding the root folder kRoot and Folders() folders
// below it (folder k under kRoot + (k - 1) / 20), their archive once exported, a target budget
// for the import and one for its baseline.
struct Setup : TExchangeBenchFolders {
    Setup() {
        TDirect db(source);
        db.Run("BEGIN; WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < " +
               std::to_string(Folders()) + ") INSERT INTO Objects(" + kObjectColumns + ") SELECT " +
               std::to_string(kRoot) +
               ", 0, 10, 0, 'N', 'Root', '' UNION ALL "
               "SELECT " +
               std::to_string(kRoot) + " + n, " + std::to_string(kRoot) +
               " + (n - 1) / 20, 10, 0, 'N', 'Folder ' || n, 'd' FROM k; COMMIT");
    }
    const std::string rawTarget = folders.MakeBudget("Raw target");
    const std::string archive = folders.Root() + "/folders.vlexport";
    const std::string rawArchive = folders.Root() + "/raw.vlexport";
    const std::string rawSet = folders.Root() + "/raw set";
    const std::string rawUnpacked = folders.Root() + "/raw unpacked";
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// Runs a [Backup] line of vemly.ini with its placeholders.
void RunLine(const char* key, const std::map<std::string, std::string>& placeholders) {
    const auto command = ExpandCommand(ReadBackupCommand(key), placeholders);
    const bool stop = false;
    if (!command || RunProcessToMemo(*command, nullptr, stop, "EN") != kProcessDone)
        throw std::runtime_error(std::string(key) + " failed");
}

void BM_ExportFolders(benchmark::State& state) {
    Setup& setup = TheSetup();
    setup.Open(setup.source);
    for (auto _ : state) {
        if (BuildBranchSet(kRoot) != TBranchSet::Built) throw std::runtime_error("no branch set");
        const bool stop = false;
        if (PackBranchSet(setup.archive, nullptr, stop) != TPackResult::Done)
            throw std::runtime_error("not packed");
    }
    state.counters["folders"] = Folders();
}

// The set's rows copied by one statement into a copy of EmptyBases, packed and synced.
void BM_ExportFoldersBaseline(benchmark::State& state) {
    Setup& setup = TheSetup();
    setup.Open(setup.source);
    for (auto _ : state) {
        fs::remove_all(setup.rawSet);
        fs::copy(setup.folders.DataPath() + "EmptyBases", setup.rawSet,
                 fs::copy_options::recursive);
        {
            TDirect db(setup.rawSet);
            db.Attach(setup.source, "b");
            db.Run(std::string("BEGIN; DELETE FROM Objects; INSERT INTO Objects(") +
                   kObjectColumns + ") SELECT " + kObjectColumns +
                   " FROM b.Objects WHERE ID >= " + std::to_string(kRoot) + " ORDER BY ID; COMMIT");
            db.Run("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        RunLine("BackupCommand", {{"[ArcName]", setup.rawArchive}, {"[SouscePath]", setup.rawSet}});
        SyncFile(setup.rawArchive);
    }
    state.counters["folders"] = Folders();
}

void BM_ImportFolders(benchmark::State& state) {
    Setup& setup = TheSetup();
    setup.Open(setup.target);
    for (auto _ : state) {
        auto writer = WriteImportTransaction(setup.archive, 0, 0, "Branch");
        if (!writer || writer->Apply() != 1) throw std::runtime_error("not imported");
    }
    state.counters["folders"] = Folders();
}

// The archive unpacked by the same line and its rows appended under new IDs by one statement.
void BM_ImportFoldersBaseline(benchmark::State& state) {
    Setup& setup = TheSetup();
    setup.Open(setup.target);
    for (auto _ : state) {
        fs::remove_all(setup.rawUnpacked);
        fs::create_directories(setup.rawUnpacked);
        RunLine("RecoveryCommand",
                {{"[ArcName]", setup.archive}, {"[DestPath]", setup.rawUnpacked}});
        TDirect db(setup.rawTarget);
        db.Attach(setup.rawUnpacked, "s");
        const std::string base =
            std::to_string(db.Integer("SELECT IFNULL(MAX(ID), 10) + 1 FROM main.Objects") - kRoot);
        db.Run(std::string("BEGIN; INSERT INTO main.Objects(") + kObjectColumns + ") SELECT ID + " +
               base + ", CASE WHEN ID = " + std::to_string(kRoot) + " THEN 0 ELSE IDParent + " +
               base +
               " END, Type, Image, Expanded, Name, Descript FROM s.Objects ORDER BY ID; COMMIT");
    }
    state.counters["folders"] = Folders();
}

}  // namespace

BENCHMARK(BM_ExportFolders)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportFoldersBaseline)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ImportFolders)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ImportFoldersBaseline)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
