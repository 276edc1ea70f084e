// Schedules: the texts they are stored in, their descriptions in the language's words, and
// the schedule store of the open budget.
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/DateLocaleScope.h"
#include "common/OpenBudget.h"
#include "pays/Uscheduler.h"

namespace {

// Starts from the defaults, which have every month on, then gives all twelve months the same day
// with priority 3. Each description below therefore ends in "p3" or "priority 3".
Schedule ByMonth(int day) {
    Schedule schedule;
    SetDefaultSchedule(schedule);
    schedule.Priority = 3;
    for (ScheduleMonth& month : schedule.Months) month.Day = day;
    return schedule;
}

// The text holds one Y or N per weekday, Monday first. With the marked texts, "YNYNNNY" is
// described as "Mo, We, Su". The month days are left at 1 from ByMonth.
Schedule ByWeek(std::string_view days) {
    Schedule schedule = ByMonth(1);
    schedule.Periodicity = 'W';
    DecodeWeekDays(days, schedule);
    return schedule;
}

// Months[1] is February. Whatever day is kept, a month flagged LastDay is written as 32 in the
// month text, so "Y32" appears below for a day of 30 or 20.
void FebruaryLastDay(Schedule& schedule, int day = 30) {
    schedule.Months[1].Day = day;
    schedule.Months[1].LastDay = true;
}

// Adds language texts to the OpenBudget fixture, whose shell, folders and Column the tests use.
class Schedules : public OpenBudget {
protected:
    // Texts that show which key was used.
    void UseMarkedTexts() {
        // Points the language path at a folder under the fixture's root, so that DescribeSchedule
        // reads the Schedule.lng written next.
        shell.state.LangPath = folders.Root() + "/marked/";
        std::filesystem::create_directories(shell.state.LangPath);
        // Each text differs from the English one, so a description shows which key it came from.
        // "day [NDay] ([NDay])" shows that both placeholders are filled, as in "day 15 (15)".
        std::ofstream(shell.state.LangPath + "Schedule.lng")
            << "[Schedule]\nCheckBoxD1=Mo\nCheckBoxD2=Tu\nCheckBoxD3=We\nCheckBoxD4=Th\n"
               "CheckBoxD5=Fr\nCheckBoxD6=Sa\nCheckBoxD7=Su\n"
               "[ScheduleStr]\nUnitaryStr=on [date] and [date]\nEmptyScheduleStr=never\n"
               "MonthStr=months:\nEachMmonthOnOneStr=day [NDay] ([NDay])\nEachDaysStr=daily\n"
               "LastDayStr=last\nPriorityStr=p[prty]\n";
    }
};

}  // namespace

TEST(ScheduleTexts, MonthsAndWeekdaysAreStoredAsTextsAndReadBack) {
    Schedule schedule = ByMonth(15);
    schedule.Months[0].On = false;
    schedule.Months[11].Day = 1;
    FebruaryLastDay(schedule);
    schedule.WeekDays = {true, false, true, false, false, false, true};
    // Twelve slots of three characters each: an on flag and a two-digit day. January reads N15
    // because it is off, February Y32 because of its last day, and December Y01, zero-padded.
    EXPECT_EQ(EncodeMonthesDays(schedule), "N15Y32Y15Y15Y15Y15Y15Y15Y15Y15Y15Y01");
    EXPECT_EQ(EncodeWeekDays(schedule), "YNYNNNY");
    schedule.Months[1].On = false;
    // substr(3, 3) is February's slot: its on flag is written apart from the last-day 32.
    EXPECT_EQ(EncodeMonthesDays(schedule).substr(3, 3), "N32");

    Schedule read;
    DecodeMonthesDays(EncodeMonthesDays(schedule), read);
    DecodeWeekDays(EncodeWeekDays(schedule), read);
    EXPECT_FALSE(read.Months[0].On);
    EXPECT_EQ(read.Months[0].Day, 15);
    EXPECT_FALSE(read.Months[1].On);
    EXPECT_EQ(read.Months[1].Day, 32);  // February's last day reads back as 32
    EXPECT_TRUE(read.Months[1].LastDay);
    EXPECT_EQ(read.Months[11].Day, 1);
    EXPECT_FALSE(read.Months[11].LastDay);
    EXPECT_EQ(read.WeekDays, schedule.WeekDays);

    // What a shorter text lacks reads as off; a day cut to one digit is no day.
    DecodeMonthesDays("Y07Y1", read);
    // Only Monday is given; the six missing weekdays read as off, as the encoding "YNNNNNN" below
    // shows.
    DecodeWeekDays("Y", read);
    EXPECT_TRUE(read.Months[0].On && read.Months[0].Day == 7);
    EXPECT_TRUE(read.Months[1].On);
    // "Y1" turns February on but leaves its day at 0.
    EXPECT_EQ(read.Months[1].Day, 0);
    EXPECT_FALSE(read.Months[2].On);
    EXPECT_EQ(EncodeWeekDays(read), "YNNNNNN");
}

TEST(ScheduleTexts, ANewScheduleFallsOnTheFirstOfEveryMonth) {
    Schedule schedule;
    schedule.ID = 9;
    SetDefaultSchedule(schedule);
    // SetDefaultSchedule clears the ID as well as the days.
    EXPECT_EQ(schedule.ID, 0);
    EXPECT_EQ(schedule.Periodicity, 'M');
    EXPECT_EQ(schedule.UnitaryDate, Today());
    EXPECT_EQ(EncodeMonthesDays(schedule), "Y01Y01Y01Y01Y01Y01Y01Y01Y01Y01Y01Y01");
    EXPECT_EQ(EncodeWeekDays(schedule), "YYYYYYY");
    EXPECT_EQ(schedule.Priority, 5);
}

TEST_F(Schedules, DescriptionsNameTheDaysInTheLanguagesWords) {
    UseMarkedTexts();
    Schedule unitary = ByMonth(1);
    unitary.Periodicity = 'U';
    unitary.UnitaryDate = EncodeDate(2024, 2, 29);
    Schedule everyFifteenth = ByMonth(15);
    Schedule februaryLast = ByMonth(15);
    FebruaryLastDay(februaryLast);
    Schedule januaryAndMarch = ByMonth(5);
    // Index 0 is January and index 2 is March; only these two appear in the description.
    for (size_t i = 0; i < 12; ++i) januaryAndMarch.Months[i].On = i == 0 || i == 2;
    Schedule elevenMonths = ByMonth(10);
    // Index 6 is July. Once any month is off, each month that is on is listed, even with one
    // shared day.
    elevenMonths.Months[6].On = false;
    Schedule otherDay = ByMonth(10);
    otherDay.Months[4].Day = 11;
    Schedule noMonth = ByMonth(1);
    for (ScheduleMonth& month : noMonth.Months) month.On = false;
    Schedule unknown = ByMonth(1);
    // A periodicity other than U, M and W gives an empty description, as the last case expects.
    unknown.Periodicity = 'X';

    // UnitaryStr holds [date] twice; both are filled with the unitary date in the current date
    // format.
    const std::string date = DateToStr(unitary.UnitaryDate);
    const struct {
        const char* what;
        Schedule schedule;
        std::string description;
    } cases[] = {
        {"unitary", unitary, "on " + date + " and " + date + ", p3"},
        {"every month on one day", everyFifteenth, "day 15 (15), p3"},
        {"February on its last day", februaryLast,
         "months: 01.15, 02.last, 03.15, 04.15, 05.15, 06.15, 07.15, 08.15, 09.15, 10.15, "
         "11.15, 12.15, p3"},
        {"two months", januaryAndMarch, "months: 01.05, 03.05, p3"},
        {"eleven months on one day", elevenMonths,
         "months: 01.10, 02.10, 03.10, 04.10, 05.10, 06.10, 08.10, 09.10, 10.10, 11.10, 12.10, "
         "p3"},
        {"one month on another day", otherDay,
         "months: 01.10, 02.10, 03.10, 04.10, 05.11, 06.10, 07.10, 08.10, 09.10, 10.10, 11.10, "
         "12.10, p3"},
        {"no month", noMonth, "never, p3"},
        {"some weekdays", ByWeek("YNYNNNY"), "Mo, We, Su, p3"},
        {"every weekday", ByWeek("YYYYYYY"), "daily, p3"},
        {"no weekday", ByWeek("NNNNNNN"), "never, p3"},
        {"unknown periodicity", unknown, ""},
    };
    // c.what names the case that fails.
    for (const auto& c : cases) EXPECT_EQ(DescribeSchedule(c.schedule), c.description) << c.what;
}

TEST_F(Schedules, DescriptionsInEnglishAndWithoutALanguageFile) {
    Schedule schedule = ByMonth(15);
    EXPECT_EQ(DescribeSchedule(schedule), "Every month on day 15, priority 3");
    EXPECT_EQ(DescribeSchedule(ByWeek("NNNNNYY")), "Saturday, Sunday, priority 3");

    shell.state.LangPath = folders.Root() + "/no language/";
    // With no language file at that path every text is empty, and only the separator between the
    // days and the priority is left.
    EXPECT_EQ(DescribeSchedule(schedule), ", ");
}

// The next days of a schedule are the days the calendar gets (ExpandSchedule), however seldom
// they come (within nine years: the longest time between two of its days), within the program's
// days.
TEST(ScheduleTexts, TheNextDaysAreTheDaysTheScheduleFallsOn) {
    Schedule leapDay = ByMonth(29);
    // Only February is on, so the schedule falls just on 29 February.
    for (size_t i = 0; i < 12; ++i) leapDay.Months[i].On = i == 1;
    Schedule unitary = ByMonth(1);
    unitary.Periodicity = 'U';
    unitary.UnitaryDate = EncodeDate(2027, 5, 4);
    Schedule noMonth = ByMonth(1);
    for (ScheduleMonth& month : noMonth.Months) month.On = false;
    const struct {
        const char* what;
        Schedule schedule;
        TDateTime from;
        std::vector<TDateTime> next;
    } cases[] = {
        {"every first", ByMonth(1), EncodeDate(2026, 9, 23) + 0.5,
         {EncodeDate(2026, 10, 1), EncodeDate(2026, 11, 1), EncodeDate(2026, 12, 1)}},
        {"the 31st, from the day itself", ByMonth(31), EncodeDate(2026, 1, 31),
         {EncodeDate(2026, 1, 31), EncodeDate(2026, 3, 31), EncodeDate(2026, 5, 31)}},
        {"29 February, past a century that has none", leapDay, EncodeDate(2096, 3, 1),
         {EncodeDate(2104, 2, 29)}},
        {"Mondays", ByWeek("YNNNNNN"), EncodeDate(2026, 12, 16),
         {EncodeDate(2026, 12, 21), EncodeDate(2026, 12, 28), EncodeDate(2027, 1, 4)}},
        {"once, ahead", unitary, EncodeDate(2026, 1, 1), {EncodeDate(2027, 5, 4)}},
        {"once, behind", unitary, EncodeDate(2027, 5, 5), {}},
        {"no month", noMonth, EncodeDate(2026, 1, 1), {}},
        {"the program's last days", ByMonth(1), EncodeDate(9998, 11, 15),
         {EncodeDate(9998, 12, 1)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextScheduleDays(c.schedule, c.from, kShownScheduleDays), c.next) << c.what;
}

// Under the Persian calendar a by-month schedule's months are still Gregorian ones: "Every month
// on day 1" begun on 1 Mehr 1405 falls due on 9 Mehr, 10 Aban and 10 Azar. Its description says
// so, and the text of its next days shows them in the solar calendar; under the Gregorian
// calendar neither says a word more.
TEST_F(Schedules, UnderAnotherCalendarTheMonthsAreSaidToBeGregorianWithTheUsersDays) {
    const Schedule everyFirst = ByMonth(1);
    const TDateTime mehrFirst = EncodeDate(2026, 9, 23);
    EXPECT_EQ(DescribeSchedule(everyFirst), "Every month on day 1, priority 3");
    // Under a Gregorian-date locale there is nothing to add.
    EXPECT_EQ(GregorianMonthsText(everyFirst, mehrFirst), "");

    // From here on dates are written the Persian way, as the next line's expected text shows.
    const DateLocaleScope persian("fa_IR");
    EXPECT_EQ(DateToStr(EncodeDate(2026, 10, 1)), "\u06F1\u06F4\u06F0\u06F5/\u06F7/\u06F9");
    EXPECT_EQ(DescribeSchedule(everyFirst),
              "Every month on day 1 (Gregorian months), priority 3");
    Schedule twoMonths = everyFirst;
    // Index 0 is January and index 9 is October.
    for (size_t i = 0; i < 12; ++i) twoMonths.Months[i].On = i == 0 || i == 9;
    EXPECT_EQ(DescribeSchedule(twoMonths), "Months and days: 01.01, 10.01 (Gregorian months), "
                                           "priority 3");
    // The text lists the same three next days that NextScheduleDays gives from mehrFirst, each in
    // the user's date format.
    EXPECT_EQ(GregorianMonthsText(everyFirst, mehrFirst),
              "The months are Gregorian ones. In your calendar, from " + DateToStr(mehrFirst) +
                  " on, the charge falls due on " + DateToStr(EncodeDate(2026, 10, 1)) + ", " +
                  DateToStr(EncodeDate(2026, 11, 1)) + ", " + DateToStr(EncodeDate(2026, 12, 1)) +
                  ".");
    // Weekdays and a single day are the same in every calendar.
    EXPECT_EQ(GregorianMonthsText(ByWeek("YYYYYYY"), mehrFirst), "");
    EXPECT_EQ(DescribeSchedule(ByWeek("NNNNNYY")), "Saturday, Sunday, priority 3");
}

TEST_F(Schedules, TheStoreKeepsEveryScheduleUnderAnIdOfItsOwn) {
    // The store starts empty, so the first free ID is 1.
    EXPECT_EQ(NextScheduleId(), 1);
    Schedule first = ByWeek("YNNNNNN");
    first.UnitaryDate = EncodeDate(2024, 5, 6);
    EXPECT_EQ(SaveSchedule(first), 1);  // ID 0: the next free one
    EXPECT_EQ(first.ID, 0);             // the record is not changed

    Schedule seventh = ByMonth(20);
    FebruaryLastDay(seventh);
    seventh.ID = 7;
    // An explicit ID that is not taken is kept as given.
    EXPECT_EQ(SaveSchedule(seventh), 7);
    // The next free ID is one past the highest stored, 7 + 1 = 8, not the gap at 2.
    EXPECT_EQ(NextScheduleId(), 8);

    // An ID that names a stored schedule is never written a second time.
    Schedule again = ByWeek("NNNNNNY");
    again.ID = 7;
    // ID 7 is taken, so the new record goes to the next free ID, 8. The record at 7 keeps its
    // monthly data, as the load below shows.
    EXPECT_EQ(SaveSchedule(again), 8);
    EXPECT_EQ(Column("Schedules.db", "ID"), (std::vector<TFieldValue>{1, 7, 8}));

    Schedule loaded;
    // LoadSchedule returns 1 when the ID is found, and loaded.ID takes the stored ID.
    ASSERT_EQ(LoadSchedule(7, loaded), 1);
    EXPECT_EQ(loaded.ID, 7);
    EXPECT_EQ(loaded.Periodicity, 'M');
    EXPECT_EQ(EncodeMonthesDays(loaded), EncodeMonthesDays(seventh));
    // February's last day comes back as 32, as in the month text.
    EXPECT_EQ(loaded.Months[1].Day, 32);
    EXPECT_EQ(loaded.Priority, 3);
    ASSERT_EQ(LoadSchedule(1, loaded), 1);
    EXPECT_EQ(loaded.Periodicity, 'W');
    // The unitary date is stored and loaded even for a weekly schedule.
    EXPECT_EQ(loaded.UnitaryDate, first.UnitaryDate);
    EXPECT_EQ(EncodeWeekDays(loaded), "YNNNNNN");

    Schedule untouched = ByMonth(4);
    EXPECT_EQ(LoadSchedule(99, untouched), 0);
    // A missing ID returns 0 and leaves the passed record as it was.
    EXPECT_EQ(EncodeMonthesDays(untouched), EncodeMonthesDays(ByMonth(4)));

    EXPECT_TRUE(DeleteSchedule(7));
    // Deleting an ID that is already gone returns false and changes nothing.
    EXPECT_FALSE(DeleteSchedule(7));
    EXPECT_EQ(Column("Schedules.db", "ID"), (std::vector<TFieldValue>{1, 8}));
}
