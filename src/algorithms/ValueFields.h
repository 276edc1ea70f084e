// The value fields of the dialogs that take a constant or an algorithm: a field that takes a
// decimal number (the keys it lets through, what it holds, the check at OK, the calculator that
// fills it) and the button that shows an algorithm.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// The value controls of a dialog, named after their language keys: the number field with the
// calculator button `BitBtnCalc` beside it ("=", hint "Calculator") in one row, and in a dialog
// that chooses between a constant and an algorithm the caption `LabelChoiceType` (key
// "ChoiceType"), the kinds `RadioButtonTypeConst` ("TypeConst") and `RadioButtonTypeAlg`
// ("TypeAlg") and the algorithm button `BitBtnAlg` (no key: it shows the algorithm's name) at
// the end of the row. The dialog connects the buttons.
struct TValueControls {
    QLineEdit* Field = nullptr;
    QPushButton* Calc = nullptr;
    QLabel* LabelChoiceType = nullptr;
    QRadioButton* TypeConst = nullptr;
    QRadioButton* TypeAlg = nullptr;
    QPushButton* Alg = nullptr;
    QHBoxLayout* Row = nullptr;
};
enum class TValueKinds { ConstantOnly, ConstantOrAlgorithm };
// The dialog's message for a value that is no number, read when it is shown.
using TRefusalText = std::function<std::string()>;
// The field is named `fieldName` and shows "0". It holds what a number may hold, by the rule of
// the value fields (ValueFieldRule, store/FieldRules.h: at most 50 characters), read with the
// marks of the user's locale (ReadNumber, decimal/NumberReading.h):
//   - only the keys of "-,.0123456789", the locale's own digits and decimal mark (a Persian
//     keyboard's "۵" types 5), the locale's group mark (IsGroupMark: a blank in French) and the
//     keys that type nothing (backspace, arrows) reach it, and a key that would leave a text
//     that is neither a number nor on the way to one does nothing: a second decimal separator
//     ("12,5" then ","), a mark after the decimal separator, a "-" after a sign. An operator
//     ("+", "*", "/", "=", and "-" where no sign can stand: after a digit; "−", "×" and "÷"
//     of a Persian keypad alike, CalculatorOperatorChar, its "−" the sign where "-" is one)
//     opens the calculator with the field's number and that operator (CalculateIntoField), so
//     that "1000+250" typed is worked out there and never booked as 1000250; any other
//     character (a letter, a blank where the locale groups with none) is refused with a tip
//     naming it (ShowFieldTip). The sign typed at the "0" the field opens with takes its place. One separator of either kind
//     typed is the decimal one (the number pad's separator key puts the user's decimal
//     separator, whatever its layout gives); thousands grouped with the
//     locale's group mark are read when the decimal separator follows them ("1.234" then ","
//     under German gives "1234,") or the typing ends (Enter, leaving the field: "1.234.567"
//     gives "1234567", "1 234" under French "1234"), and one still being typed ("1.234.5") is
//     on the way;
//   - a pasted text (Ctrl+V, the context menu, a drop) loses the blanks, tabs and line breaks
//     around it and is read as a spreadsheet of the user's locale reads it: digits grouped with
//     the locale's group mark or a form pasted for it lose it ("13,245" where "." is the decimal
//     separator gives "13245", "1.500" under German "1500", "1 234,56" under French "1234,56");
//     one of two meanings that the locale does not settle ("1.500" under French) or that would
//     still leave no number is refused with a message over the parent (error icon, OK: both
//     readings, or `refusal` and what was not understood, NumberRefusal), and the field keeps
//     what it had.
// A text that is not yet a number ("", "-", ",", "1.234.5") stays: OK refuses it
// (TakeNumberField). A refusal never empties the field.
TValueControls NewValueControls(QWidget& parent, const char* fieldName, TValueKinds kinds,
                                TRefusalText refusal);

// The check of OK: ends the typing of a grouped number, and true when the field then holds a
// number (IsTypedNumber, store/FieldRules.h) of the rule's length; otherwise shows the message
// over the parent, with what was not understood (NumberRefusal, shell/NumberRefusal.h), and
// gives false, the field as it was (the dialog stays open, its focus in the field). A number of
// two meanings the user typed ("1,234" where "." is the decimal separator, "1.500" under German
// or French) is refused too, with "StrAmbiguousNumber" of Main.lng [Main], which shows both
// readings: the separator keys have always put decimals, and a locale writes thousands so. A
// text the program set (a stored reading) is taken as it is.
bool TakeNumberField(QLineEdit& field, const std::string& message, QWidget* parent);

// Opens the calculator just under the field, started with the number that OK takes from the
// field (TakeNumberField: "1.500" pasted under German is 1500, a stored "358.905" is 358,905),
// written with the user's decimal separator and without zeros after its last decimal (an empty
// field starts it with 0), and when `op` is given ("+", "-", "*", "/" or "=") that operator
// put after it; its result (the start number when the user cancelled) replaces the text. A
// text that OK refuses is refused as OK refuses it, before the calculator opens, and so is a
// number of two meanings that the user typed ("1.500" under German, "2,500" under Hebrew):
// false, the field unchanged. A result longer than the field takes is refused with the
// message, never cut: false, the field unchanged.
bool CalculateIntoField(QLineEdit& field, const std::string& message, QWidget* parent,
                        const std::string& op = {});

// A text of more than `limit` characters: its first limit - 4 characters and " ...".
std::string CutCaption(const std::string& text, size_t limit);

// The algorithm button: its caption the name, cut to 35 characters (CutCaption), its glyph
// "formula01.bmp" of the data folder for a valid algorithm, "formula01inv.bmp" otherwise.
void ShowAlgorithmButton(QPushButton& button, const std::string& name, bool valid);
