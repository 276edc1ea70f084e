// The field rules in the dialogs' line edits and grid cells: a field takes only what its rule
// lets the stored field hold.
#include "store/FieldRules_widgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QValidator>

#include "platform/Text.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "store/FieldRules.h"

namespace {

// The characters that end a line or move to another column: a text pasted into a one-line
// field loses them.
bool IsBreak(QChar c) {
    switch (c.unicode()) {
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x85:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
    }
}

// The text on one line: the breaks at its ends dropped, each run of them inside it one blank;
// `position` (a place in the text) moves with what it stands after.
QString OneLine(const QString& text, int& position) {
    qsizetype first = 0, last = text.size();
    while (first < last && IsBreak(text[first])) ++first;
    while (last > first && IsBreak(text[last - 1])) --last;
    QString line;
    line.reserve(last - first);
    int moved = 0;
    for (qsizetype at = first; at < last; ++at) {
        if (at == position) moved = static_cast<int>(line.size());
        if (!IsBreak(text[at]))
            line += text[at];
        else if (!IsBreak(text[at - 1]))
            line += u' ';
    }
    if (position >= last) moved = static_cast<int>(line.size());
    position = moved;
    return line;
}

class TFieldRuleValidator : public QValidator {
public:
    TFieldRuleValidator(const TFieldRule& rule, QObject* parent)
        : QValidator(parent), rule_(rule) {}

    State validate(QString& input, int& position) const override {
        QString text = rule_.Kind == TRuleKind::Line ? OneLine(input, position) : input;
        if (!TextFits(rule_, ToStdString(text))) return Invalid;
        input = std::move(text);
        return Acceptable;
    }

    const TFieldRule& Rule() const { return rule_; }

private:
    const TFieldRule& rule_;
};

// The tip at the field after it refused a key or a paste.
void ShowRefusal(QLineEdit& edit, const TFieldRule& rule) {
    const TLangFile texts(ShellServices().LangPath() + "Main.lng");
    const QString tip =
        ToQString(texts.Read("Main", "StrTextRefused",
                             "This field takes at most [Length] characters on one line, without "
                             "control characters: the text was not taken."))
            .replace(QStringLiteral("[Length]"), QString::number(rule.Length));
    ShowFieldTip(edit, tip);
}

class TFieldRuleDelegate : public QStyledItemDelegate {
public:
    TFieldRuleDelegate(const TFieldRule& rule, QObject* parent)
        : QStyledItemDelegate(parent), rule_(rule) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) ApplyFieldRule(*line, rule_);
        return editor;
    }

private:
    const TFieldRule& rule_;
};

}  // namespace

void ShowFieldTip(QLineEdit& edit, const QString& tip) {
    QToolTip::showText(edit.mapToGlobal(QPoint(0, edit.height())), tip, &edit);
    // The tip lies over the next field: a click there reaches that field (and ends the tip), it
    // is not swallowed by the tip, which would leave the focus and the next paste in this one.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->inherits("QTipLabel") ||
            window->windowFlags().testFlag(Qt::WindowTransparentForInput))
            continue;
        window->setWindowFlag(Qt::WindowTransparentForInput);
        window->show();  // a window whose flags change is hidden
    }
}

void ApplyFieldRule(QLineEdit& edit, const TFieldRule& rule) {
    delete dynamic_cast<const TFieldRuleValidator*>(edit.validator());
    // The rule counts the length; the edit's own limit would cut a paste before the rule saw it.
    edit.setMaxLength(32767);
    auto* validator = new TFieldRuleValidator(rule, &edit);
    edit.setValidator(validator);
    // The old validator went with its connection.
    QObject::connect(&edit, &QLineEdit::inputRejected, validator,
                     [validator, field = &edit] { ShowRefusal(*field, validator->Rule()); });
}

void ApplyFieldRule(QAbstractItemView& view, const TFieldRule& rule) {
    view.setItemDelegate(new TFieldRuleDelegate(rule, &view));
}
