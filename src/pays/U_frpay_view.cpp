// What the pay frame shows and writes without a window: the history's view and its captions,
// the totals and chart points of the rows shown, the delete and direction transactions, and the
// workbook of the spreadsheet export.
#include "pays/U_frpay_view.h"

#include <algorithm>

#include "algorithms/Uq519algorithm01.h"
#include "pays/Upaytables.h"
#include "pays/Uscheduler.h"
#include "platform/XlsxSheet.h"
#include "schema/SchemaNames.h"
#include "shell/ShellServices.h"
#include "store/FieldRules.h"
#include "store/TransBlockRows.h"
#include "store/TransKindPay.h"
#include "store/Utransactions.h"

TFilter PayHistoryFilter(int payId) {
    return Where(fld::ID) == payId;
}

// The pay restriction comes first and the later conditions are joined to it with "and", so no
// choice of dates or kinds can show another pay's rows.
TFilter PayHistoryFilter(int payId, const PayFilterInfo& filter) {
    TFilter view = PayHistoryFilter(payId);
    // Both bounds are inclusive: a row dated exactly DateFrom or DateTo stays in the view.
    if (filter.UseDateFrom) view = view && Where(fld::DateEvent) >= filter.DateFrom;
    if (filter.UseDateTo) view = view && Where(fld::DateEvent) <= filter.DateTo;
    std::vector<TFilter> kinds;
    if (filter.ShowCounters) kinds.push_back(Where(fld::TypeEvent) == kEventCounter);
    // A charge counts as manual only with IDCharge 0; here any other IDCharge counts as automatic.
    if (filter.ShowManualCharges)
        kinds.push_back(Where(fld::TypeEvent) == kEventCharge && Where(fld::IDCharge) == 0);
    if (filter.ShowAutoCharges)
        kinds.push_back(Where(fld::TypeEvent) == kEventCharge && Where(fld::IDCharge) != 0);
    if (filter.ShowPayments) kinds.push_back(Where(fld::TypeEvent) == kEventPayment);
    // The chosen kinds are alternatives joined by "or", and that whole group is joined by "and" to
    // the pay and the dates.
    return view && TFilter::AnyOf(std::move(kinds));
}

std::string PayPeriodText(const PayFilterInfo& filter, const TPayWords& words) {
    std::string text;
    if (filter.UseDateFrom) text += words.WordFrom + " " + DateToStr(filter.DateFrom);
    // The blank is written only between two bounds, so a single bound leaves no stray blank, e.g.
    // "WordFrom D1 WordTo D2" or just "WordTo D2".
    if (filter.UseDateFrom && filter.UseDateTo) text += " ";
    if (filter.UseDateTo) text += words.WordTo + " " + DateToStr(filter.DateTo);
    return text;
}

std::string PayKindsText(const PayFilterInfo& filter, const TPayWords& words) {
    // With none of the four shown, the loop below adds nothing, so that case also gives an empty
    // text.
    if (filter.ShowCounters && filter.ShowAutoCharges && filter.ShowManualCharges &&
        filter.ShowPayments)
        return {};
    std::string text;
    // This order (automatic before manual) is the caption's order, not the order in which
    // PayHistoryFilter joins the kinds.
    const std::pair<bool, const std::string*> kinds[] = {
        {filter.ShowCounters, &words.StrCounter},
        {filter.ShowAutoCharges, &words.StrAutoCharge},
        {filter.ShowManualCharges, &words.StrManualCharge},
        {filter.ShowPayments, &words.StrPayment}};
    for (const auto& [on, name] : kinds) {
        if (!on) continue;
        if (!text.empty()) text += ", ";
        text += *name;
    }
    return text;
}

std::string PayHistoryCaption(const TPayWords& words, const std::string& kinds,
                              const std::string& period) {
    std::string caption = words.HistCaption;
    // Example: kinds "A, B" and period "P" give HistCaption + " (A, B  P):"; with neither, just
    // HistCaption + ":".
    if (!kinds.empty() || !period.empty())
        caption += " (" + kinds + (!kinds.empty() && !period.empty() ? "  " : "") + period + ")";
    return caption + ":";
}

std::string PayChartCaption(const TPayWords& words, const std::string& period) {
    // Only the caption without a period ends in a colon.
    return period.empty() ? words.StrChart + ":" : words.StrChartOfPeriod + " " + period;
}

std::string EventWord(std::string_view typeEvent, int idCharge, const TPayWords& words) {
    if (typeEvent == kEventCounter) return words.EventCounter;
    if (typeEvent == kEventCharge)
        return idCharge == 0 ? words.EventChargeManual : words.EventChargeAuto;
    if (typeEvent == kEventPayment) return words.EventPayment;
    return {};
}

TPayTotals ComputePayTotals(int payId, const TFilter& view) {
    ResetGlobalErrors();
    // The error context is cleared and then names this pay, so any error TAmountReader adds during
    // this pass names the pay and is this pass's own.
    ErrWatch().NameObject =
        ShellServices().Index().GetObjectName(payId, ShellServices().BudgetPath());
    TPayTotals totals;
    // The reader starts at day 0; SetDate below moves it to each row's day before any amount is
    // read, so an error names that row's day.
    TAmountReader amounts(payId, 0);
    TBudgetTable history(tbl::PayHistory, false, view);
    TField& type = history.FieldByName(fld::TypeEvent);
    TField& date = history.FieldByName(fld::DateEvent);
    TField& charge = history.FieldByName(fld::Charge);
    TField& payment = history.FieldByName(fld::Payment);
    TField& balance = history.FieldByName(fld::CurBalance);
    for (; !history.Eof(); history.Next()) {
        // Counted before the kind check, so counter readings add to ShownRowCount but give no
        // point and no total.
        ++totals.ShownRowCount;
        const std::string kind = type.AsString();
        const bool isCharge = kind == kEventCharge;
        if (!isCharge && kind != kEventPayment) continue;
        TPayChartPoint& point = totals.Points.emplace_back();
        point.Date = date.AsDateTime();
        point.Value2 = balance.AsString();
        point.Charge = isCharge;
        amounts.SetDate(point.Date);
        if (isCharge) {
            // An unreadable amount reads as 0, so it changes no total but still sets Failed.
            // Example: a charge of 10 and a payment of 25 give Charged 10, Paid 25, Balance 15.
            const large_fix c = amounts.Read(charge.AsString());
            totals.Charged += c;
            totals.Balance -= c;
            point.Value = (c * large_fix(-1)).ToString();
        } else {
            // The bar keeps the payment's stored text, even when it is no number; only the totals
            // use the read value.
            point.Value = payment.AsString();
            const large_fix p = amounts.Read(point.Value);
            totals.Paid += p;
            totals.Balance += p;
        }
    }
    // stable_sort keeps the history order of points that share a date.
    std::stable_sort(
        totals.Points.begin(), totals.Points.end(),
        [](const TPayChartPoint& a, const TPayChartPoint& b) { return a.Date < b.Date; });
    totals.Malformed = amounts.Failed();
    return totals;
}

int WriteDeleteEventTransaction(const THistoryEventBlock& event, int idObject,
                                const std::string& name) {
    TPayEventParts parts;
    // Counter readings are deleted whatever their IDCharge; automatic charges and unknown kinds
    // return 0 before anything is written.
    if (event.TypeEvent == kEventCounter) {
        parts.Code = kPayDeleteCounter;
        parts.Value = event.Counter;
    } else if (event.TypeEvent == kEventCharge && event.IDCharge == 0) {
        parts.Code = kPayDeleteManualCharge;
        parts.Value = event.Charge;
    } else if (event.TypeEvent == kEventPayment) {
        parts.Code = kPayDeletePayment;
        parts.Value = event.Payment;
    } else {
        return 0;
    }
    // The transaction carries the event's NManOper, description and date along with its code and
    // stored value.
    parts.NManOper = event.NManOper;
    parts.Descript = event.Descript;
    parts.Date = event.DateEvent;
    TTransWriter writer(kActChange, idObject, otPay, name);
    WriteParts(writer, parts);
    return writer.Apply();
}

int WriteDirectionTransaction(int idObject, const std::string& name, char newDirection,
                              char oldDirection) {
    TPayDirectionParts parts;
    // The new letter goes first, then the old one.
    parts.Directions = {newDirection, oldDirection};
    TTransWriter writer(kActChange, idObject, otPay, name);
    WriteParts(writer, parts);
    return writer.Apply();
}

std::optional<std::string> WritePayWorkbook(const std::string& path, const TPaySheet& sheet, const TPayWords& words,
                      const TFilter& view) {
    constexpr int kColumns = 9;
    // kWidths[column - 1] is the width of the 1-based column.
    constexpr double kWidths[kColumns] = {5, 14, 21, 15, 15, 15, 15, 15, 40};
    TXlsxSheet book(path);
    for (int column = 1; column <= kColumns; ++column)
        book.SetColumnWidth(column, kWidths[column - 1]);
    WriteSheetHeading(book, sheet.Name, sheet.Descript, sheet.History,
                      {sheet.Titles.begin(), sheet.Titles.end()});

    TBudgetTable history(tbl::PayHistory, false, view);
    // The record count marks the last row for its bottom border: with 3 records, the rows are
    // header+1 to header+3 and only header+3 gets the medium edge.
    const int count = history.RecordCount();
    // row is raised before each write, so the first event lands just below the header row, and row
    // - kSheetHeaderRow numbers the events 1, 2, 3 and so on.
    int row = kSheetHeaderRow;
    for (; !history.Eof(); history.Next()) {
        ++row;
        const THistoryEventBlock event = HistoryEventBlockOf(history);
        const std::string& balance = event.CurBalance;
        TXlsxCellFormat plain;
        if (row == kSheetHeaderRow + count) plain.Bottom = TXlsxBorder::Medium;
        // Each format is copied from plain, so the last row's bottom border reaches every cell of
        // that row.
        TXlsxCellFormat date = plain;
        date.NumberFormat = XlsxDateFormat();
        TXlsxCellFormat word = plain;
        word.Text = true;
        // Any other kind gets -1 in place of a fill colour.
        word.Fill = event.TypeEvent == kEventCounter   ? kSheetCounterFill
                    : event.TypeEvent == kEventCharge  ? kSheetChargeFill
                    : event.TypeEvent == kEventPayment ? kSheetPaymentFill
                                                       : -1;
        TXlsxCellFormat coloured = plain;
        // A '-' anywhere in the stored balance turns it red; an empty balance is green.
        coloured.FontColor =
            balance.find('-') != std::string::npos ? kSheetNegative : kSheetPositive;
        book.WriteNumber(row, 1, row - kSheetHeaderRow, plain);
        book.WriteDate(row, 2, event.DateEvent, date);
        book.WriteText(row, 3, EventWord(event.TypeEvent, event.IDCharge, words), word);
        // Each field cell is written under the PayHistory rule of its field, with the stored text
        // as it is.
        const auto cell = [&](int column, const char* field, const std::string& value,
                              const TXlsxCellFormat& format) {
            WriteFieldCell(book, row, column, FieldRule(tbl::PayHistory, field), value, format);
        };
        cell(4, fld::Counter, event.Counter, plain);
        cell(5, fld::Charge, event.Charge, plain);
        cell(6, fld::ForPayment, event.ForPayment, plain);
        cell(7, fld::Payment, event.Payment, plain);
        cell(8, fld::CurBalance, balance, coloured);
        cell(9, fld::Descript, event.Descript, plain);
    }
    // Close gives the name the workbook was written under, or nothing.
    return book.Close();
}
