// The spreadsheet export of a pay of 100,000 and 1,000,000 events, against a direct
// libxlsxwriter writer of the same cells with the same formats from the same rows read with
// sqlite3, in libxlsxwriter's constant-memory mode. Each run writes in a forked child, so that
// the counter "peak_MB" is the memory the writing took: the child's peak resident size over
// its size when it started; "cpu_s" its processor time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "PayHistoryRows.h"
#include "common/FakeShellServices.h"
#include "common/TestFolders.h"
#include "pays/U_frpay_view.h"
#include "pays/Upaytables.h"
#include "platform/XlsxSheet.h"
#include "store/U_dm.h"

namespace {

// The pay whose history each budget holds; both writers select and count its rows by this ID.
constexpr int kPay = 60;

// Eight titles: the direct writer puts "N" in column 0 and Titles[column - 1] in columns 1 to 8,
// nine columns in all.
TPaySheet Sheet() {
    return {
        "Power",
        "Electricity",
        "History:",
        {"Date", "Event", "Reading", "Charge", "For payment", "Payment", "Balance", "Description"}};
}

// The event words both writers hand to the sheet, so that their event column is written with the
// same texts.
TPayWords Words() {
    TPayWords words;
    words.EventCounter = "Reading";
    words.EventChargeAuto = "Auto charge";
    words.EventChargeManual = "Manual charge";
    words.EventPayment = "Payment";
    return words;
}

// The program's folders with one budget per size, its pay written directly, made once.
class Budgets {
public:
    // One instance per process, so that both benchmarks read the same budget for a given size and
    // it is written only once.
    static Budgets& Get() {
        static Budgets budgets;
        return budgets;
    }
    const std::string& Of(int rows) {
        // Only the first call for a size makes and fills its budget; e.g. Of(100000) from both
        // benchmarks writes the rows once. The history goes in one transaction.
        auto [at, added] = budgets_.try_emplace(rows);
        if (added) {
            at->second = folders.MakeBudget("Budget" + std::to_string(rows));
            sqlite3* db = nullptr;
            sqlite3_open_v2((at->second + "/tables.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE,
                            nullptr);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            WritePayHistory(db, kPay, rows);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        return at->second;
    }
    TestFolders folders;

private:
    std::map<int, std::string> budgets_;
};

// The second field of statm is the resident page count; e.g. 1,000 pages of 4096 bytes give 4,000
// KiB. An unreadable file gives 0.
long ResidentKiB() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What a child's writing took: its peak resident size over its size at its start, and its
// processor time (user and system), which a busy machine does not stretch.
struct ChildCost {
    long peakKiB = 0;
    double cpuSeconds = 0;
};

double Seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6;
}

// Runs `write` in a forked child; true when it succeeded.
bool RunInChild(const std::function<bool()>& write, ChildCost& cost) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    // The child measures its own starting size, writes, then sends that size through the pipe;
    // _exit skips the parent's exit handlers and stdio flushing. Exit code 1 means the writer
    // failed, 2 that the size was not sent.
    if (child == 0) {
        close(pipeEnds[0]);
        const long start = ResidentKiB();
        const bool written = write();
        if (::write(pipeEnds[1], &start, sizeof start) != sizeof start) _exit(2);
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    long start = 0;
    // Blocks until the child sends its size; if the child ends without sending, its end closes and
    // the read comes back short.
    const bool read = ::read(pipeEnds[0], &start, sizeof start) == sizeof start;
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and returns its resource use; ru_maxrss is the child's peak in KiB,
    // from which its starting size is taken.
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return false;
    // The peak is replaced each run, so the counter shows the last run; the processor time is
    // summed and averaged by the caller.
    cost.peakKiB = usage.ru_maxrss - start;
    cost.cpuSeconds += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    // Success needs both the starting size received and a zero exit status.
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs one writer per iteration, reporting the written file's size and what the writing took.
void MeasureWriter(
    benchmark::State& state,
    const std::function<bool(const std::string& budget, const std::string& path)>& writer) {
    const int rows = static_cast<int>(state.range(0));
    const std::string& budget = Budgets::Get().Of(rows);
    const std::string path = Budgets::Get().folders.Root() + "/export.xlsx";
    ChildCost cost;
    for (auto _ : state) {
        // The export takes the next free name where its name is taken: each run writes anew.
        std::filesystem::remove(path);
        if (!RunInChild([&] { return writer(budget, path); }, cost))
            state.SkipWithError("the workbook was not written");
    }
    state.counters["peak_MB"] = static_cast<double>(cost.peakKiB) / 1024;
    state.counters["cpu_s"] = cost.cpuSeconds / static_cast<double>(state.iterations());
    // The size is of the file the last run wrote; it is removed afterwards.
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);
    std::filesystem::remove(path);
}

void BM_ExportPay(benchmark::State& state) {
    MeasureWriter(state, [](const std::string& budget, const std::string& path) {
        // The data module and the global DM are set up inside the child, so the parent's state is
        // untouched by each run.
        FakeShellServices shell(Budgets::Get().folders.UsersDataPath());
        shell.state.BudgetPath = budget;
        TDM dm;
        dm.PrepareTables(Budgets::Get().folders.UsersDataPath());
        dm.OpenBudget(budget);
        DM = &dm;
        // True only when the workbook was written under the requested path, not under a free name
        // next to it.
        return WritePayWorkbook(path, Sheet(), Words(), PayHistoryFilter(kPay)) == path;
    });
}

// The formats of one kind of row (the last row has a medium bottom edge).
struct RowFormats {
    lxw_format *plain, *date, *text, *negative, *positive;
    std::map<std::string, lxw_format*> words;  // by event kind
};

// Every edge is set explicitly; only the last data row gets a medium bottom edge.
lxw_format* Bordered(lxw_workbook* book, bool last) {
    lxw_format* format = workbook_add_format(book);
    format_set_left(format, LXW_BORDER_NONE);
    format_set_right(format, LXW_BORDER_NONE);
    format_set_top(format, LXW_BORDER_NONE);
    format_set_bottom(format, last ? LXW_BORDER_MEDIUM : LXW_BORDER_NONE);
    return format;
}

RowFormats MakeRowFormats(lxw_workbook* book, bool last) {
    RowFormats formats{};
    formats.plain = Bordered(book, last);
    formats.date = Bordered(book, last);
    format_set_num_format(formats.date, XlsxDateFormat().c_str());
    formats.text = Bordered(book, last);
    format_set_num_format(formats.text, "@");
    formats.negative = Bordered(book, last);
    format_set_font_color(formats.negative, kSheetNegative);
    formats.positive = Bordered(book, last);
    format_set_font_color(formats.positive, kSheetPositive);
    // One filled text format per event kind, keyed by the kind string; a kind outside these three
    // makes the lookup at() below throw.
    for (const auto& [kind, fill] :
         {std::pair(kEventCounter, kSheetCounterFill), std::pair(kEventCharge, kSheetChargeFill),
          std::pair(kEventPayment, kSheetPaymentFill)}) {
        lxw_format* word = Bordered(book, last);
        format_set_num_format(word, "@");
        format_set_pattern(word, LXW_PATTERN_SOLID);
        format_set_bg_color(word, static_cast<lxw_color_t>(fill));
        formats.words[std::string(kind)] = word;
    }
    return formats;
}

// An amount as a number cell, anything else as a text cell.
void WriteAmount(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const char* text,
                 lxw_format* format) {
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // A number only when the text is non-empty and wholly parsed; e.g. "12.50" becomes 12.5, while
    // "12 EUR" or "" is written as text.
    if (*text != '\0' && *end == '\0')
        worksheet_write_number(sheet, row, column, value, format);
    else
        worksheet_write_string(sheet, row, column, text, format);
}

bool WriteDirectly(const std::string& budget, const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((budget + "/tables.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM PayHistory WHERE ID = ?", -1, &count, nullptr);
    sqlite3_bind_int(count, 1, kPay);
    sqlite3_step(count);
    // Counted first so the loop can give the last row its bottom-edged formats while streaming.
    const int rows = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT DateEvent, TypeEvent, IDCharge, Counter, Charge, ForPayment, "
                       "Payment, CurBalance, Descript FROM PayHistory WHERE ID = ? "
                       "ORDER BY ID, DateEvent, PrtyCharge, NManOper, N",
                       -1, &select, nullptr);
    sqlite3_bind_int(select, 1, kPay);

    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter flushes each row once a later row is written, so cells
    // must go row by row in ascending order, as the loop below does.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    // Widths of column N followed by the eight titled columns.
    constexpr std::array<double, 9> kWidths = {5, 14, 21, 15, 15, 15, 15, 15, 40};
    for (lxw_col_t column = 0; column < kWidths.size(); ++column)
        worksheet_set_column(sheet, column, column, kWidths[column], nullptr);
    // Each call adds a new format to the workbook.
    const auto heading = [&](const char* font, double size, bool bold) {
        lxw_format* format = Bordered(book, false);
        format_set_font_name(format, font);
        format_set_font_size(format, size);
        if (bold) format_set_bold(format);
        format_set_num_format(format, "@");
        return format;
    };
    const TPaySheet words = Sheet();
    // Heading texts go in rows 0, 1 and 3; row 2 stays empty.
    worksheet_write_string(sheet, 0, 0, words.Name.c_str(), heading("Arial", 10, true));
    worksheet_write_string(sheet, 1, 0, words.Descript.c_str(), heading("Arial", 8, false));
    worksheet_write_string(sheet, 3, 0, words.History.c_str(), heading("Tahoma", 8, true));
    for (lxw_col_t column = 0; column < kWidths.size(); ++column) {
        lxw_format* header = workbook_add_format(book);
        format_set_bold(header);
        format_set_align(header, LXW_ALIGN_CENTER);
        // The header row's outer edges are medium and its inner edges thin; e.g. column 0 gets a
        // medium left edge, column 8 a medium right one.
        format_set_left(header, column == 0 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
        format_set_right(header,
                         column == kWidths.size() - 1 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN);
        format_set_top(header, LXW_BORDER_MEDIUM);
        format_set_bottom(header, LXW_BORDER_MEDIUM);
        worksheet_write_string(sheet, kSheetHeaderRow - 1, column,
                               column == 0 ? "N" : words.Titles[column - 1].c_str(), header);
    }

    const RowFormats inner = MakeRowFormats(book, false), last = MakeRowFormats(book, true);
    const TPayWords eventWords = Words();
    // Data rows begin directly below the header row written at kSheetHeaderRow - 1.
    lxw_row_t row = kSheetHeaderRow;
    for (int n = 1; sqlite3_step(select) == SQLITE_ROW; ++n, ++row) {
        // With 100,000 rows, row n = 100,000 takes the bottom-edged formats and every earlier row
        // the inner ones.
        const RowFormats& formats = n == rows ? last : inner;
        const auto text = [&](int column) {
            return reinterpret_cast<const char*>(sqlite3_column_text(select, column));
        };
        // Kept as a string because it serves both as the word lookup's input and as the key of its
        // fill format.
        const std::string kind = text(1);
        const char* balance = text(7);
        worksheet_write_number(sheet, row, 0, n, formats.plain);
        // The date is read as a whole number and shown through XlsxDateFormat, so any fraction of
        // a day is dropped.
        worksheet_write_number(sheet, row, 1, sqlite3_column_int(select, 0), formats.date);
        worksheet_write_string(sheet, row, 2,
                               EventWord(kind, sqlite3_column_int(select, 2), eventWords).c_str(),
                               formats.words.at(kind));
        for (int column = 3; column <= 6; ++column)
            WriteAmount(sheet, row, static_cast<lxw_col_t>(column), text(column), formats.plain);
        // A balance counts as negative when a minus sign appears anywhere in its text.
        WriteAmount(sheet, row, 7, balance,
                    std::string(balance).find('-') != std::string::npos ? formats.negative
                                                                        : formats.positive);
        worksheet_write_string(sheet, row, 8, text(8), formats.text);
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    // The file is only complete once the workbook is closed, so its result decides success.
    return workbook_close(book) == LXW_NO_ERROR;
}

void BM_DirectXlsxWriter(benchmark::State& state) {
    MeasureWriter(state, WriteDirectly);
}

// One iteration per size, timed by real time because the writing runs in a child while this
// process only waits.
BENCHMARK(BM_ExportPay)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_DirectXlsxWriter)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
