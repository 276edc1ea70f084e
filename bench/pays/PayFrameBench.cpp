// The pay frame showing a pay of 20,000 history rows of every kind in a running budget (its
// view, totals, chart and the first screen painted), against reading the same rows and columns
// with sqlite3; the blocks of rows the grid reads when it scrolls to the end and back; and the
// pay report of every shown row through the shipped one-row-marker template, against one fwrite
// of the report's bytes.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FrameBenchBudget.h"
#include "PayHistoryRows.h"
#include "pays/U_frpay.h"
#include "platform/TableGridModel.h"
#include "reports/U_reportmake.h"
#include "shell/ImageListTree.h"

namespace {

constexpr int kRows = 20000;
constexpr int kPay = 60;

class Shown : public TFrameBenchBudget {
public:
    Shown()
        : TFrameBenchBudget([](const std::string& folder) {
              WriteDirect(folder, [](sqlite3* db) { WritePayHistory(db, kPay, kRows); });
          }) {
        frame = &RegisterPayFrame(frames, window, icons_, QColor(0x50, 0x50, 0x50), logo_);
        TFrameBenchBudget::Show(*frame, 1000, 600);
    }
    const ObjectInfo& Node() const { return TFrameBenchBudget::Node(kPay); }
    const TTableGridModel& Model() const {
        return *static_cast<const TTableGridModel*>(frame->DBGridPayHistory->model());
    }

    TfrPay* frame = nullptr;

private:
    TImageListTree icons_;
    QImage logo_;
};

void BM_LoadPayOf20000RowsToTheFirstScreen(benchmark::State& state) {
    Shown shown;
    for (auto _ : state) {
        shown.frame->ShowFor(shown.Node());
        benchmark::DoNotOptimize(shown.frame->grab());
        if (shown.Model().rowCount() != kRows) state.SkipWithError("rows missing");
    }
}

// Scrolls the shown grid to its end and back to its start, one screen at each, painting it;
// the counter tells how many blocks of 64 rows the model read for that.
void BM_ScrollToTheEndAndBack(benchmark::State& state) {
    Shown shown;
    shown.frame->ShowFor(shown.Node());
    QScrollBar& bar = *shown.frame->DBGridPayHistory->verticalScrollBar();
    const int before = shown.Model().BlocksRead();
    int scrolls = 0;
    for (auto _ : state) {
        bar.setValue(bar.minimum());
        shown.frame->DBGridPayHistory->viewport()->repaint();
        bar.setValue(bar.maximum());
        shown.frame->DBGridPayHistory->viewport()->repaint();
        ++scrolls;
    }
    state.counters["blocks_per_round_trip"] =
        static_cast<double>(shown.Model().BlocksRead() - before) / scrolls;
    state.counters["rows"] = shown.Model().rowCount();
}

void BM_ReadPayRowsWithSqlite(benchmark::State& state) {
    Shown shown;
    ReadRowsWithSqlite(state, shown.Folder(),
                       "SELECT DateEvent, TypeEvent, Counter, Charge, ForPayment, Payment, "
                       "CurBalance, Descript, IDCharge, N FROM PayHistory WHERE ID = ? "
                       "ORDER BY ID, DateEvent, PrtyCharge, NManOper, N",
                       kPay, kRows, {1, 2, 3, 4, 5, 6, 7});
}

}  // namespace

// The report of the shown pay: its values read from the frame and every row written through the
// template's row file, then the markers stripped.
void BM_PayReportOf20000Rows(benchmark::State& state) {
    Shown shown;
    shown.frame->ShowFor(shown.Node());
    const std::string report = shown.Folder() + "/report.rtf";
    const std::string tlt = std::string(VEMLY_SOURCE_DATA_DIR) + "/Templates/ForPay/PayHistory.tlt";
    for (auto _ : state) {
        const std::unique_ptr<TReportData> data = shown.frame->ReportSource("Power", "Electricity");
        if (data->RowCount() != kRows) state.SkipWithError("rows missing");
        if (MakeReport(tlt, report, {}, *data, nullptr) != kReportMade)
            state.SkipWithError("no report");
    }
}

// The same report's bytes written with one fwrite.
void BM_WriteThePayReportsBytesWithOneFwrite(benchmark::State& state) {
    Shown shown;
    shown.frame->ShowFor(shown.Node());
    const std::string report = shown.Folder() + "/report.rtf";
    const std::string tlt = std::string(VEMLY_SOURCE_DATA_DIR) + "/Templates/ForPay/PayHistory.tlt";
    MakeReport(tlt, report, {}, *shown.frame->ReportSource("Power", "Electricity"), nullptr);
    std::ifstream in(report, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string copy = shown.Folder() + "/copy.rtf";
    for (auto _ : state) {
        FILE* file = std::fopen(copy.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

BENCHMARK(BM_LoadPayOf20000RowsToTheFirstScreen)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollToTheEndAndBack)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPayRowsWithSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayReportOf20000Rows)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteThePayReportsBytesWithOneFwrite)->Unit(benchmark::kMillisecond);
