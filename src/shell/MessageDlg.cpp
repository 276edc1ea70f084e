// Message boxes of the program: one function shows them all, and tests can answer it.
#include "shell/MessageDlg.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <algorithm>
#include <exception>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "platform/Database.h"
#include "platform/Text.h"

namespace {

TMessageDlgAnswerer& Answerer() {
    static TMessageDlgAnswerer answerer;
    return answerer;
}

struct TButtonInfo {
    TMsgDlgBtn Button;
    QMessageBox::StandardButton Standard;
    TModalResult Result;
};

constexpr TButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
};

// Marks that the box adds to its text and a copy of it drops: a LEFT-TO-RIGHT MARK after
// each "/", so that a path's folders stand from left to right whatever their letters (without
// it, the bidirectional order shows the names of neighbouring Arabic or Hebrew folders in
// reverse order, and a path that begins a message could turn its whole line right to left),
// and ZERO WIDTH SPACEs where a line may break.
constexpr char16_t kLeftToRight = u'\u200E';
constexpr char16_t kMayBreak = u'\u200B';
// A run of this many characters without a place to break (a long folder name) gets one.
constexpr int kLongestRun = 32;

}  // namespace

// The marks above after each "/", and a place to break after each kLongestRun characters of a
// run without blanks, never inside a character or before its combining marks. So a long path
// wraps within the box, whose width the screen bounds, rather than running past its edge.
QString ShownText(const QString& text) {
    QString shown;
    int run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        shown += c;
        const bool joined =
            i + 1 < text.size() &&
            (text[i + 1].isLowSurrogate() || text[i + 1].category() == QChar::Mark_NonSpacing ||
             text[i + 1].category() == QChar::Mark_Enclosing ||
             text[i + 1].category() == QChar::Mark_SpacingCombining);
        if (c == u'/') {
            shown += kLeftToRight;
            shown += kMayBreak;
            run = 0;
        } else if (c.isSpace()) {
            run = 0;
        } else if (++run >= kLongestRun && !joined) {
            shown += kMayBreak;
            run = 0;
        }
    }
    return shown;
}

namespace {

// While the box shows, what is copied from it (the selected text, or the whole box with
// Ctrl+C) goes to the clipboard without the marks, so that a command the box names works when
// pasted.
class TCleanCopies {
public:
    TCleanCopies()
        : copied_(Clean(&QClipboard::dataChanged, QClipboard::Clipboard)),
          selected_(Clean(&QClipboard::selectionChanged, QClipboard::Selection)) {}
    ~TCleanCopies() {
        QObject::disconnect(copied_);
        QObject::disconnect(selected_);
    }
    TCleanCopies(const TCleanCopies&) = delete;
    TCleanCopies& operator=(const TCleanCopies&) = delete;

private:
    static QMetaObject::Connection Clean(void (QClipboard::*changed)(), QClipboard::Mode mode) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        return QObject::connect(clipboard, changed, clipboard, [clipboard, mode] {
            const QString copied = clipboard->text(mode);
            const QString clean = WithoutShownMarks(copied);
            if (clean != copied) clipboard->setText(clean, mode);
        });
    }

    QMetaObject::Connection copied_;
    QMetaObject::Connection selected_;
};

// The changes found not made (ShowFailure), until TakeStepsNotMade.
std::vector<std::string>& StepsNotMade() {
    static std::vector<std::string> steps;
    return steps;
}

// A step failed on a replaced file. The main window's own work (a selection change) is no change
// of the user's; in a dialog or a frame, the header of the nearest one around `parent` names the
// change that was not made.
void NoteStepNotMade(QWidget* parent) {
    const auto mainWindow = [](const QWidget* widget) {
        return widget->isWindow() && qobject_cast<const QDialog*>(widget) == nullptr;
    };
    if (parent == nullptr || mainWindow(parent)) return;
    for (const QWidget* around = parent; around != nullptr && !mainWindow(around);
         around = around->parentWidget()) {
        if (const auto* header = around->findChild<QLabel*>(QStringLiteral("LabelHeader"));
            header != nullptr && !header->text().trimmed().isEmpty()) {
            StepsNotMade().push_back(ToStdString(header->text().trimmed()));
            return;
        }
        if (around->isWindow()) break;
    }
    StepsNotMade().emplace_back();
}

}  // namespace

QString WithoutShownMarks(QString text) {
    return text.replace(QString(QChar(u'/')) + QChar(kLeftToRight), QStringLiteral("/"))
        .remove(QChar(kMayBreak));
}

TMessageDlgAnswerer SetMessageDlgAnswerer(TMessageDlgAnswerer answerer) {
    return std::exchange(Answerer(), std::move(answerer));
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, QWidget* parent,
               TMsgDlgBtn defaultButton) {
    if (Answerer()) return Answerer()(TMessageDlgCall{text, type, buttons, defaultButton});

    struct TTypeInfo {
        QMessageBox::Icon Icon;
        const char* Caption;
    };
    static const std::map<TMsgDlgType, TTypeInfo> kTypes = {
        {TMsgDlgType::mtWarning, {QMessageBox::Warning, "Warning"}},
        {TMsgDlgType::mtError, {QMessageBox::Critical, "Error"}},
        {TMsgDlgType::mtInformation, {QMessageBox::Information, "Information"}},
        {TMsgDlgType::mtConfirmation, {QMessageBox::Question, "Confirm"}},
    };
    QMessageBox box(parent);
    box.setIcon(kTypes.at(type).Icon);
    box.setWindowTitle(QString::fromLatin1(kTypes.at(type).Caption));
    box.setTextFormat(Qt::PlainText);
    box.setText(ShownText(ToQString(text)));
    // Whatever the style, the text can be selected and copied: a path, a command that mends.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QMessageBox::StandardButtons standard;
    for (const TButtonInfo& info : kButtons)
        if (buttons & info.Button) standard |= info.Standard;
    if (standard == QMessageBox::NoButton) standard = QMessageBox::Ok;
    box.setStandardButtons(standard);
    const auto shown = [&](const TButtonInfo& info) { return standard.testFlag(info.Standard); };
    const auto given = std::find_if(
        std::begin(kButtons), std::end(kButtons),
        [&](const TButtonInfo& info) { return info.Button == defaultButton && shown(info); });
    const auto first = std::find_if(std::begin(kButtons), std::end(kButtons), shown);
    box.setDefaultButton((given != std::end(kButtons) ? given : first)->Standard);
    const TCleanCopies cleanCopies;
    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    const QMessageBox::StandardButton answer =
        pressed != nullptr ? box.standardButton(pressed) : QMessageBox::NoButton;
    for (const TButtonInfo& info : kButtons)
        if (answer == info.Standard) return info.Result;
    if (standard & QMessageBox::Cancel) return mrCancel;
    if (standard & QMessageBox::No) return mrNo;
    return mrOk;
}

bool RunShowingError(const std::function<void()>& work, QWidget* parent) {
    const std::uint64_t findings = TablesReplacedFindings();
    try {
        work();
        return true;
    } catch (const std::exception& failure) {
        ShowFailure(failure, findings, parent);
        return false;
    }
}

bool IsReplacedTablesFailure(const std::exception& failure, std::uint64_t findingsBefore) {
    // A connection tells its replaced file once (its first ETablesReplaced); each later step on
    // it fails the same way, and that is told by the same message.
    return dynamic_cast<const ETablesReplaced*>(&failure) != nullptr ||
           (dynamic_cast<const EDatabaseError*>(&failure) != nullptr &&
            TablesReplacedFindings() != findingsBefore);
}

bool ShowFailure(const std::exception& failure, std::uint64_t findingsBefore, QWidget* parent) {
    if (IsReplacedTablesFailure(failure, findingsBefore)) {
        NoteStepNotMade(parent);
        if (auto* dialog = qobject_cast<QDialog*>(parent != nullptr ? parent->window() : nullptr))
            dialog->reject();
        return false;
    }
    MessageDlg(failure.what(), TMsgDlgType::mtError, mbOK, parent);
    return true;
}

std::vector<std::string> TakeStepsNotMade() {
    return std::exchange(StepsNotMade(), {});
}
