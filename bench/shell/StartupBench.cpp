// Start-up: the main window created and shown offscreen on 50 budgets of 200 objects each,
// timed until the tree stands and the window has painted; the first start of a day on ten
// running budgets whose journals hold 100,000 transactions each, packed down to 500 and
// recalculated; and the first start of a day on a budget whose album holds pictures that do not
// compress (VEMLY_BENCH_MB, 500 by default), which the start-up helper backs up: the time until
// the wait window with its Stop shows and until the tree stands (goals: 1 s and 5 s on an
// 8-core machine), against `tar -cf` of the budget's folder with its fsync in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "BenchBudgets.h"
#include "exchange/U_dosprocesstomemo.h"
#include "shell/U_formmain.h"
#include "store/U_dm.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBudgets = 50;
constexpr int kFolders = 20;          // per budget, below the root
constexpr int kObjectsPerFolder = 9;  // inside each folder: 20 + 20 * 9 = 200 objects

// One start, timed as the iteration's time: the data module and the main window made and
// shown until the tree stands and the window has painted. Answers the tree's node count.
size_t TimeStart(benchmark::State& state) {
    const auto start = std::chrono::steady_clock::now();
    TDM dataModule;
    DM = &dataModule;
    size_t nodes = 0;
    {
        TfMain mainWindow;
        fMain = &mainWindow;
        mainWindow.show();
        QCoreApplication::processEvents();
        const auto shown = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        nodes = mainWindow.Nodes().size();
        fMain = nullptr;
    }
    DM = nullptr;
    return nodes;
}

void BM_StartToShownTree(benchmark::State& state) {
    const bench_budgets::ProgramFolders folders(kBudgets, kFolders, kObjectsPerFolder);
    for (auto _ : state) {
        if (TimeStart(state) != kBudgets * (1 + 2 + kFolders * (1 + kObjectsPerFolder)))
            state.SkipWithError("the tree is incomplete");
    }
    state.counters["nodes"] = kBudgets * (3 + kFolders * (1 + kObjectsPerFolder));
}
BENCHMARK(BM_StartToShownTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Fills the budget's journal with transactions 1 ... count, each with two integer and three
// text parts, and forgets the last start, so that the next start is the day's first.
void FillJournal(const std::string& budget, int count) {
    sqlite3* db = nullptr;
    sqlite3_open((budget + "/tables.sqlite").c_str(), &db);
    const std::string numbers =
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
        "WHERE x < " +
        std::to_string(count) + ") ";
    const std::string sql =
        "BEGIN;DELETE FROM jTrans;DELETE FROM jTrInteger;DELETE FROM jTrText;" + numbers +
        "INSERT INTO jTrans(NTrans, Act, Status, NameObject) SELECT x, 'REN', 'APPLY', "
        "'Table ' || x FROM n;" +
        numbers +
        "INSERT INTO jTrInteger(NTrans, NPart, Value) SELECT x, p, x FROM n, "
        "(SELECT 1 AS p UNION ALL SELECT 2);" +
        numbers +
        "INSERT INTO jTrText(NTrans, NPart, Value) SELECT x, p, 'Old and new name ' || x FROM n, "
        "(SELECT 1 AS p UNION ALL SELECT 2 UNION ALL SELECT 3);COMMIT;"
        "PRAGMA wal_checkpoint(TRUNCATE)";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

int JournalRows(const std::string& budget) {
    sqlite3* db = nullptr;
    sqlite3_open((budget + "/tables.sqlite").c_str(), &db);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM jTrans", -1, &count, nullptr);
    const int rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
}

void ForgetLastStart(const std::string& usersData) {
    sqlite3* db = nullptr;
    sqlite3_open((usersData + "tables.sqlite").c_str(), &db);
    sqlite3_exec(db, "DELETE FROM Settings WHERE PName = 'LastStart'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void BM_FirstStartOfTheDay(benchmark::State& state) {
    constexpr int kDayBudgets = 10;
    const bench_budgets::ProgramFolders folders(kDayBudgets, 2, 4);
    for (auto _ : state) {
        for (int n = 1; n <= kDayBudgets; ++n) FillJournal(folders.Budget(n), 100000);
        ForgetLastStart(folders.UsersData());
        TimeStart(state);
        if (JournalRows(folders.Budget(kDayBudgets)) != 503)
            state.SkipWithError("the journal was not packed");
    }
}
BENCHMARK(BM_FirstStartOfTheDay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int PictureMegabytes() {
    const char* value = std::getenv("VEMLY_BENCH_MB");
    return value ? std::atoi(value) : 500;
}

// Program folders whose one budget holds an album (ID 11) of pictures of 4 MB of random bytes
// each, with the start-up helper beside the program.
struct PicturesBudget {
    PicturesBudget() {
        fs::create_symlink(VEMLY_VLSTARTUP,
                           fs::path(std::getenv("VEMLY_PROGRAM_DIR")) / "VLStartup");
        const std::string album = Budget() + "/Images/IMG11";
        fs::create_directories(album);
        fs::create_directories(Backups());
        sqlite3* db = nullptr;
        sqlite3_open((Budget() + "/tables.sqlite").c_str(), &db);
        sqlite3_exec(db,
                     "INSERT INTO Objects(ID, IDParent, Type, Image, Expanded, Name, Descript) "
                     "VALUES (11, 0, 30, 0, 'N', 'Photos', '')",
                     nullptr, nullptr, nullptr);
        std::mt19937_64 random(7);
        std::vector<std::uint64_t> block(4 << 17);  // 4 MB
        for (int n = 1; n <= PictureMegabytes() / 4; ++n) {
            for (auto& word : block) word = random();
            const std::string name = "p" + std::to_string(n) + ".jpg";
            std::ofstream(album + "/" + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(block.data()),
                       static_cast<std::streamsize>(block.size() * sizeof block[0]));
            const std::string row =
                "INSERT INTO Images(ID, Number, FileName, Descript, Current) "
                "VALUES (11, " +
                std::to_string(n) + ", '" + name + "', '', '')";
            sqlite3_exec(db, row.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    }
    std::string Budget() const { return folders.Budget(1); }
    std::string Backups() const { return folders.UsersData() + "BACKUP"; }

    const bench_budgets::ProgramFolders folders{1, 2, 4};
};

PicturesBudget& ThePicturesBudget() {
    static PicturesBudget budget;
    return budget;
}

// The first start of a day, timed until the tree stands, with the time until the wait window
// showed; the helper's backup is removed afterwards, so that the next start makes it again.
void BM_FirstStartWithPictures(benchmark::State& state) {
    PicturesBudget& budget = ThePicturesBudget();
    for (auto _ : state) {
        ForgetLastStart(budget.folders.UsersData());
        const auto start = std::chrono::steady_clock::now();
        std::optional<double> waitShown;
        QTimer look;
        look.callOnTimeout([&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (!waitShown && window->objectName() == QStringLiteral("StartupWait") &&
                    window->isVisible())
                    waitShown =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                            .count();
        });
        look.start(5);
        TimeStart(state);
        look.stop();
        state.counters["wait_window_s"] = waitShown.value_or(-1);
        if (fs::is_empty(budget.Backups())) state.SkipWithError("no backup was made");
        fs::remove_all(budget.Backups());
        fs::create_directories(budget.Backups());
    }
    state.counters["MB"] = PictureMegabytes();
}
BENCHMARK(BM_FirstStartWithPictures)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// tar -cf of the same budget's folder, the archive synced.
void BM_TarPicturesBudget(benchmark::State& state) {
    PicturesBudget& budget = ThePicturesBudget();
    const std::string archive = budget.Backups() + "/../plain.tar";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool stop = false;
        if (RunProcessToMemo({"tar", {"-cf", archive, "-C", budget.Budget(), "."}}, nullptr, stop,
                             "EN") != kProcessDone)
            state.SkipWithError("tar failed");
        const int handle = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        if (handle < 0 || ::fsync(handle) != 0) state.SkipWithError("not synced");
        if (handle >= 0) ::close(handle);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    fs::remove(archive);
}
BENCHMARK(BM_TarPicturesBudget)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
