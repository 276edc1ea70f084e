// Dates as day numbers: day 0 is 30 December 1899, the time of day is the fraction.
#include "platform/Dates.h"

#include <unicode/ucal.h>
#include <unicode/uenum.h>

#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include "platform/Locale.h"
#include "platform/Text.h"

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr sys_days kDayZero = sys_days{std::chrono::year{1899} / 12 / 30};
constexpr double kMillisecondsPerDay = 86400000.0;

// The day numbers of 1 January 0001 and 31 December 9999.
constexpr long long kFirstDay = (sys_days{std::chrono::year{1} / 1 / 1} - kDayZero).count();
constexpr long long kLastDay = (sys_days{std::chrono::year{9999} / 12 / 31} - kDayZero).count();

long long DayOf(TDateTime value) {
    if (!std::isfinite(value) || std::trunc(value) < static_cast<double>(kFirstDay) ||
        std::trunc(value) > static_cast<double>(kLastDay))
        throw EDateError("Date value out of range: " + std::to_string(value));
    return static_cast<long long>(std::trunc(value));
}

// The time of day of a value as a fraction from 0 to below 1, also for days before day 0.
double TimeFraction(TDateTime value) {
    return std::fabs(value - std::trunc(value));
}

TDateTime Compose(long long day, double fraction) {
    const double whole = static_cast<double>(day);
    return day >= 0 ? whole + fraction : whole - fraction;
}

// Rewrites every run of one letter outside the quoted literal parts of a Qt date or time
// format with what `replace` gives for the run's length.
QString RewriteRuns(const QString& format, QChar letter,
                    const std::function<QString(qsizetype)>& replace) {
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (quoted || c != letter) {
            result += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < format.size() && format[i + run] == letter) ++run;
        result += replace(run);
        i += run;
    }
    return result;
}

QString WithFourDigitYears(const QString& format) {
    return RewriteRuns(format, QLatin1Char('y'), [](qsizetype) { return QStringLiteral("yyyy"); });
}

// A month written by its name: a run of one or two M becomes MMM.
QString WithMonthNames(const QString& format) {
    return RewriteRuns(format, QLatin1Char('M'), [](qsizetype run) {
        return run <= 2 ? QStringLiteral("MMM") : QString(run, QLatin1Char('M'));
    });
}

// A month written by its number: a run of three or more M (its name) becomes M.
QString WithMonthNumbers(const QString& format) {
    return RewriteRuns(format, QLatin1Char('M'), [](qsizetype run) {
        return run >= 3 ? QStringLiteral("M") : QString(run, QLatin1Char('M'));
    });
}

bool IsDirectionMark(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

QString WithoutDirectionMarks(QString text) {
    text.removeIf(IsDirectionMark);
    return text;
}

// What joins a time zone to the rest of a time format and goes with it.
bool JoinsTheZone(QChar c) {
    return c.isSpace() || c == QLatin1Char(',');
}

// The format without its time zone (every run of t outside quoted parts), the brackets around it
// and the spaces and comma that joined it to the rest: "H:mm:ss (t)" becomes "H:mm:ss", "t HH:mm"
// becomes "HH:mm", "h:mm:ss AP, t" becomes "h:mm:ss AP".
QString WithoutTimeZone(QString format) {
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('\'')) quoted = !quoted;
        if (quoted || format[i] != QLatin1Char('t')) continue;
        qsizetype begin = i, end = i;
        while (end < format.size() && format[end] == QLatin1Char('t')) ++end;
        const bool bracketed = begin > 0 && end < format.size() &&
                               ((format[begin - 1] == u'(' && format[end] == u')') ||
                                (format[begin - 1] == u'[' && format[end] == u']'));
        if (bracketed) {
            --begin;
            ++end;
        }
        qsizetype before = begin, after = end;
        while (before > 0 && JoinsTheZone(format[before - 1])) --before;
        while (after < format.size() && JoinsTheZone(format[after])) ++after;
        // Between two parts of the time, what joined the first one to the zone joins it to the
        // second one.
        const QString kept =
            before > 0 && after < format.size() ? format.mid(before, begin - before) : QString();
        format.replace(before, after - before, kept);
        i = before + kept.size() - 1;
    }
    return format.trimmed();
}

// The format that reads a day or month with or without its leading zero, without the direction
// marks, which the text read goes without as well.
QString ParsingFormat(const QString& format) {
    const auto single = [](QChar letter) {
        return [letter](qsizetype run) { return QString(run == 2 ? 1 : run, letter); };
    };
    return WithoutDirectionMarks(
        RewriteRuns(RewriteRuns(format, QLatin1Char('d'), single(QLatin1Char('d'))),
                    QLatin1Char('M'), single(QLatin1Char('M'))));
}

// The calendar that ICU's locale data says the locale's people date by first ("gregorian",
// "persian", "buddhist", "islamic-umalqura"...).
std::string PreferredCalendar(const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UEnumeration* values = ucal_getKeywordValuesForLocale(
        "calendar", locale.name().toLatin1().constData(), 1, &status);
    std::string first = "gregorian";
    if (U_SUCCESS(status)) {
        int32_t length = 0;
        if (const char* value = uenum_next(values, &length, &status);
            U_SUCCESS(status) && value != nullptr)
            first.assign(value, static_cast<size_t>(length));
    }
    uenum_close(values);
    return first;
}

struct Formats {
    QLocale locale;
    QCalendar calendar;
    QString shortDate;
    QString parsing;
    // Where the short date names the month: the format that reads its number instead.
    QString numberParsing;
    QString longDate;
    QString longTime;
};

void SetShortDate(Formats& formats, const QString& format) {
    formats.shortDate = WithFourDigitYears(format);
    formats.parsing = ParsingFormat(formats.shortDate);
    const QString numbers = ParsingFormat(WithMonthNumbers(formats.shortDate));
    formats.numberParsing = numbers != formats.parsing ? numbers : QString();
}

Formats FormatsOf(const QLocale& locale) {
    const std::string preferred = PreferredCalendar(locale);
    Formats formats;
    formats.locale = locale;
    formats.calendar = QCalendar(preferred == "persian" ? QCalendar::System::Jalali
                                                        : QCalendar::System::Gregorian);
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const bool otherCalendar = preferred != "gregorian" && preferred != "persian";
    SetShortDate(formats, otherCalendar ? WithMonthNames(shortDate) : shortDate);
    formats.longDate = WithFourDigitYears(locale.dateFormat(QLocale::LongFormat));
    formats.longTime = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    return formats;
}

Formats& UserFormats() {
    static Formats formats = FormatsOf(QLocale::system());
    return formats;
}

// The text with the digits that read in every locale (DigitValue: the Arabic and the Persian
// ones) and the locale's own (also digits beyond the first 65536 characters, as the Chakma ones)
// read as ASCII ones.
QString WithAsciiDigits(const QString& text) {
    const std::u32string zero = UserFormats().locale.zeroDigit().toStdU32String();
    std::u32string characters = text.toStdU32String();
    for (char32_t& c : characters)
        if (const int digit = DigitValue(c, zero.size() == 1 ? zero[0] : U'0'); digit >= 0)
            c = U'0' + static_cast<char32_t>(digit);
    return QString::fromStdU32String(characters);
}

}  // namespace

TDateTime EncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        throw EDateError("Invalid date: " + std::to_string(year) + "-" + std::to_string(month) +
                         "-" + std::to_string(day));
    const sys_days date{std::chrono::year{year} / month / day};
    return static_cast<double>((date - kDayZero).count());
}

TYearMonthDay DecodeDate(TDateTime value) {
    const year_month_day date{kDayZero + days{DayOf(value)}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

int DayOfWeek(TDateTime value) {
    return static_cast<int>(std::chrono::weekday{kDayZero + days{DayOf(value)}}.c_encoding()) + 1;
}

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) throw EDateError("Invalid month: " + std::to_string(month));
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

TDateTime IncMonth(TDateTime value, int months) {
    const auto [year, month, day] = DecodeDate(value);
    const long long index = static_cast<long long>(year) * 12 + (month - 1) + months;
    const long long newYear = index >= 0 ? index / 12 : (index - 11) / 12;
    const int newMonth = static_cast<int>(index - newYear * 12) + 1;
    if (newYear < 1 || newYear > 9999)
        throw EDateError("Date out of range after adding " + std::to_string(months) + " months");
    const int year32 = static_cast<int>(newYear);
    const TDateTime moved =
        EncodeDate(year32, newMonth, std::min(day, DaysInMonth(year32, newMonth)));
    return Compose(static_cast<long long>(moved), TimeFraction(value));
}

TDateTime Today() {
    return FromQDate(QDate::currentDate());
}

TDateTime Now() {
    const QDateTime now = QDateTime::currentDateTime();
    return FromQDate(now.date()) + now.time().msecsSinceStartOfDay() / kMillisecondsPerDay;
}

TDateTime TimeNow() {
    return QTime::currentTime().msecsSinceStartOfDay() / kMillisecondsPerDay;
}

const QLocale& DateLocale() {
    return UserFormats().locale;
}

QCalendar DateCalendar() {
    return UserFormats().calendar;
}

void SetDateLocale(std::string_view name) {
    UserFormats() = FormatsOf(QLocale(ToQString(name)));
}

std::string ShortDateFormat() {
    return ToStdString(UserFormats().shortDate);
}

void SetShortDateFormat(std::string_view format) {
    SetShortDate(UserFormats(), ToQString(format));
}

std::string GregorianDateFormat() {
    const Formats& formats = UserFormats();
    return ToStdString(WithoutDirectionMarks(
        formats.calendar.isGregorian() ? formats.shortDate : WithMonthNames(formats.shortDate)));
}

std::string LongTimeFormat() {
    return ToStdString(UserFormats().longTime);
}

void SetLongTimeFormat(std::string_view format) {
    UserFormats().longTime = WithoutTimeZone(ToQString(format));
}

std::string DateToStr(TDateTime value) {
    return DateToStr(ToQDate(value));
}

std::string DateToStr(const QDate& date) {
    const Formats& formats = UserFormats();
    return ToStdString(formats.locale.toString(date, formats.shortDate, formats.calendar));
}

std::string LongDateToStr(TDateTime value) {
    const Formats& formats = UserFormats();
    return ToStdString(formats.locale.toString(ToQDate(value), formats.longDate, formats.calendar));
}

std::string TimeToStr(TDateTime value) {
    const auto milliseconds = std::min(std::llround(TimeFraction(value) * kMillisecondsPerDay),
                                       static_cast<long long>(kMillisecondsPerDay) - 1);
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds));
    return ToStdString(UserFormats().locale.toString(time, UserFormats().longTime));
}

std::string DateTimeToStr(TDateTime value) {
    return DateToStr(value) + " " + TimeToStr(value);
}

std::optional<TDateTime> TryStrToDate(std::string_view text) {
    const Formats& formats = UserFormats();
    const QString plain = WithAsciiDigits(WithoutDirectionMarks(ToQString(text)).trimmed());
    for (const QString& format : {formats.parsing, formats.numberParsing}) {
        if (format.isEmpty()) continue;
        const QDate date = formats.locale.toDate(plain, format, formats.calendar);
        if (date.isValid() && date.year() >= 1 && date.year() <= 9999) return FromQDate(date);
    }
    return std::nullopt;
}

TDateTime StrToDate(std::string_view text) {
    if (const auto value = TryStrToDate(text)) return *value;
    throw EDateError("'" + std::string(text) + "' is not a valid date");
}

QDate ToQDate(TDateTime value) {
    const auto [year, month, day] = DecodeDate(value);
    return QDate(year, month, day);
}

TDateTime FromQDate(const QDate& date) {
    if (!date.isValid()) throw EDateError("Invalid date");
    return EncodeDate(date.year(), date.month(), date.day());
}
