// A number's chronology without a window: its items, their loading with the evaluation of
// algorithm items, the item in force on a day, and the journal transaction of a change.
#include "numbers/U_frnumber_chronology.h"

#include <algorithm>
#include <cmath>

#include "algorithms/Ugetdata.h"
#include "decimal/Large_fix.h"
#include "platform/XlsxSheet.h"
#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"
#include "store/FieldRules.h"
#include "store/TransBlockRows.h"
#include "store/U_dm.h"
#include "store/Utransactions.h"

namespace {

// Counted in characters, not bytes: CutChars counts UTF-8 character starts, so a 50-character
// description in NumberChangeParts may take more than 50 bytes.
constexpr size_t kItemTextLength = 50;        // a new item's value and description
constexpr size_t kAlgorithmTextLength = 100;  // a new item's algorithm name and description

}  // namespace

// A stable sort, so two items with the same DateBegin keep their list order. ItemInForce and
// NumberChangeParts both walk the list in order.
void SortChronology(TChronologyNumber& items) {
    std::stable_sort(
        items.begin(), items.end(),
        [](const NumberItemInfo& a, const NumberItemInfo& b) { return a.DateBegin < b.DateBegin; });
}

// The error state is global. It is reset first so that only this calculation's errors are
// reported, and the object name is set before the run so those errors carry it.
void EvaluateAlgorithmItem(NumberItemInfo& item, const std::string& nameObject) {
    if (!item.Algorithm01.Valid) {
        item.ConstValue = "0";
        return;
    }
    ResetGlobalErrors();
    ErrWatch().NameObject = nameObject;
    const Error01 result = CalculateAlgorithm(item.DateBegin, item.Algorithm01);
    ReportGlobalErrors();
    // Clearing Valid lets WriteNumberWorkbook show the error caption for this item instead of the
    // "0" it now holds.
    if (result.ErrCode != 0) {
        item.ConstValue = "0";
        item.Algorithm01.Valid = false;
    } else {
        item.ConstValue = result.Text;
    }
}

// Rows are appended in the order the table yields them. Each algorithm item is evaluated as soon
// as its row is read, so loading may run several calculations and report errors once per failing
// item.
TChronologyNumber LoadNumberItems(int id, const std::string& nameObject) {
    TChronologyNumber items;
    for (TBudgetTable rows(tbl::Numbers, false, Where(fld::ID) == id); !rows.Eof(); rows.Next()) {
        NumberItemInfo& item = items.emplace_back();
        item.DateBegin = rows.FieldByName(fld::DateBegin).AsDateTime();
        const std::string type = rows.FieldByName(fld::ItemType).AsString();
        // Any type text that IsAlgorithmItem does not accept is treated as a constant 'C'.
        item.ItemType = IsAlgorithmItem(type) ? 'A' : 'C';
        if (item.ItemType == 'A') {
            item.Algorithm01 = DM->LoadAlgorithm(rows.FieldByName(fld::IDAlg).AsInteger());
            EvaluateAlgorithmItem(item, nameObject);
        } else {
            item.ConstValue = rows.FieldByName(fld::ConstValue).AsString();
        }
        item.Descript = rows.FieldByName(fld::Descript).AsString();
        item.State = 'i';
    }
    return items;
}

// When large_fix throws LargeError, the text is shown unchanged, so a stored "12a" appears as
// "12a".
std::string ShownValue(const std::string& value) {
    try {
        return large_fix(value.c_str()).ToString();
    } catch (const LargeError&) {
        return value;
    }
}

// std::trunc drops the time of day, so a date of 45000.75 becomes day 45000. Dates are compared
// with it as whole days.
long DayNumber(TDateTime date) {
    return static_cast<long>(std::trunc(date));
}

// Walks the list in its order, so the result means "in force" only when the list is sorted by
// date. Example with live items on days 10, 20 and 30: day 25 gives index 1, row 2; day 5 gives
// index 0, row 1; day 35 gives the last item. An empty or all-deleted list gives nothing.
std::optional<TInForce> ItemInForce(const TChronologyNumber& items, TDateTime day) {
    const long today = DayNumber(day);
    std::optional<TInForce> found;
    int row = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        // Deleted items are skipped before row is counted, so Row numbers only the live items.
        if (!items[i].IsLive()) continue;
        ++row;
        const long itemDay = DayNumber(items[i].DateBegin);
        if (itemDay == today) return TInForce{static_cast<int>(i), row};
        // The first item after the day: the one before it holds, or this one when it is first.
        if (itemDay > today) return found ? found : TInForce{static_cast<int>(i), row};
        found = TInForce{static_cast<int>(i), row};
    }
    return found;
}

// A byte whose top two bits are not 10 starts a character. The text is cut just before the start
// numbered count+1. Example: for "aé b" with count 2, the third start is at byte 3, so the result
// is "aé". With count 0, any non-empty text gives "".
std::string CutChars(std::string_view text, size_t count) {
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const bool starts = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (starts && characters++ == count) return std::string(text.substr(0, at));
    }
    return std::string(text);
}

// The caller's list is reordered by the sort. NewItems are built from the sorted live items before
// the stored rows are read.
std::optional<TNumberChangeParts> NumberChangeParts(TChronologyNumber& items, int id,
                                                    TDateTime earliestChange) {
    TNumberChangeParts parts;
    SortChronology(items);
    for (const NumberItemInfo& item : items) {
        if (!item.IsLive()) continue;
        TNumberItemBlock& block = parts.NewItems.emplace_back();
        block.DateBegin = item.DateBegin;
        block.ItemType = std::string(1, item.ItemType);
        // A constant goes whole: cut, a stored value would change. A computed value is cut.
        block.ConstValue =
            item.ItemType == 'A' ? CutChars(item.ConstValue, kItemTextLength) : item.ConstValue;
        block.Descript = CutChars(item.Descript, kItemTextLength);
        if (item.ItemType == 'A') {
            block.Algorithm = AlgorithmBlockOf(item.Algorithm01);
            block.Algorithm.Name = CutChars(block.Algorithm.Name, kAlgorithmTextLength);
            block.Algorithm.Descript = CutChars(block.Algorithm.Descript, kAlgorithmTextLength);
        }
    }
    // The stored rows are read back from the table, whatever the list holds. One row that
    // NumberItemBlockOf cannot convert discards the whole result, NewItems included.
    for (TBudgetTable rows(tbl::Numbers, false, Where(fld::ID) == id); !rows.Eof(); rows.Next()) {
        std::optional<TNumberItemBlock> old = NumberItemBlockOf(rows);
        if (!old) return std::nullopt;
        parts.OldItems.push_back(std::move(*old));
    }
    parts.EarliestDate = earliestChange;
    return parts;
}

// The block carries only the type and value, so HasValidAmounts judges just those. The returned
// index counts deleted items too, so it indexes the full list.
std::optional<size_t> FirstMalformedConstant(const TChronologyNumber& items) {
    for (size_t i = 0; i < items.size(); ++i) {
        const NumberItemInfo& item = items[i];
        TNumberItemBlock block;
        block.ItemType = std::string(1, item.ItemType);
        block.ConstValue = item.ConstValue;
        if (item.IsLive() && !HasValidAmounts(block)) return i;
    }
    return std::nullopt;
}

// The caller's items come back sorted by date as a side effect of NumberChangeParts. When that
// gives nothing, no writer is created and the result is 0.
int JournalNumberChange(TChronologyNumber& items, int id, const std::string& nameObject,
                        TDateTime earliestChange) {
    std::optional<TNumberChangeParts> parts = NumberChangeParts(items, id, earliestChange);
    if (!parts) return 0;
    TTransWriter writer(kActChange, id, otNumber, nameObject);
    WriteParts(writer, *parts);
    return writer.Apply();
}

// Writes the column widths, then the heading, then one row per live item.
std::optional<std::string> WriteNumberWorkbook(const std::string& path, const TNumberSheet& sheet,
                         const TChronologyNumber& items) {
    constexpr int kColumns = 4;
    constexpr int kHeaderRow = kSheetHeaderRow;
    constexpr double kWidths[kColumns] = {5, 14, 19, 30};
    TXlsxSheet book(path);
    for (int column = 1; column <= kColumns; ++column)
        book.SetColumnWidth(column, kWidths[column - 1]);
    WriteSheetHeading(book, sheet.Name, sheet.Descript, sheet.History,
                      {sheet.Titles.begin(), sheet.Titles.end()});

    // The rows of the live items; the last row gets the table's medium bottom edge.
    std::vector<const NumberItemInfo*> live;
    // The live items are collected first so that the last row is known before writing. Deleted
    // items leave no gaps in the running numbers.
    for (const NumberItemInfo& item : items)
        if (item.IsLive()) live.push_back(&item);
    int row = kHeaderRow;
    for (const NumberItemInfo* item : live) {
        ++row;
        TXlsxCellFormat plain;
        // The format is fresh for each row, so only the row at kHeaderRow + live count gets the
        // medium edge. With 3 live items, that is the third row under the header.
        if (row == kHeaderRow + static_cast<int>(live.size())) plain.Bottom = TXlsxBorder::Medium;
        TXlsxCellFormat date = plain;
        date.NumberFormat = XlsxDateFormat();
        // The running number is row - kHeaderRow: 1, 2, 3 and so on.
        book.WriteNumber(row, 1, row - kHeaderRow, plain);
        book.WriteDate(row, 2, item->DateBegin, date);
        // A failed algorithm item stores "0", so the bracketed error caption replaces it here.
        const bool failed = item->ItemType == 'A' && !item->Algorithm01.Valid;
        WriteFieldCell(book, row, 3, FieldRule(tbl::Numbers, fld::ConstValue),
                       failed ? "[" + sheet.StrErrorCalc + "]" : ShownValue(item->ConstValue),
                       plain);
        WriteFieldCell(book, row, 4, FieldRule(tbl::Numbers, fld::Descript), item->Descript, plain);
    }
    // The sheet's result is passed back as this function's result.
    return book.Close();
}
