// The value fields of the dialogs that take a constant or an algorithm: a field that takes a
// decimal number (the keys it lets through, what it holds, the check at OK, the calculator that
// fills it) and the button that shows an algorithm.
#include "algorithms/ValueFields.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>
#include <algorithm>

#include "algorithms/Formq519calc.h"
#include "algorithms/Uq519arithmeticslf.h"
#include "decimal/NumberReading.h"
#include "decimal/Uchecksymbols.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "shell/MessageDlg.h"
#include "shell/NumberRefusal.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

namespace {

constexpr size_t kAlgCaptionLength = 35;

size_t CharCount(std::string_view text) {
    size_t count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

// The first `count` characters of a UTF-8 text.
std::string FirstChars(std::string_view text, size_t count) {
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && characters++ == count)
            return std::string(text.substr(0, at));
    return std::string(text);
}

using TKind = TNumberReading::TKind;

// Whether the text is a number once its last group is typed whole ("1.234.5" under German,
// "1 23" under French), or is one already with its digits grouped ("1 234").
bool IsOnTheWay(const std::string& text) {
    for (const char* rest : {"", "0", "00", "000"})
        if (ReadNumber(text + rest).Kind != TKind::NoNumber) return true;
    return false;
}

// The reading's text for the text read, `position` moved with the group marks and direction
// marks it lost (a reading loses nothing else).
QString Read(const QString& text, const TNumberReading& reading, int& position) {
    const QString read = ToQString(reading.Text);
    if (read.size() < text.size())
        position -=
            static_cast<int>(std::count_if(text.begin(), text.begin() + position, [](QChar c) {
                return IsGroupMark(c.unicode()) || IsDirectionMark(c.unicode());
            }));
    position = std::clamp(position, 0, static_cast<int>(read.size()));
    return read;
}

// Whether a typed text has a mark after a separator that the locale does not group with: the
// first separator typed is the decimal one, and nothing but digits follows it ("12,5" then ","
// under German, "1.234" then "," under English), however a paste of such a text reads.
bool MarkAfterPoint(const QString& text) {
    const auto point = std::find_if(text.begin(), text.end(), [](QChar c) {
        return (c == u'.' || c == u',') && !IsGroupMark(c.unicode());
    });
    return point != text.end() &&
           std::any_of(point + 1, text.end(), [](QChar c) { return !c.isDigit(); });
}

// The field's text as OK reads it: trimmed, with its reading, and whether OK takes it as a
// number (of one meaning, or a text the program set, such as a stored reading, taken as it is).
struct TFieldText {
    std::string Text;
    TNumberReading Reading;
    bool Taken = false;
};

TFieldText ReadField(const QLineEdit& field) {
    std::string text = ToStdString(field.text().trimmed());
    TNumberReading reading = ReadNumber(text);
    const bool taken =
        IsTypedNumber(text) && (!field.isModified() || reading.Kind == TKind::Number);
    return {.Text = std::move(text), .Reading = std::move(reading), .Taken = taken};
}

// Ends the typing of a grouped number: one that reads as a number loses its group marks and
// the blanks around it, so that the field holds the number typed; one left unfinished
// ("1.234.5") or of two meanings ("1.234" under German) stays as it is.
void FinishGrouped(QLineEdit& field) {
    const TNumberReading reading = ReadNumber(ToStdString(field.text()));
    if (reading.Kind == TKind::Number && ToQString(reading.Text) != field.text())
        field.setText(ToQString(reading.Text));
}

// What the number field holds: a number (Acceptable); on the way to one (Intermediate): the
// empty text, a sign or a separator alone, the beginning of a grouped number or one whose
// decimals have not begun ("1.234.567"); nothing else, and nothing longer than the field's
// rule. Blanks, tabs and line breaks around a text go (a reading copied from a mail brings
// them), but for a group mark just typed at its end; the decimal separator after grouped
// thousands takes the group marks away, and so does a paste, which is read whole as a
// spreadsheet of the user's locale reads it (ReadNumber: "13,245" pasted where "." is the
// decimal separator is 13245, "1 234,56" in French 1234,56); a paste of two meanings that the
// locale does not settle ("1.500" in French) or that names a character not understood is
// refused.
class TNumberValidator : public QValidator {
public:
    TNumberValidator(QLineEdit& field, int length)
        : QValidator(&field),
          field_(field),
          length_(length),
          shown_(field.text()),
          caret_(field.cursorPosition()),
          selected_(field.hasSelectedText()) {
        // The field tells its text, caret and selection after it validated an edit, so that
        // these are the ones before the edit being validated.
        connect(&field, &QLineEdit::textChanged, this,
                [this](const QString& text) { shown_ = text; });
        connect(&field, &QLineEdit::cursorPositionChanged, this,
                [this](int, int now) { caret_ = now; });
        connect(&field, &QLineEdit::selectionChanged, this,
                [this] { selected_ = field_.hasSelectedText(); });
    }

    State validate(QString& input, int& position) const override {
        // The program's own texts (setText: a stored reading, the calculator's result) are no
        // paste, nor is a key, which puts one character.
        const qsizetype inserted = field_.isModified() ? Inserted(input) : 0;
        const bool pasted = inserted > 1;
        // A key of the locale's own digits or decimal mark (a Persian keyboard's "۵") types
        // that digit or the decimal separator. A paste keeps its characters for its reading,
        // which reads them so, and for its refusal, which quotes them.
        if (!pasted)
            for (QChar& c : input) c = QChar(static_cast<char16_t>(WesternNumberChar(c.unicode())));
        // A field that holds "0" alone, as every value field opens, takes a paste, a typed digit
        // or the sign in place of the 0 that the caret stood before or after: "0" then "5" is
        // "5", "-" is "-", and a paste of "12 345,6" after the 0 is no "012 345,6", which no
        // locale groups.
        const qsizetype zeroAt = caret_ == 0 ? input.size() - 1 : 0;
        if (inserted > 0 && shown_ == u"0" && !selected_ && input.size() > 1 &&
            input[zeroAt] == u'0' &&
            (pasted || input[1 - zeroAt].isDigit() || input[1 - zeroAt] == u'-')) {
            input.remove(zeroAt, 1);
            if (zeroAt == 0 && position > 0) --position;
        }
        const bool groupTyped = inserted == 1 && position == input.size() && !input.isEmpty() &&
                                IsGroupMark(input.back().unicode());
        qsizetype first = 0, last = input.size();
        while (first < last && input[first].isSpace()) ++first;
        while (!groupTyped && last > first && input[last - 1].isSpace()) --last;
        position = static_cast<int>(std::clamp<qsizetype>(position - first, 0, last - first));
        QString text = input.mid(first, last - first);
        const TNumberReading reading = ReadNumber(ToStdString(text));
        const bool read = IsPastedNumber(reading);
        const bool slip = !pasted && MarkAfterPoint(text);
        if (!slip && (pasted ? read
                             : reading.Kind == TKind::Number &&
                                   text.contains(QChar::fromLatin1(DecimalSeparator()))))
            text = Read(text, reading, position);
        // A paste arrives whole: one that names a character not understood, or has two
        // meanings the locale does not settle, is no number on its way.
        const bool unread = !read && (reading.Kind == TKind::TwoMeanings || !reading.Mark.empty());
        const State state = (pasted && unread) || slip ? Invalid : StateOf(text);
        refused_ = {};
        if (state == Invalid && pasted) refused_ = {ToStdString(text), reading};
        if (state != Invalid) input = std::move(text);
        return state;
    }

    // The last paste (more than one character put in at once) that was refused, with its
    // reading; no text when the last text refused was a key.
    const std::pair<std::string, TNumberReading>& Refused() const { return refused_; }

private:
    State StateOf(const QString& text) const {
        if (text.size() > length_) return Invalid;
        const std::string typed = ToStdString(text);
        if (IsTypedNumber(typed)) return Acceptable;
        return IsNumberText(typed) || IsOnTheWay(typed) ? Intermediate : Invalid;
    }
    // How many characters the text has that the field's text had not around them.
    qsizetype Inserted(const QString& text) const {
        qsizetype same = 0;
        while (same < text.size() && same < shown_.size() && text[same] == shown_[same]) ++same;
        qsizetype end = 0;
        while (end < text.size() - same && end < shown_.size() - same &&
               text[text.size() - 1 - end] == shown_[shown_.size() - 1 - end])
            ++end;
        return text.size() - same - end;
    }

    const QLineEdit& field_;
    int length_;
    QString shown_;  // the field's text
    int caret_;      // its caret
    bool selected_;  // whether some of it is selected
    mutable std::pair<std::string, TNumberReading> refused_;
};

// The key filter of one field, owned by the field: the keys of a number reach it (the digits,
// the locale's own too, the separators and the locale's group mark); an operator ("+", "*", "/",
// "=", and "-" where it is no sign, or one of a Persian keypad: CalculatorOperatorChar) opens
// the calculator with the field's number and that
// operator, so that "1000+250" typed is worked out there; any other character is refused with a
// tip that names it. Enter or leaving the field ends the typing of a grouped number.
class TNumberKeyFilter : public QObject {
public:
    TNumberKeyFilter(QLineEdit& field, TRefusalText refusal, QWidget* parent)
        : QObject(&field), field_(field), refusal_(std::move(refusal)), parent_(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &field_) return false;
        if (event->type() == QEvent::FocusOut) {
            FinishGrouped(field_);
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            FinishGrouped(field_);
            return false;
        }
        // Shortcuts (Ctrl+V pastes, Ctrl+Z undoes) and the keys that type nothing pass.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString typed = key->text();
        if (typed.size() != 1 || !typed[0].isPrint()) return false;
        // The number pad's separator key is the decimal one whichever character its layout
        // gives, as a spreadsheet takes it: it puts the user's decimal separator.
        const QChar decimal = QChar::fromLatin1(DecimalSeparator());
        if ((key->modifiers() & Qt::KeypadModifier) && (typed[0] == u',' || typed[0] == u'.') &&
            typed[0] != decimal) {
            field_.insert(decimal);
            return true;
        }
        // The operator keys of a Persian keypad ("−", "×", "÷") are the calculator's operators,
        // and its "−" is the sign where a "-" is.
        const char32_t c = CalculatorOperatorChar(WesternNumberChar(typed[0].unicode()));
        if ((c >= U'0' && c <= U'9') || c == U',' || c == U'.' || IsGroupMark(c)) return false;
        if (c == U'-' && IsSignPlace()) {
            if (typed[0] == u'-') return false;
            field_.insert(QStringLiteral("-"));
            return true;
        }
        if (QStringLiteral("+-*/=").contains(QChar(static_cast<char16_t>(c)))) {
            CalculateIntoField(field_, refusal_(), parent_, std::string(1, static_cast<char>(c)));
            return true;
        }
        Refuse(typed);
        return true;
    }

private:
    // Where the caret (or the selection) begins.
    int Caret() const {
        return field_.hasSelectedText() ? field_.selectionStart() : field_.cursorPosition();
    }
    // Whether a "-" typed now is the sign: nothing but a sign stands before the caret (a second
    // sign does nothing), or the field holds the "0" it opens with, which the sign replaces.
    bool IsSignPlace() const {
        const QString before = field_.text().left(Caret()).trimmed();
        return before.isEmpty() || before == u"-" ||
               (field_.text() == u"0" && !field_.hasSelectedText());
    }
    // The tip for a key that no number takes: the field's message and the text it would have
    // made, naming the character.
    void Refuse(const QString& typed) {
        QString text = field_.text();
        text.replace(Caret(), static_cast<qsizetype>(field_.selectedText().size()), typed);
        const TNumberReading reading{.Kind = TKind::NoNumber, .Mark = ToStdString(typed)};
        ShowFieldTip(field_, ToQString(NumberRefusal(ToStdString(text), reading, refusal_())));
    }

    QLineEdit& field_;
    TRefusalText refusal_;
    QWidget* parent_;
};

// The field's key filter and its rule.
void MakeNumberField(QLineEdit& field, const TRefusalText& refusal, QWidget* parent) {
    field.installEventFilter(new TNumberKeyFilter(field, refusal, parent));
    // The rule counts the length; the edit's own limit would cut a paste before the rule saw it.
    field.setMaxLength(32767);
    auto* validator = new TNumberValidator(field, static_cast<int>(ValueFieldRule().Length));
    field.setValidator(validator);
    QObject::connect(&field, &QLineEdit::inputRejected, validator, [validator, refusal, parent] {
        const auto& [text, reading] = validator->Refused();
        if (!text.empty())
            MessageDlg(NumberRefusal(text, reading, refusal()), TMsgDlgType::mtError, mbOK, parent);
    });
}

}  // namespace

bool TakeNumberField(QLineEdit& field, const std::string& message, QWidget* parent) {
    FinishGrouped(field);
    // Thousands typed with a group mark that a separator key also types as the decimal one
    // ("1,234" where "." is the decimal separator, "1.500" in French) may be meant as decimals:
    // the user says which.
    const TFieldText held = ReadField(field);
    if (held.Taken && TextFits(ValueFieldRule(), held.Text)) return true;
    MessageDlg(NumberRefusal(held.Text, held.Reading, message), TMsgDlgType::mtError, mbOK, parent);
    return false;
}

bool CalculateIntoField(QLineEdit& field, const std::string& message, QWidget* parent,
                        const std::string& op) {
    FinishGrouped(field);
    // The calculator starts with the number that OK would take, never with another reading of
    // the text: one of two meanings or none is refused here as OK refuses it.
    const TFieldText held = ReadField(field);
    if (!held.Text.empty() && !held.Taken) {
        MessageDlg(NumberRefusal(held.Text, held.Reading, message), TMsgDlgType::mtError, mbOK,
                   parent);
        return false;
    }
    // In the calculator's form: the user's decimal separator, no zeros after the last decimal.
    const std::string start = NormalizeNumberText(WithUserSeparator(held.Text));
    const QPoint below = field.mapToGlobal(QPoint(7, field.height()));
    const QString result = ToQString(ShowCalculator(start, below.x(), below.y(), op));
    if (result.size() > ValueFieldRule().Length) {
        MessageDlg(message, TMsgDlgType::mtError, mbOK, parent);
        return false;
    }
    field.setText(result);
    return true;
}

std::string CutCaption(const std::string& text, size_t limit) {
    if (CharCount(text) <= limit) return text;
    return FirstChars(text, limit - 4) + " ...";
}

void ShowAlgorithmButton(QPushButton& button, const std::string& name, bool valid) {
    button.setText(ToQString(CutCaption(name, kAlgCaptionLength)));
    const std::string data = ShellServices().State().DataPath;
    button.setIcon(QIcon(ToQString(data + (valid ? "formula01.bmp" : "formula01inv.bmp"))));
}

TValueControls NewValueControls(QWidget& parent, const char* fieldName, TValueKinds kinds,
                                TRefusalText refusal) {
    TValueControls controls;
    controls.Field = Named<QLineEdit>(&parent, fieldName, QStringLiteral("0"));
    MakeNumberField(*controls.Field, refusal, &parent);
    controls.Calc = Named<QPushButton>(&parent, "BitBtnCalc", QStringLiteral("="));
    SetTextKey(*controls.Calc, "");
    controls.Calc->setToolTip(QStringLiteral("Calculator"));
    controls.Calc->setFixedSize(20, 21);
    // Out of the Tab order and never focused by a click: Tab from the field goes on to the next
    // input and Enter there is the dialog's OK, never the calculator.
    controls.Calc->setFocusPolicy(Qt::NoFocus);
    controls.Row = new QHBoxLayout;
    controls.Row->setSpacing(0);
    controls.Row->addWidget(controls.Field);
    controls.Row->addWidget(controls.Calc);
    if (kinds == TValueKinds::ConstantOnly) return controls;
    controls.LabelChoiceType = Named<QLabel>(&parent, "LabelChoiceType");
    SetTextKey(*controls.LabelChoiceType, "ChoiceType");
    controls.TypeConst = Named<QRadioButton>(&parent, "RadioButtonTypeConst");
    SetTextKey(*controls.TypeConst, "TypeConst");
    controls.TypeAlg = Named<QRadioButton>(&parent, "RadioButtonTypeAlg");
    SetTextKey(*controls.TypeAlg, "TypeAlg");
    controls.Alg = Named<QPushButton>(&parent, "BitBtnAlg");
    SetTextKey(*controls.Alg, "");
    controls.Row->addWidget(controls.Alg, 1);
    return controls;
}
