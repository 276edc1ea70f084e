// Dates typed into a date field key by key, in the user's own form of a date, for the tests of
// the field and of every dialog that has one.
#pragma once

#include <gtest/gtest.h>

#include <QDate>
#include <QTest>
#include <string>
#include <vector>

#include "common/ScopedMessageDlg.h"
#include "platform/Dates.h"
#include "platform/Text.h"
#include "shell/DateField.h"
#include "shell/FarDates.h"

// The date in the user's short date format; with `oneDigit` the day and the month without
// their leading zero ("1.2.2026").
inline QString TypedDate(const QDate& date, bool oneDigit = false) {
    const QString format = ToQString(ShortDateFormat());
    QString shown;
    for (qsizetype i = 0; i < format.size();) {
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == format[i]) ++run;
        const bool twoDigits = run == 2 && (format[i] == u'd' || format[i] == u'M');
        shown += format.mid(i, oneDigit && twoDigits ? 1 : run);
        i += run;
    }
    return DateLocale().toString(date, shown, DateCalendar());
}

// Selects the field's text and types the text over it, key by key (the keys of the test library
// know only ASCII; other characters, the locale's digits and direction marks, are put in as an
// input method does).
inline void TypeOver(TDateField& field, const QString& text) {
    field.selectAll();
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(&field, c.toLatin1());
        else
            field.insert(QString(c));
    }
}

// A date held by the field and a date typed over it.
struct TTypedDate {
    QDate held, typed;
    bool oneDigit = false;
};

// The dates that went wrong when the field was read part by part: the day's two digits moved
// on to the month and the separator typed next skipped it; a day beyond the month of the year
// held was cut before the year was typed; the far ends of the years in use.
inline std::vector<TTypedDate> TypedDateCases() {
    return {{QDate(2025, 1, 31), QDate(2026, 12, 31)},
            {QDate(2099, 12, 31), QDate(2026, 6, 15)},
            {QDate(2025, 1, 11), QDate(2025, 1, 1)},
            {QDate(2027, 3, 1), QDate(2028, 2, 29)},
            {QDate(2026, 5, 5), QDate(1900, 1, 1)},
            {QDate(1900, 1, 1), QDate(2099, 12, 31)},
            {QDate(2026, 5, 5), QDate(2026, 2, 1), true},
            {QDate(2026, 5, 5), QDate(2024, 10, 9), true}};
}

// The days after the last one the program computes with are refused at the field in the
// program's own words, the field keeping the date it had (31.12.9999 was taken, and a payment on
// it failed as "Date value out of range" when the calendar was rebuilt five days past it); the
// last day, 31.12.9998, is taken once the user said it is meant. The field holds its date again
// afterwards.
inline void ExpectLastDaysRefused(TDateField& field) {
    const QDate before = field.date(), held(2026, 5, 5);
    for (const QDate& beyond : {QDate(9999, 12, 31), QDate(9999, 1, 1)}) {
        SCOPED_TRACE(ToStdString(beyond.toString(Qt::ISODate)));
        ScopedMessageDlg boxes;
        field.setDate(held);
        TypeOver(field, TypedDate(beyond));
        EXPECT_EQ(field.date(), held);
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(field.date(), held);
        EXPECT_EQ(field.text(), ToQString(DateToStr(FromQDate(held))));
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_NE(boxes.Texts()[0].find("outside the days the program computes with"),
                  std::string::npos)
            << boxes.Texts()[0];
        field.setDate(beyond);
        EXPECT_EQ(field.date(), held);
    }
    ScopedMessageDlg yes(mrYes);
    TypeOver(field, TypedDate(QDate(9998, 12, 31)));
    QTest::keyClick(&field, Qt::Key_Return);  // far from today: asked about
    EXPECT_EQ(field.date(), QDate(9998, 12, 31));
    field.setDate(before);
}

// A date typed far from today and from the budget's dates (2206 for 2026, a slip of a digit) is
// not the field's date while it is typed, so that nothing of the dialog follows it; the Enter asks
// about it with the date written out: No keeps the date held, Yes takes the date typed, and
// neither lets the Enter go on to the dialog.
inline void ExpectFarDateAsked(TDateField& field) {
    const QDate before = field.date(), held = QDate::currentDate(), far(held.year() + 180, 12, 13);
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        ScopedMessageDlg boxes(answer);
        field.setDate(held);
        TypeOver(field, TypedDate(far));
        EXPECT_EQ(field.date(), held);
        QTest::keyClick(&field, Qt::Key_Return);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Type, TMsgDlgType::mtConfirmation);
        EXPECT_NE(boxes.Texts()[0].find(LongDateToStr(FromQDate(far))), std::string::npos)
            << boxes.Texts()[0];
        EXPECT_EQ(field.date(), answer == mrYes ? far : held);
        EXPECT_EQ(field.text(), TypedDate(field.date()));
    }
    field.setDate(before);
}

// Each case typed into the field: the field's date is the date typed as soon as its text names
// it, no message comes up, and the field shows the date in the short date format; a date far from
// today and the open budget's dates (1900 and 2099 in the twenties) is taken once Enter asked
// about it and Yes answered. Then the days past the program's last one are refused
// (ExpectLastDaysRefused), and a far date is asked about (ExpectFarDateAsked).
inline void ExpectTypedDatesTaken(TDateField& field) {
    for (const TTypedDate& c : TypedDateCases()) {
        const QString typed = TypedDate(c.typed, c.oneDigit);
        SCOPED_TRACE(ToStdString(typed) + " over " + ToStdString(c.held.toString(Qt::ISODate)));
        const bool far = FarFromTheOpenBudget(FromQDate(c.typed));
        ScopedMessageDlg boxes(mrYes);
        field.setDate(c.held);
        EXPECT_EQ(field.text(), ToQString(DateToStr(FromQDate(c.held))));
        TypeOver(field, typed);
        if (far) {
            EXPECT_EQ(field.date(), c.held);
            QTest::keyClick(&field, Qt::Key_Return);
        }
        EXPECT_EQ(field.date(), c.typed);
        EXPECT_EQ(boxes.Calls().size(), far ? 1u : 0u);
    }
    ExpectLastDaysRefused(field);
    ExpectFarDateAsked(field);
}
