// The rule of every field of a budget's tables: what a value of the field may be.
#include "store/FieldRules.h"

#include <QUtf8StringView>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "algorithms/Uq519algorithm01.h"
#include "algorithms/Uq519arithmeticslf.h"
#include "schema/SchemaNames.h"
#include "shell/ObjectIndex.h"

namespace {

// The largest whole number whose square is at most n.
constexpr std::int64_t WholeSquareRoot(std::int64_t n) {
    // Each step, from 2^31 down to 1, is added to root only while the square of the sum stays
    // within n, so root gathers the bits of the answer from the highest down. For n = 10: steps
    // 2^31 down to 4 all fail, 2 gives 2 (2 <= 5), and 1 gives 3 (3 <= 10/3 = 3), so 3. For n of 0
    // or less no step passes and 0 comes back.
    std::int64_t root = 0;
    // The square root of any positive std::int64_t is below 2^32, so bits 31 down to 0 are enough
    // to build it.
    for (std::int64_t step = std::int64_t{1} << 31; step > 0; step >>= 1)
        if ((root + step) <= n / (root + step)) root += step;
    return root;
}
// A computed value: a run ends (1040) once the squared lengths of the values it makes pass
// kMaxRunWork, so no algorithm's result is longer than its square root; a balance is the sum of
// such values, the point and a sign added.
constexpr int kComputedValueLength = static_cast<int>(2 * WholeSquareRoot(kMaxRunWork) + 2);
// Holds only while the root of kMaxRunWork is at least 400,000; a smaller kMaxRunWork stops the
// build here.
static_assert(kComputedValueLength > 2 * 400'000);
// The largest icon number of the tree's image list (a folder's open icon).
constexpr std::int64_t kMaxIcon = 111;

// Fields that are not named keep their defaults, so each rule carries only what its kind is
// checked by.
TFieldRule Whole(std::int64_t min, std::int64_t max) {
    return {.Kind = TRuleKind::Whole, .Min = min, .Max = max};
}
TFieldRule Id() {
    return Whole(1, kMaxId);
}
TFieldRule Ref() {  // a reference to an ID, 0 for none
    return Whole(0, kMaxId);
}
// WholeFits takes a value only where it is one of these numbers.
TFieldRule WholeOf(std::vector<std::int64_t> numbers) {
    return {.Kind = TRuleKind::WholeOf, .Numbers = std::move(numbers)};
}
// The rule holds no bounds: DayFits checks against FirstProgramDay and LastProgramDay.
TFieldRule Day() {
    return {.Kind = TRuleKind::Day};
}
// Length counts bytes of the text, spaces included (DecimalFits).
TFieldRule Decimal(std::int64_t length) {
    return {.Kind = TRuleKind::Decimal, .Length = length};
}
// Line and Lines differ only in whether PlainText lets tab, line feed and carriage return through.
TFieldRule Line(std::int64_t length) {
    return {.Kind = TRuleKind::Line, .Length = length};
}
TFieldRule Lines(std::int64_t length) {
    return {.Kind = TRuleKind::Lines, .Length = length};
}
// The views are kept, not their texts: each must stay valid as long as the rule, as the literals
// in AllRules do.
TFieldRule OneOf(std::vector<std::string_view> texts) {
    return {.Kind = TRuleKind::OneOf, .Texts = std::move(texts)};
}
// TextFits calls the function with the field's text and takes its answer as the fit.
TFieldRule Form(bool (*form)(std::string_view)) {
    return {.Kind = TRuleKind::Form, .Form = form};
}
TFieldRule FileName(std::int64_t length) {
    return {.Kind = TRuleKind::FileName, .Length = length};
}

// Whether the text holds `length` characters, each one of `allowed`.
bool Made(std::string_view text, std::size_t length, std::string_view allowed) {
    // Size counts bytes; every allowed set used here is ASCII, so bytes and characters agree.
    return text.size() == length && text.find_first_not_of(allowed) == std::string_view::npos;
}
// A schedule's months as EncodeMonthesDays writes them: per month "Y" or "N" and the day as two
// digits from 01 to 31, or 32 for the month's last day.
bool MonthesDaysForm(std::string_view text) {
    // Twelve months, three characters each.
    if (text.size() != 36) return false;
    for (std::size_t month = 0; month < 36; month += 3) {
        const std::string_view group = text.substr(month, 3);
        if (!Made(group.substr(0, 1), 1, "YN") || !Made(group.substr(1), 2, "0123456789"))
            return false;
        // Both digits were checked by Made, so this is 0 to 99; "Y32" passes as the month's last
        // day, "N00" and "Y33" fail.
        const int day = (group[1] - '0') * 10 + (group[2] - '0');
        if (day < 1 || day > 32) return false;
    }
    return true;
}
// A schedule's weekdays as EncodeWeekDays writes them.
bool WeekDaysForm(std::string_view text) {
    return Made(text, 7, "YN");
}
// A pay's view settings as the main window stores them: 15 flags.
bool FilterModeForm(std::string_view text) {
    return Made(text, 15, "01");
}

using TRules = std::map<std::string, std::vector<TFieldRuleRow>, std::less<>>;

// Built on the first call and kept; std::less<> lets TableFieldRules find a table by a string_view
// without making a std::string.
const TRules& AllRules() {
    static const TRules rules = {
        {tbl::Objects,
         {{fld::ID, Id()},
          {fld::IDParent, Ref()},
          {fld::Type, WholeOf({otFolder, otTable, otImages, otFiles, otNumber, otPay})},
          {fld::Image, Whole(0, kMaxIcon)},
          {fld::Expanded, OneOf({"Y", "N"})},
          {fld::Name, Line(kObjectNameLength)},
          {fld::Descript, Line(kObjectDescriptLength)}}},
        {tbl::Tables,
         {{fld::ID, Id()},
          {fld::NRow, Whole(1, kMaxId)},
          {fld::NameRow, Line(kLineLength)},
          {fld::ValueRow, Line(kLineLength)}}},
        {tbl::Images,
         {{fld::ID, Id()},
          {fld::Number, Whole(1, kMaxId)},
          {fld::FileName, FileName(kPictureNameLength)},
          {fld::Descript, Line(kShortTextLength)},
          {fld::Current, OneOf({"", "c"})}}},
        {tbl::Numbers,
         {{fld::ID, Id()},
          {fld::DateBegin, Day()},
          {fld::ItemType, OneOf({"C", "A"})},
          {fld::ConstValue, Decimal(kComputedValueLength)},
          {fld::IDAlg, Ref()},
          {fld::Descript, Line(kShortTextLength)}}},
        {tbl::Algorithms,
         {{fld::ID, Id()},
          {fld::Valid, WholeOf({0, 1})},
          {fld::IDParent, Ref()},
          {fld::Name, Line(kLineLength)},
          {fld::Descript, Line(kLineLength)},
          {fld::VarOfResult, Whole(1, 100)}}},
        {tbl::AlgExtData,
         {{fld::IDAlg, Id()},
          {fld::Name, Line(kLineLength)},
          {fld::Ni, Whole(0, 100)},
          {fld::IDObject, Whole(-1, kMaxId)},  // -1: no source chosen yet
          {fld::TypeObject, WholeOf({0, otNumber, otPay, otCalendar})},
          {fld::ParentObject, Ref()},
          {fld::SubSource, Whole(0, 26)},
          {fld::Param1, Line(kLineLength)},
          {fld::Param2, Line(kLineLength)},
          {fld::Param3, Line(kLineLength)}}},
        {tbl::AlgVarDescr,
         {{fld::IDAlg, Id()}, {fld::NVar, Whole(0, 100)}, {fld::Descript, Line(kLineLength)}}},
        {tbl::AlgText,
         {{fld::IDAlg, Id()},
          {fld::NPart, Whole(1, kMaxTextPieces)},
          {fld::PartText, Lines(kTextPieceLength)}}},
        {tbl::Pays,
         {{fld::ID, Id()},
          {fld::Direction, OneOf({"O", "I", "N"})},
          {fld::FilterMode, Form(FilterModeForm)},
          {fld::FilterDateFrom, Day()},
          {fld::FilterDateTo, Day()}}},
        {tbl::PayHistory,
         {{fld::ID, Id()},
          {fld::DateEvent, Day()},
          {fld::TypeEvent, OneOf({"CN", "CH", "PY"})},
          {fld::Counter, Decimal(kTypedValueLength)},
          {fld::IDCharge, Ref()},
          {fld::PrtyCharge, Whole(0, 10)},
          {fld::NManOper, Whole(0, kMaxManOper)},
          {fld::Charge, Decimal(kComputedValueLength)},
          {fld::ForPayment, Decimal(kComputedValueLength)},
          {fld::Payment, Decimal(kTypedValueLength)},
          {fld::CurBalance, Decimal(kComputedValueLength)},
          {fld::Descript, Line(kShortTextLength)}}},
        {tbl::PayAutoCharges,
         {{fld::ID, Id()},
          {fld::Name, Line(kShortTextLength)},
          {fld::Descript, Line(kShortTextLength)},
          {fld::DateBegin, Day()},
          {fld::RestrictTime, OneOf({"L", "U"})},
          {fld::DateEnd, Day()},
          {fld::Activity, OneOf({"A", "P"})},
          {fld::ItemType, OneOf({"C", "A"})},
          {fld::ConstValue, Decimal(kTypedValueLength)},
          {fld::IDAlg, Ref()},
          {fld::IDSchedule, Ref()}}},
        {tbl::Schedules,
         {{fld::ID, Id()},
          {fld::Periodicity, OneOf({"U", "M", "W"})},
          {fld::UnitaryDate, Day()},
          {fld::MonthesDays, Form(MonthesDaysForm)},
          {fld::WeekDays, Form(WeekDaysForm)},
          {fld::Priority, Whole(1, 10)}}},
        {tbl::Budgets,
         {{fld::Name, Line(kObjectNameLength)},
          {fld::Descript, Line(kBudgetDescriptLength)},
          {fld::Path, Line(kBudgetPathLength)}}},
    };
    return rules;
}

// A text of valid UTF-8 of at most `length` characters without control characters, line and
// paragraph separators (with `lines`, tab, line feed and carriage return allowed).
bool PlainText(std::string_view text, std::int64_t length, bool lines) {
    // Counts every byte that is not a UTF-8 continuation byte, so "é" (C3 A9) is one character.
    std::int64_t characters = 0;
    // While every byte is ASCII the text is valid UTF-8 as it stands, and the check at the end is
    // skipped.
    bool ascii = true;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // C0 controls and DEL.
        if (byte < 0x20 || byte == 0x7f) {
            if (!lines || (byte != '\t' && byte != '\n' && byte != '\r')) return false;
        } else if (byte >= 0x80) {
            ascii = false;
            // A byte past the end reads as 0, so a sequence cut short at the end matches nothing
            // here and is left to isValidUtf8.
            const auto next = [&](std::size_t k) {
                return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0;
            };
            // U+0080 to U+009F (C2 80 to C2 9F), U+2028 and U+2029 (E2 80 A8 and A9).
            if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) return false;
            if (byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9))
                return false;
        }
        // Returns as soon as the count passes length, without reading the rest.
        if ((byte & 0xC0) != 0x80 && ++characters > length) return false;
    }
    return ascii || QUtf8StringView(text).isValidUtf8();
}

bool DecimalFits(std::string_view text, std::int64_t length) {
    // An empty text fits every decimal field.
    if (text.empty()) return true;
    if (static_cast<std::int64_t>(text.size()) > length) return false;
    const std::size_t first = text.find_first_not_of(' ');
    // A text of spaces alone is refused.
    if (first == std::string_view::npos) return false;
    // The text without its leading and trailing spaces must pass IsNumberText: "  12.5 " is judged
    // as "12.5".
    return IsNumberText(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

bool FileNameFits(std::string_view name, std::int64_t length) {
    // Refuses names that are empty, that name the folder itself or its parent, or that hold a
    // slash, as well as any with a control character, so a name stands for one entry of a folder.
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && PlainText(name, length, false);
}

}  // namespace

TDateTime FirstProgramDay() {
    // Made once, on the first call.
    static const TDateTime day = EncodeDate(1, 1, 1);
    return day;
}

TDateTime LastProgramDay() {
    static const TDateTime day = EncodeDate(9998, 12, 31);
    return day;
}

const std::vector<TFieldRuleRow>& TableFieldRules(std::string_view table) {
    // A table with no rules gets this empty list, which outlives every call, so the reference
    // returned stays valid.
    static const std::vector<TFieldRuleRow> none;
    const TRules& rules = AllRules();
    const auto found = rules.find(table);
    return found == rules.end() ? none : found->second;
}

const TFieldRule& FieldRule(std::string_view table, std::string_view field) {
    // Searched in order of the table's list; a field named twice gives its first rule.
    for (const TFieldRuleRow& row : TableFieldRules(table))
        if (row.Field == field) return row.Rule;
    // A field with no rule is a mistake of the calling code, not of the value.
    throw std::logic_error("No rule for the field " + std::string(table) + "." +
                           std::string(field));
}

const TFieldRule& ValueFieldRule() {
    static const TFieldRule rule = Decimal(kTypedValueLength);
    return rule;
}

const TFieldRule& InputLineRule() {
    static const TFieldRule rule = Line(kLineLength);
    return rule;
}

const TFieldRule& InputLineRule(int length) {
    // One rule per length, never moved: a field reads its rule for as long as it lives.
    static std::map<int, TFieldRule> rules;
    // try_emplace builds a rule only for a length not seen yet and otherwise returns the one
    // already there.
    return rules.try_emplace(length, Line(length)).first->second;
}

std::size_t CharacterCount(std::string_view text) {
    // Counts the bytes that are not 10xxxxxx continuation bytes; "aé", three bytes, counts 2. The
    // text's validity is not checked.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool TextFits(const TFieldRule& rule, std::string_view text) {
    switch (rule.Kind) {
        case TRuleKind::Line:
        case TRuleKind::Lines:
            return PlainText(text, rule.Length, rule.Kind == TRuleKind::Lines);
        case TRuleKind::Decimal:
            return DecimalFits(text, rule.Length);
        case TRuleKind::OneOf:
            // Only an exact match fits: "c" fits {"", "c"}, "C" does not.
            return std::ranges::find(rule.Texts, text) != rule.Texts.end();
        case TRuleKind::Form:
            return rule.Form(text);
        case TRuleKind::FileName:
            return FileNameFits(text, rule.Length);
        // Whole, WholeOf and Day rules never fit a text.
        default:
            return false;
    }
}

bool WholeFits(const TFieldRule& rule, std::int64_t value) {
    // Any rule other than Whole or WholeOf refuses every whole number.
    if (rule.Kind == TRuleKind::Whole) return value >= rule.Min && value <= rule.Max;
    return rule.Kind == TRuleKind::WholeOf &&
           std::ranges::find(rule.Numbers, value) != rule.Numbers.end();
}

bool DayFits(double day) {
    // Refuses NaN and infinities, any fraction of a day, and days outside FirstProgramDay to
    // LastProgramDay.
    return std::isfinite(day) && day == std::floor(day) && day >= FirstProgramDay() &&
           day <= LastProgramDay();
}

bool IsTypedNumber(std::string_view text) {
    // A text with no digit is refused whatever IsNumberText says of it.
    return IsNumberText(text) && text.find_first_of("0123456789") != std::string_view::npos;
}

EUnfitValue::EUnfitValue(std::string_view table, std::string_view field)
    : text_("The change was not made: it carries a value that the field " + std::string(field) +
            " of " + std::string(table) + " cannot hold.") {}

void RefuseUnfitText(std::string_view table, std::string_view field, std::string_view text) {
    // FieldRule throws std::logic_error before any value is judged when the field has no rule.
    if (!TextFits(FieldRule(table, field), text)) throw EUnfitValue(table, field);
}

void RefuseUnfitWhole(std::string_view table, std::string_view field, std::int64_t value) {
    if (!WholeFits(FieldRule(table, field), value)) throw EUnfitValue(table, field);
}

void RefuseUnfitDay(std::string_view table, std::string_view field, double day) {
    // A field whose rule is not Day refuses every day, fitting or not.
    if (FieldRule(table, field).Kind != TRuleKind::Day || !DayFits(day))
        throw EUnfitValue(table, field);
}

void WriteFieldCell(TXlsxSheet& sheet, int row, int column, const TFieldRule& rule,
                    const std::string& value, TXlsxCellFormat format) {
    // A decimal goes in through WriteValue; every other kind is written as text.
    if (rule.Kind == TRuleKind::Decimal) {
        sheet.WriteValue(row, column, value, format);
        return;
    }
    // format is the caller's copy, so marking it as text changes nothing outside this call.
    format.Text = true;
    sheet.WriteText(row, column, value, format);
}
