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
#include <QRegularExpression>
#include <QValidator>
#include <algorithm>

#include "algorithms/Formq519calc.h"
#include "algorithms/Uq519arithmeticslf.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "shell/Ulanguage_widgets.h"
#include "store/FieldRules.h"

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

// The separator of the thousands (GroupSeparator) as a character of a text.
QChar GroupChar() {
    return QChar::fromLatin1(GroupSeparator());
}

// A number written with its thousands grouped, the separators more than one: "-", one to three
// digits, groups of three each after the group separator, then the decimal separator and its
// decimals ("1.234,56", "1.234.567"); while `typing`, one whose last group is still being typed
// ("1.234.5", "1.234.").
bool IsGrouped(const QString& text, bool typing) {
    const QString group = QRegularExpression::escape(GroupChar());
    const QString decimals = QRegularExpression::escape(QChar::fromLatin1(DecimalSeparator()));
    const QString pattern =
        typing ? QStringLiteral("-?\\d{1,3}(%1\\d{3})*%1\\d{0,3}").arg(group)
               : QStringLiteral("-?\\d{1,3}(%1\\d{3})+(%2\\d*)?").arg(group, decimals);
    // A single separator typed is the decimal one, as the keys have always put it ("12.5").
    const qsizetype separators = text.count(u',') + text.count(u'.');
    return separators > 1 &&
           QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// Whole thousands grouped as the user's locale writes them (IsGroupedThousands). With a single
// separator the text may also be read as decimals, as the keys put it.
bool IsThousands(const QString& text) {
    return IsGroupedThousands(ToStdString(text));
}

// The text without its group separators, `position` moved with it.
QString Ungrouped(const QString& text, int& position) {
    position -= static_cast<int>(text.left(position).count(GroupChar()));
    return QString(text).remove(GroupChar());
}

// Ends the typing of a grouped number: a whole one loses its group separators, so that the
// field holds the number typed; one left unfinished ("1.234.5") stays as it is, no number.
void FinishGrouped(QLineEdit& field) {
    if (!IsGrouped(field.text(), false)) return;
    int position = 0;
    field.setText(Ungrouped(field.text(), position));
}

// What the number field holds: a number (Acceptable); on the way to one (Intermediate): the
// empty text, a sign or a separator alone, the beginning of a grouped number or one whose
// decimals have not begun ("1.234.567"); nothing else, and nothing longer than the field's
// rule. Blanks, tabs and line breaks around a text go (a reading copied from a mail brings
// them); the decimal separator after grouped thousands takes the group separators away, and so
// does a paste of whole thousands: a text arriving whole is read as a spreadsheet of the user's
// locale reads it ("13,245" pasted where "." is the decimal separator is 13245).
class TNumberValidator : public QValidator {
public:
    TNumberValidator(QLineEdit& field, int length)
        : QValidator(&field), field_(field), length_(length), shown_(field.text()) {
        connect(&field, &QLineEdit::textChanged, this,
                [this](const QString& text) { shown_ = text; });
    }

    State validate(QString& input, int& position) const override {
        qsizetype first = 0, last = input.size();
        while (first < last && input[first].isSpace()) ++first;
        while (last > first && input[last - 1].isSpace()) --last;
        position = static_cast<int>(std::clamp<qsizetype>(position - first, 0, last - first));
        QString text = input.mid(first, last - first);
        // The program's own texts (setText: a stored reading, the calculator's result) are no
        // paste, nor is a key, which puts one character.
        const bool pasted = field_.isModified() && Inserted(input) > 1;
        if ((IsGrouped(text, false) && text.contains(QChar::fromLatin1(DecimalSeparator()))) ||
            (pasted && IsThousands(text)))
            text = Ungrouped(text, position);
        const State state = StateOf(text);
        pasteRefused_ = state == Invalid && pasted;
        if (state != Invalid) input = std::move(text);
        return state;
    }

    // Whether the last text refused was a paste (more than one character put in at once), not
    // a key.
    bool PasteRefused() const { return pasteRefused_; }

private:
    State StateOf(const QString& text) const {
        if (text.size() > length_) return Invalid;
        const std::string typed = ToStdString(text);
        if (IsTypedNumber(typed)) return Acceptable;
        return IsNumberText(typed) || IsGrouped(text, true) || IsGrouped(text, false) ? Intermediate
                                                                                      : Invalid;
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
    mutable bool pasteRefused_ = false;
};

// The key filter of one field, owned by the field: only the keys of a number reach it, and
// Enter or leaving the field ends the typing of a grouped number.
class TNumberKeyFilter : public QObject {
public:
    explicit TNumberKeyFilter(QLineEdit& field) : QObject(&field), field_(field) {}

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
        return !QStringLiteral("-,.0123456789").contains(typed[0]);
    }

private:
    QLineEdit& field_;
};

// The field's key filter and its rule.
void MakeNumberField(QLineEdit& field, const TRefusalText& refusal, QWidget* parent) {
    field.installEventFilter(new TNumberKeyFilter(field));
    // The rule counts the length; the edit's own limit would cut a paste before the rule saw it.
    field.setMaxLength(32767);
    auto* validator = new TNumberValidator(field, static_cast<int>(ValueFieldRule().Length));
    field.setValidator(validator);
    QObject::connect(&field, &QLineEdit::inputRejected, validator, [validator, refusal, parent] {
        if (validator->PasteRefused()) MessageDlg(refusal(), TMsgDlgType::mtError, mbOK, parent);
    });
}

}  // namespace

bool TakeNumberField(QLineEdit& field, const std::string& message, QWidget* parent) {
    FinishGrouped(field);
    const QString typed = field.text().trimmed();
    const std::string text = ToStdString(typed);
    if (!IsTypedNumber(text) || !TextFits(ValueFieldRule(), text)) {
        MessageDlg(message, TMsgDlgType::mtError, mbOK, parent);
        return false;
    }
    // Thousands typed with the group separator ("1,234" where "." is the decimal separator) may
    // be meant as decimals, as the separator keys have always put them: the user says which.
    // A text the program set (a stored reading) is taken as it is.
    if (!field.isModified() || !IsThousands(typed)) return true;
    int position = 0;
    const QString thousands = Ungrouped(typed, position);
    const QString decimals =
        QString(typed).replace(GroupChar(), QChar::fromLatin1(DecimalSeparator()));
    const TLangFile texts(ShellServices().LangPath() + "Main.lng");
    const QString ambiguous =
        ToQString(texts.Read("Main", "StrAmbiguousNumber",
                             "\"[Text]\" can be read as [Thousands] or as [Decimals]: type the "
                             "one you mean."))
            .replace(QStringLiteral("[Text]"), typed)
            .replace(QStringLiteral("[Thousands]"), thousands)
            .replace(QStringLiteral("[Decimals]"), decimals);
    MessageDlg(ToStdString(ambiguous), TMsgDlgType::mtError, mbOK, parent);
    return false;
}

bool CalculateIntoField(QLineEdit& field, const std::string& message, QWidget* parent) {
    FinishGrouped(field);
    const std::string start = NormalizeNumberText(ToStdString(field.text()));
    const QPoint below = field.mapToGlobal(QPoint(7, field.height()));
    const QString result = ToQString(ShowCalculator(start, below.x(), below.y()));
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
