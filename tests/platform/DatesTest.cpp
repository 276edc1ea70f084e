// Day numbers, calendar arithmetic, and dates as text in the user's short date format.
#include <gtest/gtest.h>

#include <QCalendar>
#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/DateLocaleScope.h"
#include "platform/Dates.h"
#include "platform/Text.h"

namespace {

struct CalendarDay {
    int year, month, day;
    double number;
};

// Known day numbers of the scale (the spreadsheet serials from March 1900 on agree with them).
const CalendarDay kKnownDays[] = {
    {1899, 12, 30, 0},   {1899, 12, 31, 1},    {1899, 12, 29, -1},  {1899, 12, 25, -5},
    {1900, 1, 1, 2},     {1900, 3, 1, 61},     {2000, 1, 1, 36526}, {2000, 2, 29, 36585},
    {2024, 1, 1, 45292}, {2024, 2, 29, 45351}, {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
};

TEST(DayNumbers, EncodeAndDecodeKnownDays) {
    for (const CalendarDay& c : kKnownDays) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                     std::to_string(c.day));
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.number);
        for (const double time : {0.0, 0.25, 0.999}) {
            const double value = c.number >= 0 ? c.number + time : c.number - time;
            const auto [year, month, day] = DecodeDate(value);
            EXPECT_EQ(year, c.year);
            EXPECT_EQ(month, c.month);
            EXPECT_EQ(day, c.day);
        }
    }
}

TEST(DayNumbers, EveryDayRoundTripsThroughTheCalendar) {
    for (double number = -800; number < 80000; number += 1) {
        const auto [year, month, day] = DecodeDate(number);
        ASSERT_EQ(EncodeDate(year, month, day), number);
    }
}

TEST(DayNumbers, ImpossibleDatesAndValuesAreRejected) {
    const int bad[][3] = {{2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {2024, 4, 31},
                          {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const auto& d : bad) EXPECT_THROW(EncodeDate(d[0], d[1], d[2]), EDateError);
    EXPECT_THROW(DecodeDate(std::numeric_limits<double>::quiet_NaN()), EDateError);
    EXPECT_THROW(DecodeDate(3e6), EDateError);
    EXPECT_THROW(DayOfWeek(-7e5), EDateError);
    EXPECT_THROW(DaysInMonth(2024, 13), EDateError);
    EXPECT_THROW(FromQDate(QDate()), EDateError);
}

TEST(Calendar, LeapYearsAndMonthLengths) {
    const std::pair<int, bool> years[] = {{1900, false}, {2000, true},  {2023, false},
                                          {2024, true},  {2100, false}, {2400, true}};
    for (const auto& [year, leap] : years) EXPECT_EQ(IsLeapYear(year), leap) << year;
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2024, 4), 30);
    EXPECT_EQ(DaysInMonth(2024, 12), 31);
}

TEST(Calendar, DayOfWeekCountsFromSunday) {
    EXPECT_EQ(DayOfWeek(0), 7);                       // 30 December 1899, a Saturday
    EXPECT_EQ(DayOfWeek(-1), 6);                      // Friday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 4)), 2);  // Monday
    EXPECT_EQ(DayOfWeek(EncodeDate(2000, 1, 1)), 7);  // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3) + 0.99), 1);
}

TEST(Calendar, IncMonthKeepsTheDayOrTakesTheMonthsLastDay) {
    struct Case {
        TYearMonthDay from;
        int months;
        TYearMonthDay to;
    };
    const Case cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}},    {{2023, 1, 31}, 1, {2023, 2, 28}},
        {{2024, 3, 31}, -1, {2024, 2, 29}},   {{2024, 5, 30}, -3, {2024, 2, 29}},
        {{2023, 12, 15}, 1, {2024, 1, 15}},   {{2024, 1, 15}, -1, {2023, 12, 15}},
        {{2023, 12, 31}, 14, {2025, 2, 28}},  {{2024, 2, 29}, 12, {2025, 2, 28}},
        {{2024, 2, 29}, 48, {2028, 2, 29}},   {{2024, 8, 31}, 0, {2024, 8, 31}},
        {{2024, 1, 10}, -25, {2021, 12, 10}},
    };
    for (const Case& c : cases) {
        const double from = EncodeDate(c.from.year, c.from.month, c.from.day);
        const double to = EncodeDate(c.to.year, c.to.month, c.to.day);
        EXPECT_EQ(IncMonth(from, c.months), to)
            << c.from.year << "-" << c.from.month << "-" << c.from.day << " + " << c.months;
    }
    EXPECT_DOUBLE_EQ(IncMonth(EncodeDate(2024, 1, 31) + 0.25, 1), EncodeDate(2024, 2, 29) + 0.25);
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), EDateError);
    EXPECT_THROW(IncMonth(EncodeDate(1, 1, 1), -1), EDateError);
}

TEST(Clock, TodayIsNowsDayAtMidnight) {
    const double before = Today();
    const double now = Now();
    const double after = Today();
    EXPECT_EQ(before, std::trunc(before));
    EXPECT_TRUE(std::trunc(now) == before || std::trunc(now) == after);
    const double time = TimeNow();
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
}

// Dates as text under a chosen format; the user's formats are put back afterwards.
class DateText : public ::testing::Test {
protected:
    void TearDown() override {
        SetShortDateFormat(shortDate_);
        SetLongTimeFormat(longTime_);
    }

private:
    std::string shortDate_ = ShortDateFormat();
    std::string longTime_ = LongTimeFormat();
};

TEST_F(DateText, GermanAndEnglishFormatsWriteAndReadDates) {
    struct Case {
        const char* format;
        TYearMonthDay date;
        const char* text;
        const char* alsoRead;  // another spelling of the same day that is accepted
    };
    const Case cases[] = {
        {"dd.MM.yyyy", {2024, 2, 1}, "01.02.2024", "1.2.2024"},
        {"dd.MM.yyyy", {1899, 12, 30}, "30.12.1899", " 30.12.1899 "},
        {"dd.MM.yyyy", {1899, 12, 25}, "25.12.1899", "25.12.1899"},
        {"dd.MM.yyyy", {99, 7, 4}, "04.07.0099", "4.7.0099"},
        {"M/d/yyyy", {2024, 2, 1}, "2/1/2024", "02/01/2024"},
        {"M/d/yyyy", {2024, 12, 31}, "12/31/2024", "12/31/2024"},
        {"dd/MM/yyyy", {2024, 2, 1}, "01/02/2024", "1/2/2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.text);
        SetShortDateFormat(c.format);
        const double day = EncodeDate(c.date.year, c.date.month, c.date.day);
        EXPECT_EQ(DateToStr(day), c.text);
        EXPECT_EQ(DateToStr(day >= 0 ? day + 0.7 : day - 0.7), c.text);
        EXPECT_EQ(StrToDate(c.text), day);
        EXPECT_EQ(StrToDate(c.alsoRead), day);
    }
}

TEST_F(DateText, EveryDayReadsBackAsTheSameDay) {
    for (const char* format : {"dd.MM.yyyy", "M/d/yyyy", "d MMM yyyy"}) {
        SetShortDateFormat(format);
        for (double day = -800; day < 80000; day += 7) ASSERT_EQ(StrToDate(DateToStr(day)), day);
    }
}

TEST_F(DateText, BadTextsFailClearly) {
    SetShortDateFormat("dd.MM.yyyy");
    for (const char* text : {"", "   ", "31.02.2024", "32.01.2024", "00.01.2024", "1.2.24",
                             "2024-02-01", "01.02.2024x", "01.13.2024", "Küche", "1.1.10000"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TryStrToDate(text).has_value());
        try {
            StrToDate(text);
            ADD_FAILURE() << "no error";
        } catch (const EDateError& error) {
            EXPECT_NE(std::string(error.what()).find("'" + std::string(text) + "'"),
                      std::string::npos);
        }
    }
}

TEST_F(DateText, TwoDigitYearsAreWidenedAndTimeZonesDropped) {
    const std::pair<const char*, const char*> dates[] = {
        {"dd.MM.yy", "dd.MM.yyyy"}, {"M/d/yy", "M/d/yyyy"}, {"yy'yy'-MM-dd", "yyyy'yy'-MM-dd"}};
    for (const auto& [given, used] : dates) {
        SetShortDateFormat(given);
        EXPECT_EQ(ShortDateFormat(), used);
    }
    SetShortDateFormat("dd.MM.yy");
    EXPECT_EQ(DateToStr(EncodeDate(1950, 6, 1)), "01.06.1950");
    EXPECT_EQ(StrToDate("01.06.1950"), EncodeDate(1950, 6, 1));

    // The zone goes with its brackets and with what joined it to the time (Persian times were
    // written "12:05:09 ()").
    const std::pair<const char*, const char*> times[] = {
        {"HH:mm:ss t", "HH:mm:ss"},           {"h:mm:ss AP t", "h:mm:ss AP"},
        {"H:mm:ss (t)", "H:mm:ss"},           {"H:mm:ss [tttt]", "H:mm:ss"},
        {"h:mm:ss AP, t", "h:mm:ss AP"},      {"t HH:mm:ss", "HH:mm:ss"},
        {"(t) HH:mm:ss", "HH:mm:ss"},         {"HH:mm t 'Uhr'", "HH:mm 'Uhr'"},
        {"H:mm:ss '(t)' t", "H:mm:ss '(t)'"}, {"HH:mm:ss", "HH:mm:ss"}};
    for (const auto& [given, used] : times) {
        SetLongTimeFormat(given);
        EXPECT_EQ(LongTimeFormat(), used) << given;
    }
}

TEST_F(DateText, TimeAndDateTimeTexts) {
    SetShortDateFormat("dd.MM.yyyy");
    SetLongTimeFormat("HH:mm:ss");
    const double day = EncodeDate(2024, 2, 1);
    const double time = (13 * 3600 + 5 * 60 + 9) / 86400.0;
    EXPECT_EQ(TimeToStr(day + time), "13:05:09");
    EXPECT_EQ(TimeToStr(0.5), "12:00:00");
    EXPECT_EQ(TimeToStr(day), "00:00:00");
    EXPECT_EQ(TimeToStr(day + 0.99999999999), "23:59:59");
    EXPECT_EQ(TimeToStr(-1.25), "06:00:00");
    EXPECT_EQ(DateTimeToStr(day + time), "01.02.2024 13:05:09");
}

TEST_F(DateText, FormatsComeFromTheUsersLocale) {
    // The run's locale as the C library would pick it; the German run must give the German
    // order with a four-digit year and no time zone in the time.
    std::string locale = "C";
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale.rfind("de_", 0) == 0) {
        EXPECT_EQ(ShortDateFormat(), "dd.MM.yyyy");
        EXPECT_EQ(LongTimeFormat(), "HH:mm:ss");
        EXPECT_EQ(DateToStr(EncodeDate(2024, 2, 1)), "01.02.2024");
    }
    EXPECT_NE(ShortDateFormat().find("yyyy"), std::string::npos);
    EXPECT_EQ(LongTimeFormat().find('t'), std::string::npos);
    EXPECT_EQ(StrToDate(DateToStr(EncodeDate(1987, 11, 23))), EncodeDate(1987, 11, 23));
}

// Dates as the locales write them: each reads back as the same day, so that the example a refusal
// shows (today's date) is one the user can type; and no time keeps the brackets or the comma of
// a time zone it does not show. Every locale Qt has, the right-to-left ones and those with their
// own digits or calendar among them.
TEST(LocaleDates, EveryLocalesDatesReadBackAndItsTimesShowNoZone) {
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 300);
    for (const QLocale& locale : locales) {
        const std::string name = ToStdString(locale.name());
        SCOPED_TRACE(name);
        DateLocaleScope scope(name.c_str());
        for (const double day :
             {Today(), EncodeDate(2026, 3, 20), EncodeDate(1999, 12, 31), EncodeDate(2088, 9, 28)})
            ASSERT_EQ(TryStrToDate(DateToStr(day)), day) << DateToStr(day);
        const std::string time = TimeToStr(0.5);
        EXPECT_EQ(time.find("()"), std::string::npos) << time;
        EXPECT_NE(time.back(), ',') << time;
        EXPECT_NE(time.front(), ' ') << time;
    }
}

// Egyptian dates carry U+200F after the day and the month, and Arabic-Indic digits: a date reads
// with ASCII or the locale's digits, with the marks or without them (no date could be typed). The
// Arabic and the Persian digits, which look alike and come into one locale's texts from the
// other's, read in every locale, also mixed with ASCII ones.
TEST(LocaleDates, RightToLeftDatesReadWithOrWithoutTheirMarks) {
    struct Case {
        const char* locale;
        const char* text;
    };
    const Case cases[] = {
        {"ar_EG", "13/12/2026"},
        {"ar_EG", "\u0661\u0663/\u0661\u0662/\u0662\u0660\u0662\u0666"},
        {"ar_EG", "13\u200F/12\u200F/2026"},
        {"ar_EG", "\u0661\u0663\u200F/\u0661\u0662\u200F/\u0662\u0660\u0662\u0666"},
        {"ar_EG", "\u061C13/12/2026\u061C"},
        {"ar_EG", "\u2067\u0661\u0663/\u0661\u0662/\u0662\u0660\u0662\u0666\u2069"},
        {"ar_EG", "\u202B13/12/2026\u202C"},
        {"ar_EG", " \u200E13/\u200E12/2026 "},
        {"ar_MA", "13\u200F/12\u200F/2026"},
        {"ar_MA", "13/12/2026"},
        {"he_IL", "\u200F13.12.2026"},
        {"fa_IR", "\u06F1\u06F4\u06F0\u06F5/\u06F9/\u06F2\u06F2"},
        {"fa_IR", "\u200E1405/09/22\u200F"},
        {"fa_IR", "\u0661\u0664\u0660\u0665/9/22"},
        {"fa_IR", "\u0661\u0664\u0660\u0665/\u0669/\u0662\u0662"},
        {"ar_EG", "\u06F1\u06F3/\u06F1\u06F2/\u06F2\u06F0\u06F2\u06F6"},
        {"ar_EG", "\u06F1\u06F3\u200F/12\u200F/\u0662\u0660\u0662\u0666"},
        {"de_DE", "\u0661\u0663.\u0661\u0662.\u0662\u0660\u0662\u0666"},
        {"de_DE", "\u06F1\u06F3.12.2026"},
        {"de_DE", "13.12.2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.text);
        DateLocaleScope scope(c.locale);
        EXPECT_EQ(TryStrToDate(c.text), EncodeDate(2026, 12, 13));
    }
    // Every locale's dates read back with their digits written in ASCII, Arabic or Persian ones.
    for (const char* name : {"C", "en_US", "de_DE", "fa_IR", "ar_EG"}) {
        DateLocaleScope scope(name);
        for (const char32_t zero : {U'0', U'\u0660', U'\u06F0'}) {
            std::u32string text = ToQString(DateToStr(EncodeDate(2026, 12, 13))).toStdU32String();
            for (char32_t& c : text)
                if (const int digit = QChar::digitValue(c); digit >= 0)
                    c = zero + static_cast<char32_t>(digit);
            SCOPED_TRACE(std::string(name) + " " + ToStdString(QString::fromStdU32String(text)));
            EXPECT_EQ(TryStrToDate(ToStdString(QString::fromStdU32String(text))),
                      EncodeDate(2026, 12, 13));
        }
    }
    DateLocaleScope egyptian("ar_EG");
    EXPECT_EQ(DateToStr(EncodeDate(2026, 12, 13)),
              "\u0661\u0663\u200F/\u0661\u0662\u200F/\u0662\u0660\u0662\u0666");
    // Digits of other scripts are no date.
    EXPECT_FALSE(TryStrToDate("\u0967\u0969/\u0967\u0968/\u0968\u0966\u0968\u0966"));
}

// Persian users date by the solar calendar: the program writes and reads that calendar's days
// ("1405/09/22" was booked on 22 September 1405), the day number staying the same; the long
// form names the month. The years around Nowruz follow the calendar's leap years (1403 had an
// Esfand 30).
TEST(LocaleDates, PersianDatesAreOfTheSolarCalendar) {
    for (const char* locale : {"fa_IR", "fa_AF"}) {
        SCOPED_TRACE(locale);
        DateLocaleScope scope(locale);
        EXPECT_EQ(DateCalendar().name(), QCalendar(QCalendar::System::Jalali).name());
        const struct {
            TYearMonthDay gregorian;
            const char* solar;
        } days[] = {{{2026, 12, 13}, "1405/9/22"}, {{2025, 3, 20}, "1403/12/30"},
                    {{2025, 3, 21}, "1404/1/1"},   {{2026, 3, 20}, "1404/12/29"},
                    {{2026, 3, 21}, "1405/1/1"},   {{1979, 2, 11}, "1357/11/22"}};
        for (const auto& d : days) {
            SCOPED_TRACE(d.solar);
            const double day = EncodeDate(d.gregorian.year, d.gregorian.month, d.gregorian.day);
            EXPECT_EQ(StrToDate(d.solar), day);
            EXPECT_EQ(StrToDate(DateToStr(day)), day);
            QString ascii = ToQString(DateToStr(day));
            for (QChar& c : ascii)
                if (c.digitValue() >= 0) c = QLatin1Char(static_cast<char>('0' + c.digitValue()));
            EXPECT_EQ(ToStdString(ascii), d.solar);
        }
        EXPECT_FALSE(TryStrToDate("1404/12/30"));  // no leap year
    }
    DateLocaleScope persian("fa_IR");
    // The time as the locale writes it, without the zone's brackets ("12:00:00 ()").
    EXPECT_EQ(TimeToStr(0.5), "\u06F1\u06F2:\u06F0\u06F0:\u06F0\u06F0");
    // Azar, the solar calendar's ninth month.
    EXPECT_NE(LongDateToStr(EncodeDate(2026, 12, 13)).find("\u0622\u0630\u0631"),
              std::string::npos);
}

// Where the locale's people date by a calendar Qt has not (Buddhist in Thailand, Umm al-Qura in
// Saudi Arabia), the program's Gregorian dates name their month, and the month's number reads too.
// German and English keep their numbers.
TEST(LocaleDates, AnotherCalendarsLocaleSeesTheMonthsName) {
    struct Case {
        const char* locale;
        const char* shown;
        const char* typed;
    };
    const Case cases[] = {
        {"th_TH", "13/\u0E18.\u0E04./2026", "13/12/2026"},
        {"ar_SA",
         "\u0661\u0663\u200F/\u062F\u064A\u0633\u0645\u0628\u0631\u200F/"
         "\u0662\u0660\u0662\u0666",
         "13/12/2026"},
        {"de_DE", "13.12.2026", "13.12.2026"},
        {"en_US", "12/13/2026", "12/13/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        DateLocaleScope scope(c.locale);
        EXPECT_EQ(DateCalendar().name(), QCalendar(QCalendar::System::Gregorian).name());
        EXPECT_EQ(DateToStr(EncodeDate(2026, 12, 13)), c.shown);
        EXPECT_EQ(TryStrToDate(c.shown), EncodeDate(2026, 12, 13));
        EXPECT_EQ(TryStrToDate(c.typed), EncodeDate(2026, 12, 13));
    }
}

TEST(DateConversion, QDateAtTheWidgetBoundary) {
    EXPECT_EQ(ToQDate(0), QDate(1899, 12, 30));
    EXPECT_EQ(ToQDate(45351.75), QDate(2024, 2, 29));
    EXPECT_EQ(FromQDate(QDate(2024, 2, 29)), 45351);
}

}  // namespace
