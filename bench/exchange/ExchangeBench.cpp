// Export and import of a branch with an album of incompressible pictures, against tar packing
// (uncompressed, the archive synced) and unpacking the same folder alone, and of a branch with a
// pay of many history rows; the daily backup of the budget that holds them (the installed
// archiver line, and for comparison the gzip line earlier versions installed) against
// `tar -cf` of the same folder with its fsync, and against the installed archiver line alone with
// its fsync (the same compression, without the program's check of what it packed). The
// program's peak resident memory (getrusage) is reported with each. The pictures' size in MB is
// VEMLY_BENCH_MB (200 by default), the number of history rows VEMLY_BENCH_ROWS (30000).
// Interleave the rounds:
//     exchange_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "ExchangeBenchFolders.h"
#include "common/AppendRow.h"
#include "exchange/RestartRequests.h"
#include "exchange/Uimportexport.h"
#include "platform/Database.h"
#include "platform/IniFile.h"
#include "store/TransKindImport.h"

namespace fs = std::filesystem;

namespace {

int FromEnvironment(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : otherwise;
}
int Megabytes() {
    return FromEnvironment("VEMLY_BENCH_MB", 200);
}
int HistoryRows() {
    return FromEnvironment("VEMLY_BENCH_ROWS", 30000);
}

// Program folders with a source budget holding a folder (11) with an album (12) of pictures of
// 4 MB of random bytes each and a folder (20) with a pay (21) and its history rows, their
// archives once exported, and a target budget.
struct Setup : TExchangeBenchFolders {
    Setup() {
        AppendRow(
            source, "Objects",
            {{"ID", 11}, {"IDParent", 0}, {"Type", 10}, {"Expanded", "N"}, {"Name", "Photos"}});
        AppendRow(
            source, "Objects",
            {{"ID", 12}, {"IDParent", 11}, {"Type", 30}, {"Expanded", "N"}, {"Name", "Album"}});
        std::mt19937_64 random(7);
        std::vector<std::uint64_t> block(4 << 17);  // 4 MB
        const fs::path album = source + "/Images/IMG12";
        fs::create_directories(album);
        for (int n = 0; n < Megabytes() / 4; ++n) {
            for (auto& word : block) word = random();
            AppendRow(
                source, "Images",
                {{"ID", 12}, {"Number", n + 1}, {"FileName", "p" + std::to_string(n) + ".jpg"}});
            std::ofstream(album / ("p" + std::to_string(n) + ".jpg"), std::ios::binary)
                .write(reinterpret_cast<const char*>(block.data()),
                       static_cast<std::streamsize>(block.size() * sizeof block[0]));
        }
        AppendRow(
            source, "Objects",
            {{"ID", 20}, {"IDParent", 0}, {"Type", 10}, {"Expanded", "N"}, {"Name", "Bills"}});
        AppendRow(source, "Objects",
                  {{"ID", 21}, {"IDParent", 20}, {"Type", 60}, {"Expanded", "N"}, {"Name", "Pay"}});
        AppendRow(source, "Pays",
                  {{"ID", 21}, {"Direction", "O"}, {"FilterMode", "011110000000000"}});
        {
            TTransactionScope transaction(source);
            TTable history;
            history.SetDatabaseName(source);
            history.SetTableName("PayHistory");
            history.Open();
            for (int n = 0; n < HistoryRows(); ++n) {
                history.Append();
                history.FieldByName("ID").SetAsInteger(21);
                history.FieldByName("DateEvent").SetAsDateTime(40000.0 + n / 3);
                history.FieldByName("TypeEvent").SetAsString(n % 2 ? "CH" : "PY");
                history.FieldByName("NManOper").SetAsInteger(n);
                history.FieldByName(n % 2 ? "Charge" : "Payment").SetAsString(std::to_string(n));
                history.Post();
            }
            history.Close();
            transaction.Commit();
        }
        Open(source);
    }
    const std::string archive = folders.Root() + "/photos.vlexport";
    const std::string rowsArchive = folders.Root() + "/bills.vlexport";
    const std::string backup = folders.Root() + "/source.vlbackup";
    const std::string plain = folders.Root() + "/plain.tar";
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void ReportPeak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["MB"] = Megabytes();
}

void Run(const std::vector<std::string>& words) {
    TCommand command{words.front(), {words.begin() + 1, words.end()}};
    const bool stop = false;
    if (RunProcessToMemo(command, nullptr, stop, "EN") != kProcessDone)
        throw std::runtime_error("tar failed");
}

// Exports the branch of the folder into the archive.
void Export(benchmark::State& state, int folder, const std::string& archive) {
    Setup& setup = TheSetup();
    setup.Open(setup.source);
    for (auto _ : state) {
        if (BuildBranchSet(folder) != TBranchSet::Built) throw std::runtime_error("no branch set");
        const bool stop = false;
        if (PackBranchSet(archive, nullptr, stop) != TPackResult::Done)
            throw std::runtime_error("not packed");
    }
    ReportPeak(state);
}

// Imports the archive into the target budget's root.
void Import(benchmark::State& state, const std::string& archive) {
    Setup& setup = TheSetup();
    setup.Open(setup.target);
    for (auto _ : state) {
        auto writer = WriteImportTransaction(archive, 0, 0, "Branch");
        if (!writer || writer->Apply() != 1) throw std::runtime_error("not imported");
    }
    ReportPeak(state);
}

void BM_ExportBranch(benchmark::State& state) {
    Export(state, 11, TheSetup().archive);
}

void BM_ImportBranch(benchmark::State& state) {
    Import(state, TheSetup().archive);
}

void BM_ExportHistoryRows(benchmark::State& state) {
    Export(state, 20, TheSetup().rowsArchive);
    state.counters["rows"] = HistoryRows();
}

void BM_ImportHistoryRows(benchmark::State& state) {
    Import(state, TheSetup().rowsArchive);
    state.counters["rows"] = HistoryRows();
}

// Packs the folder with plain tar and syncs the archive, as the program syncs its archives.
void TarSynced(const std::string& folder, const std::string& archive) {
    Run({"tar", "-cf", archive, "-C", folder, "."});
    SyncFile(archive);
}

void BM_TarCreate(benchmark::State& state) {
    Setup& setup = TheSetup();
    for (auto _ : state) TarSynced(setup.source + "/Images", setup.plain);
    ReportPeak(state);
}

void BM_TarExtract(benchmark::State& state) {
    Setup& setup = TheSetup();
    const std::string into = setup.folders.Root() + "/plain";
    for (auto _ : state) {
        fs::remove_all(into);
        fs::create_directories(into);
        Run({"tar", "-xf", setup.plain, "-C", into});
    }
    ReportPeak(state);
}

// The daily backup of the source budget with the archiver line (empty: the installed one).
void Backup(benchmark::State& state, const std::string& line) {
    Setup& setup = TheSetup();
    setup.Open(setup.source);
    setup.dm.FlushAndCloseTables();
    TIniFile ini(setup.folders.DataPath() + "vemly.ini");
    const std::string installed = ini.ReadString("Backup", "BackupCommand", "");
    if (!line.empty()) ini.WriteString("Backup", "BackupCommand", line);
    for (auto _ : state)
        if (BackupBudget(setup.source, setup.backup)) throw std::runtime_error("no backup");
    ini.WriteString("Backup", "BackupCommand", installed);
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(setup.backup)) / (1 << 20);
    ReportPeak(state);
}

void BM_BackupBudget(benchmark::State& state) {
    Backup(state, "");
}

// The gzip line of earlier versions (which a vemly.ini of theirs is read as the installed one),
// spelt as a user's own.
void BM_BackupBudgetGzip(benchmark::State& state) {
    Backup(state, R"(tar --hard-dereference -zcf "[ArcName]" -C "[SouscePath]" .)");
}

void BM_TarBudget(benchmark::State& state) {
    Setup& setup = TheSetup();
    for (auto _ : state) TarSynced(setup.source, setup.plain);
    ReportPeak(state);
}

// The installed archiver line on the same folder with its fsync: the packing's own work, zstd's
// compression included, without the check and the renaming that make it a backup.
void BM_BackupLineBudget(benchmark::State& state) {
    Setup& setup = TheSetup();
    const auto command =
        ExpandCommand(ReadBackupCommand("BackupCommand"),
                      {{"[ArcName]", setup.plain}, {"[SouscePath]", setup.source}});
    const bool stop = false;
    for (auto _ : state) {
        if (!command || RunProcessToMemo(*command, nullptr, stop, "EN") != kProcessDone)
            throw std::runtime_error("the backup line failed");
        SyncFile(setup.plain);
    }
    ReportPeak(state);
}

}  // namespace

BENCHMARK(BM_ExportBranch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TarCreate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ImportBranch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TarExtract)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ExportHistoryRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportHistoryRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackupBudget)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BackupBudgetGzip)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TarBudget)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BackupLineBudget)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
