// The date field of every dialog: a date typed whole in the user's short date format, or picked
// from its drop-down calendar.
#include "shell/DateField.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QStyle>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Dates.h"
#include "platform/Text.h"
#include "shell/FarDates.h"
#include "shell/MessageDlg.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"
#include "store/FieldRules.h"
#include "store/FieldRules_widgets.h"

namespace {

// Room beside the text for the frame and the calendar button.
constexpr int kButtonRoom = 34;

// A message of Main.lng [Main] with its placeholders filled: "[Text]" the text typed and the
// others as given.
std::string MainMessage(const char* key, const char* standard, const QString& typed,
                        std::initializer_list<std::pair<const char*, std::string>> fills) {
    const TLangFile texts(ShellServices().LangPath() + "Main.lng");
    QString message = ToQString(texts.Read("Main", key, standard));
    message.replace(QStringLiteral("[Text]"), typed);
    for (const auto& [placeholder, text] : fills)
        message.replace(QString::fromLatin1(placeholder), ToQString(text));
    return ToStdString(message);
}

// A date in a message, isolated from the text around it (U+2068 ... U+2069), so that a
// right-to-left date keeps its own order and none of the message's words or marks moves into it.
// Copied into a date field, the reader drops the isolates.
std::string Isolated(const std::string& date) {
    return "\u2068" + date + "\u2069";
}

// The refusal of a text that names no date, with the user's own form of a date beside it.
std::string NoDateMessage(const QString& typed) {
    return MainMessage("StrDateIncorrect",
                       "\"[Text]\" is not a date. Type the day, the month and the year as in "
                       "[Example]; the field keeps the date it had.",
                       typed, {{"[Example]", Isolated(DateToStr(Today()))}});
}

// The question about a typed date far from today and the budget's dates: the date written out
// with its weekday and month, so that the user sees which day the text was read as.
bool FarDateMeant(const QString& typed, TDateTime day, QWidget* parent) {
    const std::string question = MainMessage(
        "StrDateFar",
        "\"[Text]\" is [Date], more than [Years] years away from today and from the "
        "budget's dates. Is that the date meant? (No: the field keeps the date it had.)",
        ToQString(Isolated(ToStdString(typed))),
        {{"[Date]", Isolated(LongDateToStr(day))}, {"[Years]", std::to_string(kFarYears)}});
    // Enter answers No: a date that the user typed by habit in another calendar, or with a slip
    // of a digit, is not taken by the key that ends every typing.
    return MessageDlg(question, TMsgDlgType::mtConfirmation, mbYes | mbNo, parent, mbNo) == mrYes;
}

// The day a text names when it is one the program computes with.
std::optional<TDateTime> ProgramDay(const QString& text) {
    const std::optional<TDateTime> day = TryStrToDate(ToStdString(text));
    if (day && !DayFits(*day)) return std::nullopt;
    return day;
}

}  // namespace

void ShowUserCalendar(QCalendarWidget& calendar) {
    const QLocale& locale = DateLocale();
    calendar.setLocale(locale);
    calendar.setCalendar(DateCalendar());
    // The weekend in red, as the widget paints Saturday and Sunday: the locale's (Friday in
    // Iran, Friday and Saturday in Egypt), the days that are not its working days.
    const QList<Qt::DayOfWeek> working = locale.weekdays();
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
        const auto weekday = static_cast<Qt::DayOfWeek>(day);
        calendar.setWeekdayTextFormat(weekday,
                                      working.contains(weekday) ? QTextCharFormat() : weekend);
    }
}

bool IsProgramDay(const QDate& date) {
    return date.isValid() && date >= ToQDate(FirstProgramDay()) &&
           date <= ToQDate(LastProgramDay());
}

std::string DateOutOfRangeMessage(const QString& text) {
    return MainMessage(
        "StrDateOutOfRange",
        "\"[Text]\" lies outside the days the program computes with, [First] to "
        "[Last]; the field keeps the date it had.",
        text, {{"[First]", DateToStr(FirstProgramDay())}, {"[Last]", DateToStr(LastProgramDay())}});
}

TDateField::TDateField(QWidget* parent)
    : QLineEdit(parent),
      date_(QDate::currentDate()),
      startDate_(date_),
      popup_(new QFrame(this, Qt::Popup)),
      calendar_(new QCalendarWidget(popup_)) {
    popup_->setFrameShape(QFrame::StyledPanel);
    ShowUserCalendar(*calendar_);
    calendar_->setDateRange(ToQDate(FirstProgramDay()), ToQDate(LastProgramDay()));
    auto* popupLayout = new QVBoxLayout(popup_);
    popupLayout->setContentsMargins(0, 0, 0, 0);
    popupLayout->addWidget(calendar_);
    const auto pick = [this](const QDate& date) {
        popup_->hide();
        setFocus(Qt::PopupFocusReason);
        setDate(date);
    };
    connect(calendar_, &QCalendarWidget::clicked, this, pick);
    connect(calendar_, &QCalendarWidget::activated, this, pick);
    QAction* open = addAction(style()->standardIcon(QStyle::SP_ArrowDown), TrailingPosition);
    connect(open, &QAction::triggered, this, &TDateField::ShowCalendar);
    connect(this, &QLineEdit::textEdited, this, &TDateField::ReadTyped);
    // A date pasted from a spreadsheet's cell brings a line break: it goes, as in every one-line
    // field, so that the field and its messages show the text on one line.
    ApplyFieldRule(*this, InputLineRule());
    ShowText();
}

void TDateField::setDate(const QDate& date) {
    if (!IsProgramDay(date)) return;
    startDate_ = date;
    Take(date);
    ShowText();
}

void TDateField::ShowCalendar() {
    calendar_->setSelectedDate(date_);
    popup_->adjustSize();
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus(Qt::PopupFocusReason);
}

QSize TDateField::sizeHint() const {
    // The widest of the months' dates, for formats that write the month's name.
    int widest = 0;
    for (int month = 1; month <= 12; ++month)
        widest = std::max(widest, fontMetrics().horizontalAdvance(
                                      ToQString(DateToStr(EncodeDate(2088, month, 28)))));
    return {widest + kButtonRoom, QLineEdit::sizeHint().height()};
}

QSize TDateField::minimumSizeHint() const {
    return sizeHint();
}

void TDateField::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // A refused text, or one the user was asked about, keeps the dialog open: the Enter goes
        // no further than the field.
        if (FinishTyping() != TTypingEnd::Taken) return;
    } else if (key == Qt::Key_F4 ||
               (key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))) {
        ShowCalendar();
        return;
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (FinishTyping() != TTypingEnd::Refused)
            setDate(date_.addDays(key == Qt::Key_Up ? 1 : -1));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TDateField::focusInEvent(QFocusEvent* event) {
    startDate_ = date_;
    QLineEdit::focusInEvent(event);
}

void TDateField::focusOutEvent(QFocusEvent* event) {
    // The user went on to another control; the calendar opening, another window coming up (a
    // message box) or the dialog closing leave the typing as it is.
    // A click that brought a box goes no further, whatever the answer: the user sees the
    // field's date before the next click books it.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
        const TTypingEnd end = FinishTyping();
        if (end != TTypingEnd::Taken && reason == Qt::MouseFocusReason)
            SwallowTheClick();
        else if (end == TTypingEnd::Refused)
            TakeBackTheFocus();
    }
    QLineEdit::focusOutEvent(event);
}

void TDateField::TakeBackTheFocus() {
    // The focus is still on its way to the next control: it comes back once it got there.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void TDateField::SwallowTheClick() {
    // The press is delivered right after the focus has moved, before the event loop runs again;
    // were it not, the next turn of the loop ends the watch.
    qApp->installEventFilter(this);
    QTimer::singleShot(0, this, [this] { qApp->removeEventFilter(this); });
}

bool TDateField::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return QLineEdit::eventFilter(watched, event);
    qApp->removeEventFilter(this);
    setFocus(Qt::OtherFocusReason);
    return true;
}

void TDateField::ReadTyped(const QString& text) {
    const std::optional<TDateTime> typed = ProgramDay(text);
    MarkNoDate(!typed.has_value());
    // A far date waits for the user's answer (FinishTyping): until then nothing that follows the
    // field's date sees it.
    const bool asked = typed && ToQDate(*typed) != startDate_ && FarFromTheOpenBudget(*typed);
    Take(typed && !asked ? ToQDate(*typed) : startDate_);
}

TDateField::TTypingEnd TDateField::FinishTyping() {
    if (finishing_) return TTypingEnd::Taken;
    const QString typed = text();
    // The box takes the focus while it shows, and its return to the field starts a typing anew.
    const QDate held = startDate_;
    std::optional<TDateTime> date = ProgramDay(typed);
    TTypingEnd end = TTypingEnd::Taken;
    finishing_ = true;
    if (!date) {
        MessageDlg(
            TryStrToDate(ToStdString(typed)) ? DateOutOfRangeMessage(typed) : NoDateMessage(typed),
            TMsgDlgType::mtError, mbOK, this);
        end = TTypingEnd::Refused;
    } else if (ToQDate(*date) != held && FarFromTheOpenBudget(*date)) {
        end = TTypingEnd::Asked;
        if (!FarDateMeant(typed, *date, this)) {
            date.reset();
            end = TTypingEnd::Refused;
        }
    }
    finishing_ = false;
    setDate(date ? ToQDate(*date) : held);
    return end;
}

void TDateField::Take(const QDate& date) {
    if (date == date_) return;
    date_ = date;
    emit dateChanged(date_);
}

void TDateField::ShowText() {
    MarkNoDate(false);
    setText(ToQString(DateToStr(FromQDate(date_))));
}

void TDateField::MarkNoDate(bool noDate) {
    QPalette colours = palette();
    colours.setColor(QPalette::Text, noDate ? QColor(Qt::red) : QPalette().color(QPalette::Text));
    setPalette(colours);
}
