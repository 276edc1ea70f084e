// The date field of every dialog: a date typed whole in the user's short date format, or picked
// from its drop-down calendar.
#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QFrame;

// Whether the calendar's day is one of the days the program computes with (FirstProgramDay to
// LastProgramDay, store/FieldRules.h), which every date input of the dialogs holds.
bool IsProgramDay(const QDate& date);
// Shows a calendar widget's days in the user's locale and calendar (DateLocale, DateCalendar), as
// the program writes its dates, with the locale's weekend (the days outside QLocale::weekdays)
// in red.
void ShowUserCalendar(QCalendarWidget& calendar);
// The refusal of a day outside them that a date input shows ("StrDateOutOfRange" of Main.lng
// [Main]), naming the text typed or the day picked.
std::string DateOutOfRangeMessage(const QString& text);

// The field shows its date in the short date format (four-digit years) and the user's calendar,
// and reads what the user types as one text, never part by part, as TryStrToDate reads it: the
// day and the month with one or two digits, the separators of the format, the year with four
// digits ("1.2.2026" and "01.02.2026" are the same day), ASCII or the locale's digits, with or
// without direction marks. While the text names a date, that date is the field's date; while it
// names none, the field shows it red and its date is the one it held when the typing began. Enter,
// or leaving the field, finishes the typing: a text that names a date is shown in the format; a
// text that names none is refused with a message ("StrDateIncorrect" of Main.lng [Main]), and the
// field shows its earlier date again. A click that left the field with such a text goes no further
// (a click on OK books nothing), and whichever way the field was left (a click, Tab), the focus
// comes back to it. Line breaks and tabs pasted around a text go, as in every one-line field
// (ApplyFieldRule). It holds only the days the program computes with (FirstProgramDay to
// LastProgramDay, store/FieldRules.h): a text that names a day outside them is refused with its own
// message
// ("StrDateOutOfRange"), and setDate passes such a day over. A typed date far from today and
// from the open budget's dates (FarFromTheOpenBudget: a year of another calendar, a slip of a
// digit) is not the field's date while it is typed: it is asked about when the typing ends
// ("StrDateFar", the date written out), and Yes takes it, No keeps the earlier date; either
// answer stops the Enter or the click that ended the typing, so that the next one books the date
// the field shows. The button at its right end, F4 and
// Alt+Down open the calendar, where a click or Enter takes a day; Up and Down move the date by one
// day.
class TDateField : public QLineEdit {
    Q_OBJECT

public:
    explicit TDateField(QWidget* parent = nullptr);

    QDate date() const { return date_; }
    // Shows the date (an invalid one, or one outside the program's days, is ignored); dateChanged
    // when it differs.
    void setDate(const QDate& date);
    // The drop-down calendar; a day clicked there becomes the field's date.
    QCalendarWidget* calendarWidget() const { return calendar_; }
    // Opens the calendar under the field at the field's date.
    void ShowCalendar();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void dateChanged(const QDate& date);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Swallows the click that ended a refused typing (see SwallowTheClick).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes the date the text names, or, when it names none, the date of the typing's start.
    void ReadTyped(const QString& text);
    // How a typing ended: its date taken; taken after the user was asked about it; or refused
    // (the text names no date, or the user did not mean the far date it names).
    enum class TTypingEnd { Taken, Asked, Refused };
    // Ends the typing: the text's date is taken, or the earlier date is shown again.
    TTypingEnd FinishTyping();
    // A click elsewhere gave the focus away before it reached its widget, and the typing it ended
    // was refused: the click, which comes right after, goes no further.
    void SwallowTheClick();
    // Tab or another key took the focus away with a refused typing: it comes back to the field.
    void TakeBackTheFocus();
    void Take(const QDate& date);
    void ShowText();
    void MarkNoDate(bool noDate);

    QDate date_;
    QDate startDate_;  // the date when the typing began
    bool finishing_ = false;
    QFrame* popup_;
    QCalendarWidget* calendar_;
};
