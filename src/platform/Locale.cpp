// The user's regional settings: how numbers are written (decimal separator, group mark and
// group sizes) and the language, read once from the system locale, overridable for tests.
#include "platform/Locale.h"

#include <unicode/uloc.h>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <algorithm>

namespace {

// Plain, no-break and narrow no-break space count as one mark, so input typed with any of them
// matches a locale whose group mark is any of them.
bool IsSpaceMark(char32_t c) {
    return c == U' ' || c == U'\u00A0' || c == U'\u202F';
}

// Each mark is read from sample numbers that the locale formats; any mark the locale gives in no
// usable form keeps TNumberMarks' default.
TNumberMarks MarksOf(const QLocale& locale) {
    TNumberMarks marks;
    // The second character of 1.1 as the locale writes it.
    const QString decimal = locale.toString(1.1, 'f', 1);
    // "1,1" or "1.1" sets Decimal; other punctuation goes into OwnDecimal, which WesternNumberChar
    // turns back into Decimal.
    if (decimal.size() == 3 && (decimal[1] == u',' || decimal[1] == u'.'))
        marks.Decimal = decimal[1].toLatin1();
    else if (decimal.size() == 3 && decimal[1].isPunct())
        marks.OwnDecimal = decimal[1].unicode();
    const QString zero = locale.zeroDigit();
    if (zero.size() == 1 && zero[0].digitValue() == 0) marks.Zero = zero[0].unicode();
    const QString minus = locale.negativeSign();
    if (!minus.isEmpty() &&
        std::none_of(minus.begin(), minus.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        marks.Minus = minus.toStdU32String();
    const char other = marks.Decimal == ',' ? '.' : ',';
    const QString group = locale.groupSeparator();
    const bool usable = group.size() == 1 && group[0].isPrint() && !group[0].isDigit() &&
                        !group[0].isLetter() && group[0] != u'-' &&
                        group[0] != QLatin1Char(marks.Decimal);
    // A group separator that is unusable (not one printable character, a digit, a letter, a hyphen
    // or the decimal mark) becomes whichever of comma and point the decimal is not.
    marks.Group = usable ? group[0].unicode() : static_cast<char32_t>(other);
    // The group sizes as the locale writes a long whole number; a locale that writes no groups
    // (C) groups in threes where it is given groups.
    if (!usable) return marks;
    // en_US gives "1,234,567,890": LastGroup 3 and OtherGroups 3; its first group "1" is not
    // longer, so LongFirstGroup stays unset.
    const QStringList groups = locale.toString(1234567890LL).split(group);
    if (groups.size() >= 2) marks.LastGroup = static_cast<int>(groups.back().size());
    if (groups.size() >= 3) marks.OtherGroups = static_cast<int>(groups[groups.size() - 2].size());
    if (groups.size() >= 3 && groups.front().size() > marks.OtherGroups)
        marks.LongFirstGroup = static_cast<int>(groups.front().size());
    return marks;
}

// Read from the system locale on first use only; SetNumberMarks overwrites this one shared value
// for every later reader.
TNumberMarks& Marks() {
    static TNumberMarks marks = MarksOf(QLocale::system());
    return marks;
}

constexpr int kEnglishUnitedStates = 0x0409;

int SystemLangID() {
    // uloc_getLCID gives 0 for a name it cannot map, which falls back to kEnglishUnitedStates.
    const int id = static_cast<int>(uloc_getLCID(QLocale::system().name().toLatin1().constData()));
    return id == 0 ? kEnglishUnitedStates : id;
}

int& LangID() {
    static int id = SystemLangID();
    return id;
}

}  // namespace

const TNumberMarks& NumberMarks() {
    return Marks();
}

void SetNumberMarks(const TNumberMarks& marks) {
    Marks() = marks;
}

TNumberMarks LocaleNumberMarks(std::string_view name) {
    return MarksOf(QLocale(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
}

char DecimalSeparator() {
    return Marks().Decimal;
}

void SetDecimalSeparator(char separator) {
    // Every other mark goes back to its default.
    Marks() = {.Decimal = separator, .Group = separator == ',' ? U'.' : U','};
}

int DigitValue(char32_t c, char32_t zero) {
    for (const char32_t first : {zero, U'0', U'\u0660', U'\u06F0'})
        if (c >= first && c <= first + 9) return static_cast<int>(c - first);
    return -1;
}

char32_t WesternNumberChar(char32_t c) {
    const TNumberMarks& marks = Marks();
    if (const int digit = DigitValue(c, marks.Zero); digit >= 0)
        return U'0' + static_cast<char32_t>(digit);
    if (c == kArabicDecimalMark || (marks.OwnDecimal != 0 && c == marks.OwnDecimal))
        return static_cast<char32_t>(marks.Decimal);
    return c;
}

bool IsGroupMark(char32_t c) {
    const char32_t group = Marks().Group;
    if (c == kArabicGroupMark) return true;
    if (IsSpaceMark(group)) return IsSpaceMark(c);
    // A right single quote as the group mark also accepts a typed ASCII apostrophe.
    return c == group || (group == U'\u2019' && c == U'\'');
}

int GetUserDefaultLangID() {
    return LangID();
}

void SetUserDefaultLangID(int langId) {
    LangID() = langId;
}
