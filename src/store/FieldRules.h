// The rule of every field of a budget's tables: what a value of the field may be. The dialogs'
// fields, the journal kinds that store a text or a value, the spreadsheet writers and the
// archive's value check all read these rules, so that no dialog stores what the import refuses.
//
// A field gets its rule once, in the table of FieldRules.cpp, by its table and name:
//
//     {fld::Descript, Line(kEventTextLength)},   // PayHistory: an event's description
//
// and every reader asks for it by the same names: a dialog's field with
// ApplyFieldRule(*EditDescript, FieldRule(tbl::PayHistory, fld::Descript))
// (store/FieldRules_widgets.h), a journal kind with RefuseUnfitText, the import through
// TableFieldRules. Where the program's own stored data and a dialog's limit once differed, the
// rule is the wider one, so that nothing a user's budget already holds is refused.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dates.h"
#include "platform/XlsxSheet.h"

// What kind of value a field holds.
enum class TRuleKind {
    // A text of one line of at most Length characters: valid UTF-8 without control characters
    // (U+0000 to U+001F, U+007F to U+009F) and without the line and paragraph separators U+2028
    // and U+2029.
    Line,
    // A text of lines: the same, but tab, line feed and carriage return are allowed.
    Lines,
    // "" or a decimal text of at most Length characters: an optional "-", digits and at most one
    // separator ("," or "."), as a value field has taken it ("-" and "," alone included, which
    // read as 0); blanks may stand around it (a value field once kept those pasted with a
    // reading), never inside it, and blanks alone are no decimal.
    Decimal,
    // A whole day the program can compute with, from FirstProgramDay to LastProgramDay.
    Day,
    // An integer from Min to Max.
    Whole,
    // One of the integers Numbers.
    WholeOf,
    // One of the texts Texts.
    OneOf,
    // A text that Form accepts (a schedule's months and weekdays, a pay's view flags).
    Form,
    // The name of a file without a folder part: a Line text of at most Length characters, not
    // "", "." or "..", without "/".
    FileName,
};

struct TFieldRule {
    TRuleKind Kind = TRuleKind::Line;
    std::int64_t Length = 0;  // characters (code points) of a text
    std::int64_t Min = 0, Max = 0;
    std::vector<std::int64_t> Numbers = {};
    std::vector<std::string_view> Texts = {};
    bool (*Form)(std::string_view) = nullptr;
};

// ---- The lengths that the program's writers and other units name

// An object's name and description (the create-object and rename dialogs).
inline constexpr int kObjectNameLength = 70, kObjectDescriptLength = 100;
// A budget's description (the rename dialog) and folder (the create-budget dialog).
inline constexpr int kBudgetDescriptLength = 250, kBudgetPathLength = 250;
// A picture's description, a manual event's description, an auto charge's name and description
// (which its automatic charges carry as their description) and a number item's description.
inline constexpr int kShortTextLength = 99;
// A picture's file name.
inline constexpr int kPictureNameLength = 100;
// A report template's name and description, as the template creation dialog takes them.
inline constexpr int kTemplateNameLength = 100, kTemplateDescriptLength = 150;
// A text of a line edit or grid cell without a limit of its own (Qt's limit of a line edit):
// table cells, an algorithm's name, description, data names, parameters and variable
// descriptions.
inline constexpr int kLineLength = 32767;
// An amount, reading or constant typed into a value field.
inline constexpr int kTypedValueLength = 50;
// A piece of an algorithm's text, and the most pieces of one algorithm, far beyond any text
// written in the algorithm editor.
inline constexpr int kTextPieceLength = 100;
inline constexpr std::int64_t kMaxTextPieces = 1000;
// IDs and every reference to one: the program counts them in 32-bit integers.
inline constexpr std::int64_t kMaxId = 2147483647;
// The number of a manual event within its pay's day: the program numbers a day's manual events
// from 1 on, and no budget holds this many on one day. Bounded so that nothing computed from it
// (the next number, the calendar's priority) passes the integers the program counts in.
inline constexpr int kMaxManOper = 999'999;
// The deepest an object may lie below its budget's root (an object right under the root lies at
// depth 1): far beyond any household's folders, and well above a branch of a thousand levels
// imported under a folder, so that no tree the program's dialogs, imports and recoveries take
// is deeper than what its windows and walks are tried with.
inline constexpr int kMaxTreeDepth = 2000;

// The days the program computes with: a calendar is rebuilt up to five days after the last
// event, and dates are stepped by months and years, so the last year the date functions know
// is left out. 1 January 0001 and 31 December 9998.
TDateTime FirstProgramDay();
TDateTime LastProgramDay();

// ---- The table

struct TFieldRuleRow {
    const char* Field;
    TFieldRule Rule;
};

// The fields of the table (a budget table, or the users-data table Budgets) that hold what a
// user types or the program writes, with their rules, in the order of the table's columns; the
// record counter and the journal's own tables have none. Empty for a table without rules.
const std::vector<TFieldRuleRow>& TableFieldRules(std::string_view table);
// The rule of the field; throws std::logic_error for a field without one (a fault of the
// program).
const TFieldRule& FieldRule(std::string_view table, std::string_view field);
// The rule of the dialogs' value field: an amount, reading or constant as typed
// (Decimal, kTypedValueLength). The stored columns that take it may hold longer computed values.
const TFieldRule& ValueFieldRule();
// The rule of a one-line input of the dialogs that is no field of a table (an archive's path,
// the backup folder, a count of the settings, the confirmation word "YES"): one line, as long
// as a line edit takes (Line, kLineLength), so that what a paste brings with a text is dropped
// by the one rule of the table's fields, and a file is named exactly as its field shows.
const TFieldRule& InputLineRule();
// The rule of a one-line input that is no field of a table but has a length of its own (a report
// template's name and description, which the template's header holds): Line of that length.
const TFieldRule& InputLineRule(int length);

// ---- The checks

// The number of characters (code points) of a UTF-8 text.
std::size_t CharacterCount(std::string_view text);
// Whether a text fits a rule of a text kind (Line, Lines, Decimal, OneOf, Form, FileName; a
// FileName's file is not looked for). False for the other kinds.
bool TextFits(const TFieldRule& rule, std::string_view text);
// Whether an integer fits a Whole or WholeOf rule.
bool WholeFits(const TFieldRule& rule, std::int64_t value);
// Whether a day is a whole day the program can compute with.
bool DayFits(double day);
// A number as a value field takes it: an optional "-", digits and at most one separator, with at
// least one digit ("12", "-0,5", "12," and ",5" are numbers; "", "-" and "," are none).
bool IsTypedNumber(std::string_view text);

// A change that carries a value its field may not hold: the journal's kinds throw it from their
// steps, before they write anything, and the journal takes such a change out (it can never be
// applied). The text names the table and the field.
class EUnfitValue : public std::exception {
public:
    EUnfitValue(std::string_view table, std::string_view field);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Throws EUnfitValue when the text, the integer or the day does not fit the rule of the field.
void RefuseUnfitText(std::string_view table, std::string_view field, std::string_view text);
void RefuseUnfitWhole(std::string_view table, std::string_view field, std::int64_t value);
void RefuseUnfitDay(std::string_view table, std::string_view field, double day);

// ---- The spreadsheet writers' choice of cell

// Writes a value of the field into the sheet's cell by the field's rule: a Decimal field's value
// (an amount, a reading, a constant) as TXlsxSheet::WriteValue takes it, a number cell when it
// is one; any other as a text cell (the format "@"), so that a description such as "01.12" or
// "1.500" stays the text it is.
void WriteFieldCell(TXlsxSheet& sheet, int row, int column, const TFieldRule& rule,
                    const std::string& value, TXlsxCellFormat format);
