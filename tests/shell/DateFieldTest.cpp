// The date field of the dialogs: dates typed key by key in the user's form give the date typed,
// a text that names no date is refused with a message and the earlier date comes back, Enter
// goes on to the dialog only with a date, and the calendar and the arrow keys set the date.
#include <gtest/gtest.h>

#include <QCalendar>
#include <QCalendarWidget>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCharFormat>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <vector>

#include "common/AppendRow.h"
#include "common/DateLocaleScope.h"
#include "common/FakeShellServices.h"
#include "common/PastedText.h"
#include "common/ScopedMessageDlg.h"
#include "common/TestFolders.h"
#include "common/TypedDates.h"
#include "schema/SchemaNames.h"
#include "shell/FarDates.h"

namespace {

class DateField : public ::testing::Test {
protected:
    DateField() {
        shell.state.LangPath = folders.DataPath() + "LangEN/";
        auto* layout = new QVBoxLayout(&dialog);
        field = new TDateField(&dialog);
        ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(field);
        layout->addWidget(ok);
        dialog.show();
    }

    TestFolders folders;
    FakeShellServices shell{folders.UsersDataPath()};
    QDialog dialog;
    TDateField* field;
    QPushButton* ok;
};

TEST_F(DateField, ADateTypedInTheUsersFormIsTheDateTyped) {
    ExpectTypedDatesTaken(*field);
}

// The refusal's example (today's date in the locale's form) typed is today, and the locale's own
// dates typed are taken, in the locales whose dates carry direction marks (Egyptian), their own
// digits (Egyptian, Persian), their own calendar (Persian) or the month's name (Thai): in Egyptian
// the reader required the marks, and the example it showed was a text it refused.
TEST_F(DateField, EveryLocalesDatesTypeAndSoDoesTheRefusalsExample) {
    for (const char* locale :
         {"ar_EG", "fa_IR", "th_TH", "he_IL", "de_DE", "en_US", "pl_PL", "fr_FR", "C"}) {
        SCOPED_TRACE(locale);
        DateLocaleScope scope(locale);
        ExpectTypedDatesTaken(*field);
        ScopedMessageDlg boxes;
        field->setDate(QDate(2026, 3, 15));
        TypeOver(*field, QStringLiteral("abc"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        const QString message = ToQString(boxes.Texts()[0]);
        const qsizetype from = message.indexOf(QStringLiteral("as in ")) + 6;
        const QString example = message.mid(from, message.indexOf(u';', from) - from);
        // Isolated from the message's words, as it is copied from the box.
        EXPECT_EQ(example, QChar(0x2068) + ToQString(DateToStr(Today())) + QChar(0x2069));
        // As shown, and as a keyboard types it, without the direction marks.
        QString unmarked = example;
        unmarked.removeIf([](QChar c) {
            return c == QChar(0x200F) || c == QChar(0x200E) || c == QChar(0x061C) ||
                   c == QChar(0x2068) || c == QChar(0x2069);
        });
        for (const QString& typed : {example, unmarked}) {
            field->setDate(QDate(2026, 3, 15));
            TypeOver(*field, typed);
            QTest::keyClick(field, Qt::Key_Return);
            EXPECT_EQ(field->date(), QDate::currentDate()) << ToStdString(typed);
        }
        EXPECT_EQ(boxes.Calls().size(), 1u);
    }
}

// An Egyptian date typed with ASCII digits or with the locale's, with the direction marks the
// locale writes or without them, is the date typed, and the field shows it in the locale's form.
TEST_F(DateField, AnEgyptianDateTypesWithEitherDigitsWithOrWithoutMarks) {
    DateLocaleScope egyptian("ar_EG");
    const QDate typed(2026, 11, 4);
    for (const QString& text :
         {QStringLiteral("4/11/2026"), QStringLiteral("04/11/2026"),
          QStringLiteral("4\u200F/11\u200F/2026"),
          QStringLiteral("\u0664/\u0661\u0661/\u0662\u0660\u0662\u0666"),
          QStringLiteral("\u0664\u200F/\u0661\u0661\u200F/\u0662\u0660\u0662\u0666")}) {
        SCOPED_TRACE(ToStdString(text));
        ScopedMessageDlg boxes;
        field->setDate(QDate(2026, 3, 15));
        TypeOver(*field, text);
        EXPECT_EQ(field->date(), typed);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(boxes.Calls().empty());
        EXPECT_EQ(field->text(),
                  QStringLiteral("\u0664\u200F/\u0661\u0661\u200F/\u0662\u0660\u0662\u0666"));
    }
}

// A Persian user types today's date in the solar calendar and it is today (it was booked six
// centuries back); the field and its calendar show the solar calendar's days.
TEST(DateFieldPersian, TodaysSolarDateTypedIsToday) {
    TestFolders folders;
    FakeShellServices shell{folders.UsersDataPath()};
    shell.state.LangPath = folders.DataPath() + "LangEN/";
    DateLocaleScope persian("fa_IR");
    TDateField field;
    const QCalendar solar(QCalendar::System::Jalali);
    EXPECT_EQ(field.calendarWidget()->calendar().name(), solar.name());
    const QCalendar::YearMonthDay today = solar.partsFromDate(QDate::currentDate());
    ScopedMessageDlg boxes;
    field.setDate(QDate(2026, 3, 15));
    TypeOver(field, QStringLiteral("%1/%2/%3")
                        .arg(today.year)
                        .arg(today.month, 2, 10, QLatin1Char('0'))
                        .arg(today.day, 2, 10, QLatin1Char('0')));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.date(), QDate::currentDate());
    EXPECT_TRUE(boxes.Calls().empty());
    EXPECT_EQ(field.text(), DateLocale().toString(QDate::currentDate(), u"yyyy/M/d", solar));
}

// Every calendar pop-up paints the locale's weekend, the days that are not its working days: the
// widget's own Saturday and Sunday are working days in Iran.
TEST(DateFieldCalendar, PaintsTheLocalesWeekend) {
    const struct {
        const char* locale;
        std::vector<Qt::DayOfWeek> weekend;
    } cases[] = {{"fa_IR", {Qt::Friday}},
                 {"ar_EG", {Qt::Friday, Qt::Saturday}},
                 {"de_DE", {Qt::Saturday, Qt::Sunday}},
                 {"C", {Qt::Saturday, Qt::Sunday}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        DateLocaleScope scope(c.locale);
        TDateField field;
        for (int day = Qt::Monday; day <= Qt::Sunday; ++day) {
            const auto weekday = static_cast<Qt::DayOfWeek>(day);
            const bool weekend = std::ranges::find(c.weekend, weekday) != c.weekend.end();
            const QTextCharFormat format = field.calendarWidget()->weekdayTextFormat(weekday);
            EXPECT_EQ(format.foreground().color() == QColor(Qt::red), weekend) << day;
        }
    }
}

// A date far from today and the budget's dates is asked about in a real box while the event
// loop runs, the date written out: No, and Enter (the box's default), keep the field's date and
// Yes takes the date typed; the Enter that finished the typing goes no further, the next one
// reaches the dialog. While it is typed it is not the field's date: what follows the field (the
// filter's order of its days, a preview) sees the far date only once it is meant, and nothing at
// all when it is not.
TEST_F(DateField, AFarYearIsAskedAboutInABoxWhileTheEventLoopRuns) {
    const QDate held = QDate::currentDate(), far(1405, 9, 22);
    const struct {
        const char* what;
        std::function<void(QMessageBox&)> answer;
        bool taken;
    } answers[] = {
        {"No", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, false},
        {"Yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, true},
        {"Enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, false},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.what);
        field->setDate(held);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QSignalSpy changed(field, &TDateField::dateChanged);
        TypeOver(*field, TypedDate(far));
        EXPECT_EQ(field->date(), held);
        EXPECT_EQ(changed.count(), 0);
        QString shown;
        bool fieldAsked = false;
        QTimer::singleShot(0, [&shown, &fieldAsked, &a] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->text();
            fieldAsked = box->isVisible();
            a.answer(*box);
        });
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(fieldAsked);
        EXPECT_TRUE(shown.contains(ToQString(LongDateToStr(FromQDate(far))))) << ToStdString(shown);
        EXPECT_TRUE(shown.contains(TypedDate(far))) << ToStdString(shown);
        EXPECT_EQ(field->date(), a.taken ? far : held);
        EXPECT_EQ(changed.count(), a.taken ? 1 : 0);
        EXPECT_EQ(accepted.count(), 0);
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(accepted.count(), 1);
        dialog.show();
    }
}

// Far means far from today and from the open budget's own dates: a budget whose pays, numbers
// and automatic charges go back decades takes their years without a question, and one that
// holds no dates is judged by today alone; a folder whose tables cannot be read asks.
TEST(FarDates, TodayAndTheBudgetsDatesAreNear) {
    TestFolders folders;
    const std::string empty = folders.MakeBudget("Empty"), old = folders.MakeBudget("Old");
    AppendRow(old, tbl::PayHistory, {{fld::ID, 5}, {fld::DateEvent, EncodeDate(1990, 5, 1)}});
    AppendRow(old, tbl::Numbers, {{fld::ID, 6}, {fld::DateBegin, EncodeDate(1975, 1, 1)}});
    AppendRow(old, tbl::PayAutoCharges, {{fld::ID, 7}, {fld::DateBegin, EncodeDate(2001, 1, 1)}});
    const TDateTime today = Today();
    EXPECT_EQ(BudgetDaySpan(empty).has_value(), false);
    const std::optional<TDaySpan> span = BudgetDaySpan(old);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(span->First, EncodeDate(1975, 1, 1));
    EXPECT_EQ(span->Last, EncodeDate(2001, 1, 1));
    const struct {
        std::string folder;
        TDateTime day;
        bool far;
    } cases[] = {
        {"", today, false},
        {"", today + 9 * 365, false},
        {"", today + 11 * 365, true},
        {"", today - 11 * 365, true},
        {empty, today - 11 * 365, true},
        {old, EncodeDate(1966, 1, 1), false},
        {old, EncodeDate(1964, 12, 1), true},
        {old, EncodeDate(1995, 7, 7), false},
        {old, today + 11 * 365, true},
        {old, EncodeDate(1405, 9, 22), true},
        {folders.Root() + "/missing", EncodeDate(1995, 7, 7), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + DateToStr(c.day));
        EXPECT_EQ(FarFromTheBudget(c.day, c.folder), c.far);
    }
}

// The field asks by the open budget's dates: a date among them is taken without a question.
TEST_F(DateField, ADateNearTheOpenBudgetsDatesIsNotAskedAbout) {
    const std::string budget = folders.MakeBudget();
    AppendRow(budget, tbl::PayHistory, {{fld::ID, 5}, {fld::DateEvent, EncodeDate(1980, 5, 1)}});
    shell.state.BudgetPath = budget;
    shell.state.IDBudget = 1;
    for (const auto& [typed, asked] :
         {std::pair{QDate(1984, 2, 29), false}, std::pair{QDate(1960, 2, 29), true}}) {
        SCOPED_TRACE(ToStdString(typed.toString(Qt::ISODate)));
        ScopedMessageDlg boxes(mrYes);
        field->setDate(QDate::currentDate());
        TypeOver(*field, TypedDate(typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(boxes.Calls().size(), asked ? 1u : 0u);
        EXPECT_EQ(field->date(), typed);
    }
}

// Enter finishes the typing: the text is shown in the format and the dialog's OK follows.
TEST_F(DateField, EnterShowsTheDateInTheFormatAndReachesTheDialog) {
    field->setDate(QDate(2025, 1, 31));
    TypeOver(*field, TypedDate(QDate(2026, 2, 1), true));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->date(), QDate(2026, 2, 1));
    EXPECT_EQ(field->text(), TypedDate(QDate(2026, 2, 1)));
    EXPECT_EQ(accepted.count(), 1);
}

// A text that names no date: one message naming it, the date the field held before the typing
// comes back, and the Enter goes no further than the field.
TEST_F(DateField, ATextThatIsNoDateIsRefusedAndTheEarlierDateStays) {
    const QDate held(2026, 3, 15);
    const QString noLeapDay =
        TypedDate(QDate(2027, 2, 28)).replace(QStringLiteral("28"), QStringLiteral("29"));
    const QString twoDigitYear =
        TypedDate(QDate(2026, 7, 4)).replace(QStringLiteral("2026"), QStringLiteral("26"));
    for (const QString& typed : {noLeapDay, twoDigitYear, QStringLiteral("abc"), QString()}) {
        SCOPED_TRACE(ToStdString(typed));
        field->setDate(held);
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        ScopedMessageDlg boxes;
        // While the text names no date the field's date stays, and its text is red.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, typed);
        EXPECT_EQ(field->date(), held);
        EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::red));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].Type, TMsgDlgType::mtError);
        EXPECT_NE(boxes.Texts()[0].find("\"" + ToStdString(typed) + "\" is not a date"),
                  std::string::npos);
        EXPECT_EQ(field->date(), held);
        EXPECT_EQ(field->text(), TypedDate(held));
        EXPECT_NE(field->palette().color(QPalette::Text), QColor(Qt::red));
        EXPECT_EQ(accepted.count(), 0);
    }
}

// A date typed over part of the text, which named another date on the way, is refused whole:
// the date of the typing's start comes back, not the one passed on the way.
TEST_F(DateField, ARefusedTextBringsBackTheDateOfTheTypingsStart) {
    field->setDate(QDate(2026, 6, 15));
    field->setSelection(0, 2);                     // "15"
    QTest::keyClicks(field, QStringLiteral("3"));  // 3 June, a date
    EXPECT_EQ(field->date(), QDate(2026, 6, 3));
    QTest::keyClicks(field, QStringLiteral("1"));  // 31 June, none
    EXPECT_EQ(field->date(), QDate(2026, 6, 15));
    ScopedMessageDlg boxes;
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(field->date(), QDate(2026, 6, 15));
}

// A click on OK leaves the field: a typed date is the date the dialog takes; a text that names
// none ("31.04.2026") is refused, and the click that brought the refusal books nothing (it booked
// the earlier date) and gives the field the focus back. The next click on OK takes the date shown.
// A date far from today brings a question, and the click that brought it books nothing either,
// whatever the answer: the user sees the field's date first.
TEST_F(DateField, AClickOnOKThatBroughtARefusalOrAQuestionBooksNothing) {
    // This year's days, which no question is asked about.
    const int year = QDate::currentDate().year();
    const QDate held(year, 3, 15), april30(year, 4, 30), far = QDate::currentDate().addYears(40);
    const QString april31 = TypedDate(april30).replace(QStringLiteral("30"), QStringLiteral("31"));
    struct Case {
        QString typed;
        int answer;
        bool boxed;   // a refusal or a question came up
        QDate taken;  // the date the dialog takes
    };
    for (const Case& c :
         {Case{TypedDate(april30), mrOk, false, april30}, Case{april31, mrOk, true, held},
          Case{TypedDate(far), mrNo, true, held}, Case{TypedDate(far), mrYes, true, far}}) {
        SCOPED_TRACE(ToStdString(c.typed) + " " + std::to_string(c.answer));
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        field->setDate(held);
        field->setFocus();
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        ScopedMessageDlg boxes(c.answer);
        TypeOver(*field, c.typed);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(boxes.Calls().size(), c.boxed ? 1u : 0u);
        if (c.boxed) {
            EXPECT_EQ(accepted.count(), 0);
            EXPECT_TRUE(field->hasFocus());
            EXPECT_EQ(field->text(), TypedDate(c.taken));
            QTest::mouseClick(ok, Qt::LeftButton);
        }
        EXPECT_EQ(accepted.count(), 1);
        EXPECT_EQ(boxes.Calls().size(), c.boxed ? 1u : 0u);
        EXPECT_EQ(field->date(), c.taken);
    }
}

// A date pasted from a spreadsheet's cell brings a line break: it goes, so that a date is taken
// and a text that names none is named on one line. Tab away from a refused text brings the
// focus back to the field, as a click does.
TEST_F(DateField, APastedCellIsReadOnOneLineAndARefusalKeepsTheFocus) {
    const QDate held(2026, 3, 15);
    const QString twoDigitYear =
        TypedDate(QDate(2026, 1, 1)).replace(QStringLiteral("2026"), QStringLiteral("26"));
    const struct {
        QString pasted;
        QString shown;  // the field's text once pasted
        bool refused;
    } cases[] = {{TypedDate(QDate(2026, 2, 1)) + QStringLiteral("\r\n"),
                  TypedDate(QDate(2026, 2, 1)), false},
                 {twoDigitYear + QStringLiteral("\n"), twoDigitYear, true}};
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    for (const auto& c : cases) {
        SCOPED_TRACE(ToStdString(c.pasted));
        field->setDate(held);
        field->setFocus();
        ScopedMessageDlg boxes;
        PasteInto(*field, c.pasted);
        EXPECT_EQ(field->text(), c.shown);
        QTest::keyClick(field, Qt::Key_Tab);
        QCoreApplication::processEvents();
        ASSERT_EQ(boxes.Calls().size(), c.refused ? 1u : 0u);
        if (c.refused) {
            EXPECT_NE(boxes.Texts()[0].find("\"" + ToStdString(c.shown) + "\" is not a date"),
                      std::string::npos);
            EXPECT_TRUE(field->hasFocus());
            EXPECT_EQ(field->date(), held);
        } else {
            EXPECT_TRUE(ok->hasFocus());
            EXPECT_EQ(field->date(), QDate(2026, 2, 1));
        }
    }
}

TEST_F(DateField, TheCalendarAndTheArrowKeysSetTheDate) {
    QSignalSpy changed(field, &TDateField::dateChanged);
    field->setDate(QDate(2028, 2, 28));
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(field->date(), QDate(2028, 2, 29));
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(field->date(), QDate(2028, 2, 27));
    QTest::keyClick(field, Qt::Key_F4);
    ASSERT_TRUE(field->calendarWidget()->isVisible());
    EXPECT_EQ(field->calendarWidget()->selectedDate(), QDate(2028, 2, 27));
    emit field->calendarWidget()->clicked(QDate(1999, 12, 31));
    EXPECT_FALSE(field->calendarWidget()->isVisible());
    EXPECT_EQ(field->date(), QDate(1999, 12, 31));
    EXPECT_EQ(field->text(), TypedDate(QDate(1999, 12, 31)));
    EXPECT_EQ(changed.count(), 5);
    // The same day again changes nothing.
    field->setDate(QDate(1999, 12, 31));
    EXPECT_EQ(changed.count(), 5);
}

}  // namespace
