// The schedule dialog on a schedule record: the record shown and written back through every
// panel, the all-months day list, the tri-state all-boxes, the priority labels, OK and Exit.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendar>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "RecordedHelp.h"
#include "common/DateLocaleScope.h"
#include "common/OpenBudget.h"
#include "common/ScopedMessageDlg.h"
#include "pays/Formschedule.h"
#include "platform/Text.h"
#include "store/FieldRules.h"

namespace {

Schedule Default() {
    Schedule schedule;
    SetDefaultSchedule(schedule);
    schedule.ID = 42;
    return schedule;
}

class ScheduleDialog : public OpenBudget {
protected:
    // The dialog on `record` in the mode, for a charge that begins on `from`, shown (not modal).
    TfSchedule* Open(char mode, TDateTime from = Today()) {
        dialog = new TfSchedule(nullptr);
        dialog->ChargeName = "Rent";
        dialog->From = from;
        dialog->Mode = mode;
        dialog->Target = &record;
        dialog->Confirmed = &confirmed;
        dialog->show();
        return dialog;
    }
    // The day index every month's list shows, January first.
    std::vector<int> MonthIndexes() const {
        std::vector<int> indexes;
        for (const QComboBox* list : dialog->ComboBoxM) indexes.push_back(list->currentIndex());
        return indexes;
    }
    void Ok() {
        dialog->BitBtnOK->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Schedule record = Default();
    bool confirmed = true;  // the dialog sets it false when it opens
    QPointer<TfSchedule> dialog;
};

TEST_F(ScheduleDialog, TheNewChargesScheduleOpensWithItsTextsAndOkWritesItUnchanged) {
    Open('A');
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(ToStdString(dialog->LabelHeader->text()), "Schedule of the new charge 'Rent'");
    EXPECT_EQ(ToStdString(dialog->SpBtnByMonth->text()), "By months");
    EXPECT_EQ(dialog->ComboBoxM[1]->count(), 30);
    EXPECT_EQ(ToStdString(dialog->ComboBoxM[1]->itemText(29)), "last");
    EXPECT_EQ(dialog->ComboBoxM[3]->count(), 30);
    EXPECT_EQ(dialog->ComboBoxM[0]->count(), 31);
    EXPECT_TRUE(dialog->SpBtnByMonth->isChecked());
    EXPECT_TRUE(dialog->PanelByMonth->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->PanelByWeek->isVisibleTo(dialog));
    EXPECT_EQ(dialog->CheckBoxMAll->checkState(), Qt::Checked);
    EXPECT_FALSE(dialog->MemoDescript->toPlainText().isEmpty());
    EXPECT_TRUE(dialog->BitBtnOK->isEnabled());  // a proposed schedule is taken unchanged
    Ok();
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(EncodeMonthesDays(record), EncodeMonthesDays(Default()));
    EXPECT_EQ(EncodeWeekDays(record), "YYYYYYY");
    EXPECT_EQ(record.Priority, 5);
    EXPECT_EQ(record.Periodicity, 'M');
    EXPECT_EQ(record.ID, 42);
}

TEST_F(ScheduleDialog, TheAllMonthsDayListFitsEachMonthsLength) {
    // choice (day) -> February's index, April's, January's
    const struct {
        int day, february, april, january;
    } cases[] = {
        {1, 0, 0, 0}, {27, 26, 26, 26}, {28, 29, 27, 27}, {30, 29, 29, 29}, {31, 29, 29, 30}};
    for (const auto& c : cases) {
        Open('E');
        dialog->ComboBoxMAll->setCurrentIndex(c.day - 1);
        dialog->ComboBoxMAllChange(c.day - 1);
        EXPECT_EQ(dialog->ComboBoxM[1]->currentIndex(), c.february) << c.day;
        for (const int thirty : {3, 5, 8, 10})
            EXPECT_EQ(dialog->ComboBoxM[thirty]->currentIndex(), c.april) << c.day;
        for (const int long_ : {0, 2, 4, 6, 7, 9, 11})
            EXPECT_EQ(dialog->ComboBoxM[long_]->currentIndex(), c.january) << c.day;
        EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
        Ok();
        EXPECT_EQ(record.Months[1].LastDay, c.day >= 28) << c.day;
        EXPECT_EQ(record.Months[1].Day, c.february + 1) << c.day;
        EXPECT_EQ(record.Months[3].Day, c.april + 1) << c.day;
    }
}

TEST_F(ScheduleDialog, TheAllBoxesFollowTheUsersClicksAndSetEveryBoxWhenClicked) {
    Open('E');
    EXPECT_FALSE(dialog->BitBtnOK->isEnabled());
    EXPECT_EQ(dialog->ComboBoxMAll->currentIndex(), -1);
    QTest::mouseClick(dialog->CheckBoxM[2], Qt::LeftButton);  // March off
    EXPECT_EQ(dialog->CheckBoxMAll->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
    for (int m = 0; m < 12; ++m)
        if (m != 2) dialog->CheckBoxM[m]->click();
    EXPECT_EQ(dialog->CheckBoxMAll->checkState(), Qt::Unchecked);
    for (QCheckBox* month : dialog->CheckBoxM) month->click();
    EXPECT_EQ(dialog->CheckBoxMAll->checkState(), Qt::Checked);

    // A click on a grayed box checks it and every month; on a checked one unchecks them all.
    dialog->CheckBoxM[5]->click();
    dialog->CheckBoxMAll->click();
    EXPECT_EQ(dialog->CheckBoxMAll->checkState(), Qt::Checked);
    for (const QCheckBox* month : dialog->CheckBoxM) EXPECT_TRUE(month->isChecked());
    dialog->CheckBoxMAll->click();
    for (const QCheckBox* month : dialog->CheckBoxM) EXPECT_FALSE(month->isChecked());

    // The weekdays alike.
    dialog->CheckBoxD[6]->click();
    EXPECT_EQ(dialog->CheckBoxDAll->checkState(), Qt::PartiallyChecked);
    dialog->CheckBoxDAll->click();
    for (const QCheckBox* day : dialog->CheckBoxD) EXPECT_TRUE(day->isChecked());
    dialog->CheckBoxDAll->click();
    EXPECT_EQ(dialog->CheckBoxDAll->checkState(), Qt::Unchecked);
    Ok();
    // No month and no weekday: taken as it is.
    EXPECT_EQ(EncodeWeekDays(record), "NNNNNNN");
    for (const ScheduleMonth& month : record.Months) EXPECT_FALSE(month.On);
}

TEST_F(ScheduleDialog, ARecordOpensAsStoredAndEveryPanelIsWrittenBack) {
    record.Periodicity = 'W';
    record.UnitaryDate = EncodeDate(2024, 5, 3);
    record.Months[1] = {true, 32, true};    // February's last day, as the table gives it back
    record.Months[3] = {false, 31, false};  // a day April lacks
    record.Months[6] = {true, 17, false};
    DecodeWeekDays("YNYNYNN", record);
    record.Priority = 3;
    Open('E');
    EXPECT_EQ(ToStdString(dialog->LabelHeader->text()), "Schedule of the charge 'Rent'");
    EXPECT_TRUE(dialog->SpBtnByWeek->isChecked());
    EXPECT_TRUE(dialog->PanelByWeek->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->PanelByMonth->isVisibleTo(dialog));
    EXPECT_EQ(dialog->ComboBoxM[1]->currentIndex(), 29);
    EXPECT_EQ(dialog->ComboBoxM[3]->currentIndex(), 29);
    EXPECT_EQ(dialog->CheckBoxMAll->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dialog->CheckBoxDAll->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(dialog->BitBtnOK->isEnabled());

    dialog->TrackBarPriority->setValue(7);
    for (int p = 0; p < 10; ++p) EXPECT_EQ(dialog->LabelPrty[p]->font().bold(), p == 6) << p;
    EXPECT_TRUE(dialog->BitBtnOK->isEnabled());
    dialog->SpBtnUnitary->click();
    EXPECT_TRUE(dialog->PanelUnitary->isVisibleTo(dialog));
    EXPECT_EQ(ToStdString(dialog->LabelDate->text()), DateToStr(EncodeDate(2024, 5, 3)));
    Ok();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(record.Periodicity, 'U');
    EXPECT_EQ(record.UnitaryDate, EncodeDate(2024, 5, 3));
    EXPECT_EQ(record.Priority, 7);
    EXPECT_EQ(record.Months[1].Day, 30);
    EXPECT_TRUE(record.Months[1].LastDay);
    EXPECT_EQ(record.Months[3].Day, 30);
    EXPECT_EQ(record.Months[6].Day, 17);
    EXPECT_EQ(EncodeWeekDays(record), "YNYNYNN");
}

TEST_F(ScheduleDialog, ExitAfterChangesLeavesTheRecordAndConfirmedAlone) {
    const std::string months = EncodeMonthesDays(record);
    Open('A');
    dialog->CheckBoxM[0]->click();
    dialog->TrackBarPriority->setValue(9);
    dialog->SpBtnByWeek->click();
    dialog->BtnExit->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(EncodeMonthesDays(record), months);
    EXPECT_EQ(record.Priority, 5);
    EXPECT_EQ(record.Periodicity, 'M');
}

// The one-time day takes the days every date field takes: a day picked in the calendar after
// 31.12.9998 or before 01.01.0001 (one that no date holds included) is refused with the date
// fields' message and the calendar keeps the day it had; the first and the last day are taken.
TEST_F(ScheduleDialog, TheOneTimeDayTakesTheProgramsDaysAndRefusesOthersVisibly) {
    const ScopedMessageDlg messages;
    record.Periodicity = 'U';
    record.UnitaryDate = EncodeDate(9998, 12, 30);
    Open('E');
    QCalendarWidget& calendar = *dialog->MonthCalendar1;
    QAbstractItemView* days = calendar.findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    days->setFocus();
    const auto refusal = [](const QDate& day) {
        return "\"" + DateToStr(day) + "\" lies outside the days the program computes with, " +
               DateToStr(FirstProgramDay()) + " to " + DateToStr(LastProgramDay()) +
               "; the field keeps the date it had.";
    };
    const struct {
        const char* what;
        std::function<void()> pick;
        QDate refused;  // invalid when the day is taken
        QDate shown;
    } cases[] = {
        {"the last day by key", [&] { QTest::keyClick(days, Qt::Key_Right); }, {}, {9998, 12, 31}},
        {"the day after by key",
         [&] { QTest::keyClick(days, Qt::Key_Right); },
         {9999, 1, 1},
         {9998, 12, 31}},
        {"the last day of 9999",
         [&] {
             calendar.setSelectedDate({9999, 12, 31});
         },
         {9999, 12, 31},
         {9998, 12, 31}},
        {"the first day",
         [&] {
             calendar.setSelectedDate({1, 1, 1});
         },
         {},
         {1, 1, 1}},
        {"the day before by key",
         [&] { QTest::keyClick(days, Qt::Key_Left); },
         {-1, 12, 31},
         {1, 1, 1}},
        {"a day before year 1",
         [&] {
             calendar.setSelectedDate({-5, 3, 1});
         },
         {-5, 3, 1},
         {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t shownMessages = messages.Calls().size();
        c.pick();
        EXPECT_EQ(calendar.selectedDate(), c.shown);
        EXPECT_EQ(ToStdString(dialog->LabelDate->text()), DateToStr(c.shown));
        if (c.refused.isValid()) {
            ASSERT_EQ(messages.Calls().size(), shownMessages + 1);
            EXPECT_EQ(messages.Calls().back().Text, refusal(c.refused));
        } else {
            EXPECT_EQ(messages.Calls().size(), shownMessages);
        }
    }
    dialog->TrackBarPriority->setValue(2);
    Ok();
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(record.UnitaryDate, FirstProgramDay());
}

// A day stored by an older version outside the program's days opens as stored, without a
// message, and OK keeps it when the calendar is left alone.
TEST_F(ScheduleDialog, AStoredDayOutsideTheProgramsDaysOpensAndStaysAsStored) {
    const ScopedMessageDlg messages;
    record.Periodicity = 'M';
    record.UnitaryDate = EncodeDate(9999, 12, 31);
    Open('E');
    EXPECT_EQ(dialog->MonthCalendar1->selectedDate(), QDate(9999, 12, 31));
    dialog->TrackBarPriority->setValue(2);
    Ok();
    EXPECT_EQ(record.UnitaryDate, EncodeDate(9999, 12, 31));
    EXPECT_EQ(record.Priority, 2);
    EXPECT_TRUE(messages.Calls().empty());
}

// A Persian user's one-time day is picked in the solar calendar's months and shown in its
// dates, as every date of the program; the day stored is the same day.
TEST_F(ScheduleDialog, TheOneTimeDayIsPickedInTheUsersCalendar) {
    const DateLocaleScope persian("fa_IR");
    const ScopedMessageDlg messages;
    record.Periodicity = 'U';
    record.UnitaryDate = EncodeDate(2026, 12, 13);
    Open('E');
    QCalendarWidget& calendar = *dialog->MonthCalendar1;
    EXPECT_EQ(calendar.calendar().name(), QCalendar(QCalendar::System::Jalali).name());
    EXPECT_EQ(calendar.yearShown(), 1405);
    EXPECT_EQ(calendar.monthShown(), 9);
    EXPECT_EQ(dialog->LabelDate->text(),
              QStringLiteral("\u06F1\u06F4\u06F0\u06F5/\u06F9/\u06F2\u06F2"));
    QAbstractItemView* days = calendar.findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    days->setFocus();
    QTest::keyClick(days, Qt::Key_Right);
    EXPECT_EQ(dialog->LabelDate->text(),
              QStringLiteral("\u06F1\u06F4\u06F0\u06F5/\u06F9/\u06F2\u06F3"));
    dialog->TrackBarPriority->setValue(2);
    Ok();
    EXPECT_TRUE(messages.Calls().empty());
    EXPECT_EQ(record.UnitaryDate, EncodeDate(2026, 12, 14));
}

// A Persian user's months are those of the solar calendar, a schedule's Gregorian ones: under
// the month boxes the dialog says so and shows the days on which the charge falls due in the
// solar calendar from its first day, as the boxes and lists stand at each change ("every month
// on day 1" begun on 1 Mehr 1405 falls due on 9 Mehr, 10 Aban, 10 Azar). OK stores the months as
// they were. Under the Gregorian calendar the dialog shows nothing more.
TEST_F(ScheduleDialog, UnderThePersianCalendarTheMonthsShowTheirDaysInIt) {
    Open('E');
    EXPECT_FALSE(dialog->LabelGregorian->isVisibleTo(dialog));
    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    const DateLocaleScope persian("fa_IR");
    const TDateTime mehrFirst = EncodeDate(2026, 9, 23);
    const auto days = [](std::initializer_list<TYearMonthDay> gregorian) {
        std::string text;
        for (const auto& [year, month, day] : gregorian)
            text += (text.empty() ? "" : ", ") + DateToStr(EncodeDate(year, month, day));
        return text;
    };
    const auto shown = [this] { return ToStdString(dialog->LabelGregorian->text()); };
    Open('E', mehrFirst);
    EXPECT_TRUE(dialog->LabelGregorian->isVisibleTo(dialog));
    EXPECT_NE(shown().find("Gregorian"), std::string::npos) << shown();
    EXPECT_NE(shown().find(DateToStr(mehrFirst)), std::string::npos) << shown();
    EXPECT_NE(shown().find(days({{2026, 10, 1}, {2026, 11, 1}, {2026, 12, 1}})), std::string::npos)
        << shown();
    EXPECT_NE(shown().find("\u06F1\u06F4\u06F0\u06F5/\u06F7/\u06F9"), std::string::npos)
        << shown();  // 9 Mehr 1405
    QTest::mouseClick(dialog->CheckBoxM[9], Qt::LeftButton);  // October off
    EXPECT_NE(shown().find(days({{2026, 11, 1}, {2026, 12, 1}, {2027, 1, 1}})), std::string::npos)
        << shown();
    dialog->ComboBoxMAll->setCurrentIndex(14);
    dialog->ComboBoxMAllChange(14);
    EXPECT_NE(shown().find(days({{2026, 11, 15}, {2026, 12, 15}, {2027, 1, 15}})),
              std::string::npos)
        << shown();
    dialog->SpBtnByWeek->click();
    EXPECT_FALSE(dialog->LabelGregorian->isVisibleTo(dialog));
    dialog->SpBtnByMonth->click();
    Ok();
    EXPECT_TRUE(confirmed);
    EXPECT_FALSE(record.Months[9].On);
    EXPECT_EQ(record.Months[0].Day, 15);
}

TEST_F(ScheduleDialog, F1OpensTheSameHelpTopicAsTheHelpButton) {
    RecordedHelp help(shell.state.LangPath);
    Open('A');
    dialog->ButtonHelp->click();
    QTest::keyClick(dialog, Qt::Key_F1);
    EXPECT_EQ(help.Topics(), (std::vector<std::string>{"2512", "2512"}));
    dialog->close();
}

}  // namespace
