// A number as a user types or pastes it, read with the marks of the user's locale.
#include "decimal/NumberReading.h"

#include <QString>
#include <algorithm>
#include <optional>
#include <span>
#include <vector>

#include "platform/Locale.h"

namespace {

using TKind = TNumberReading::TKind;

bool IsDigit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

bool IsSeparator(char32_t c) {
    return c == U'.' || c == U',';
}

std::string Utf8(char32_t c) {
    // Not QString::fromUcs4, which drops a U+FEFF as a byte order mark.
    return QStringView(QChar::fromUcs4(c)).toString().toStdString();
}

// The digits and separators of a text that holds no other characters.
std::string Ascii(std::u32string_view text) {
    std::string ascii;
    for (const char32_t c : text) ascii += static_cast<char>(c);
    return ascii;
}

TNumberReading NoNumber(std::string mark = {}, bool groupOutOfPlace = false) {
    return {.Kind = TKind::NoNumber, .Mark = std::move(mark), .GroupOutOfPlace = groupOutOfPlace};
}

// Whether the digit runs between the group marks are grouped with `last` digits in the last
// group and `other` digits in each one before it, the first one of at most as many digits (or
// of `longFirst`, where the locale writes such a first group) and not beginning with 0
// (thousands never do).
bool IsGroupedAs(const std::vector<std::u32string_view>& groups, std::size_t last,
                 std::size_t other, std::size_t longFirst = 0) {
    if (groups.back().size() != last) return false;
    for (std::size_t at = 1; at + 1 < groups.size(); ++at)
        if (groups[at].size() != other) return false;
    const std::u32string_view lead = groups.front();
    const std::size_t widest = groups.size() > 2 ? other : std::max(last, other);
    return !lead.empty() && (lead.size() <= widest || lead.size() == longFirst) &&
           lead.front() != U'0';
}

// Whether the whole part's digit runs, split at its group marks, are grouped as the locale
// groups them or in threes.
bool IsGrouped(const std::vector<std::u32string_view>& groups) {
    const TNumberMarks& marks = NumberMarks();
    return IsGroupedAs(groups, static_cast<std::size_t>(marks.LastGroup),
                       static_cast<std::size_t>(marks.OtherGroups),
                       static_cast<std::size_t>(marks.LongFirstGroup)) ||
           IsGroupedAs(groups, 3, 3);
}

// The characters of the negative sign at the text's start: the locale's own with its direction
// marks (U+200E "-" in Hebrew), "-" or U+2212; 0 where the text has none.
std::size_t SignLength(std::u32string_view text) {
    const std::u32string& minus = NumberMarks().Minus;
    if (text.starts_with(minus)) return minus.size();
    return text.starts_with(U'-') || text.starts_with(U'\u2212') ? 1 : 0;
}

// What may stand around a number: blanks, tabs, line breaks and direction marks.
bool IsAround(char32_t c) {
    return IsDirectionMark(c) || QChar::isSpace(c);
}

// How many times the mark stands among the marks.
std::size_t CountOf(std::u32string_view body, const std::vector<std::size_t>& marks,
                    char32_t mark) {
    return static_cast<std::size_t>(std::count_if(
        marks.begin(), marks.end(), [&](std::size_t at) { return body[at] == mark; }));
}

// Where the first of the group marks stands that does not group with the others: the
// locale's group marks (and the forms pasted for them) group with each other, a separator that
// the locale does not group with only with itself ("1.234.567" in French, "12,500,000" in
// Persian), so that "1 234.567,5" in French names the ".".
std::optional<std::size_t> MixedGroupMark(std::u32string_view body,
                                          std::span<const std::size_t> groupMarks) {
    const auto foreign = std::find_if(groupMarks.begin(), groupMarks.end(),
                                      [&](std::size_t at) { return !IsGroupMark(body[at]); });
    if (foreign == groupMarks.end()) return std::nullopt;
    for (const std::size_t at : groupMarks)
        if (IsGroupMark(body[at])) return *foreign;
    for (const std::size_t at : groupMarks)
        if (body[at] != body[*foreign]) return at;
    return std::nullopt;
}

}  // namespace

bool IsDirectionMark(char32_t c) {
    return c == U'\u200E' || c == U'\u200F' || c == U'\u061C' ||
           (c >= U'\u202A' && c <= U'\u202E') || (c >= U'\u2066' && c <= U'\u2069');
}

TNumberReading ReadNumber(std::string_view text) {
    const std::u32string all =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdU32String();
    // Blanks and direction marks around the number go, and direction marks beside its sign: a
    // number copied from a page written from right to left brings them, and they change no value.
    std::size_t head = 0, tail = all.size();
    while (head < tail && IsAround(all[head])) ++head;
    while (tail > head && IsAround(all[tail - 1])) --tail;
    std::u32string western = all.substr(head, tail - head);
    for (char32_t& c : western) c = WesternNumberChar(c);
    const std::size_t signLength = SignLength(western);
    std::size_t start = signLength;
    while (signLength > 0 && start < western.size() && IsDirectionMark(western[start])) ++start;
    const std::u32string_view body = std::u32string_view(western).substr(start);
    // What was not understood is named as it stands in the text.
    const std::u32string_view typed = std::u32string_view(all).substr(head + start, body.size());
    const auto unread = [typed](std::size_t at) { return NoNumber(Utf8(typed[at])); };
    const std::string sign = signLength > 0 ? "-" : "";
    std::vector<std::size_t> marks;
    for (std::size_t at = 0; at < body.size(); ++at) {
        if (IsDigit(body[at])) continue;
        if (!IsSeparator(body[at]) && !IsGroupMark(body[at])) return unread(at);
        marks.push_back(at);
    }
    if (std::none_of(body.begin(), body.end(), IsDigit)) return NoNumber();
    if (marks.empty()) return {.Kind = TKind::Number, .Text = sign + Ascii(body)};

    // The decimal separator is the last mark, standing once, where that is no group mark of the
    // locale, or where "." and "," both stand: then the last is the point and the other groups
    // ("1,234.50" in Persian, "1.234,56" in English). A separator that stands several times
    // only groups ("12,500,000").
    // The Arabic decimal mark (U+066B) is the point wherever it stands, and only once, after
    // the group marks: a mark after it stands where the decimals began ("١٢٫٥٠٠٫٠٠٠").
    const auto arabicPoint = std::find_if(marks.begin(), marks.end(), [&](std::size_t at) {
        return typed[at] == kArabicDecimalMark;
    });
    if (arabicPoint != marks.end() && arabicPoint + 1 != marks.end())
        return unread(*(arabicPoint + 1));
    const std::size_t last = marks.back();
    const char32_t lastMark = body[last];
    const bool once = IsSeparator(lastMark) && CountOf(body, marks, lastMark) == 1;
    const bool both = once && CountOf(body, marks, lastMark == U'.' ? U',' : U'.') > 0;
    const bool point = arabicPoint != marks.end() || both || (once && !IsGroupMark(lastMark));
    const std::size_t groupMarks = marks.size() - (point ? 1 : 0);
    if (const auto mixed = MixedGroupMark(body, std::span(marks).first(groupMarks)))
        return unread(*mixed);
    const std::u32string_view whole = body.substr(0, point ? last : body.size());
    const std::u32string_view decimals = point ? body.substr(last + 1) : std::u32string_view();
    std::vector<std::u32string_view> groups;
    std::string digits = sign;
    for (std::size_t from = 0, at = 0; at <= groupMarks; ++at) {
        const std::size_t to = at < groupMarks ? marks[at] : whole.size();
        groups.push_back(whole.substr(from, to - from));
        digits += Ascii(groups.back());
        from = to + 1;
    }
    const std::string decimal(1, DecimalSeparator());

    // One "." or "," before exactly three digits, which the separator keys put as the decimal
    // separator, may be a group mark: the locale's own, or one the locale does not group with
    // but which reads as thousands where it stands.
    const bool threeDigitsAfter =
        IsSeparator(body[last]) && body.size() - last - 1 == 3 &&
        std::all_of(body.begin() + static_cast<std::ptrdiff_t>(last) + 1, body.end(), IsDigit);
    if (point && !both && lastMark != static_cast<char32_t>(DecimalSeparator()) &&
        threeDigitsAfter) {
        std::vector<std::u32string_view> asGroups = groups;
        asGroups.push_back(decimals);
        if (IsGrouped(asGroups))
            return {.Kind = TKind::TwoMeanings,
                    .Text = digits + Ascii(decimals),
                    .Decimals = digits + decimal + Ascii(decimals)};
    }
    if (!point && marks.size() == 1 && IsSeparator(lastMark)) {
        if (IsGrouped(groups))
            return {.Kind = TKind::TwoMeanings,
                    .Text = digits,
                    .Decimals = sign + Ascii(groups.front()) + decimal + Ascii(groups.back()),
                    .OwnGroupMark = true};
        return {.Kind = TKind::Number, .Text = sign + Ascii(body)};
    }
    if (groupMarks > 0 && !IsGrouped(groups)) return NoNumber(Utf8(typed[marks.front()]), true);
    if (!point) return {.Kind = TKind::Number, .Text = digits};
    return {.Kind = TKind::Number, .Text = digits + Ascii(body.substr(last))};
}

bool IsPastedNumber(const TNumberReading& reading) {
    return reading.Kind == TKind::Number ||
           (reading.Kind == TKind::TwoMeanings && reading.OwnGroupMark);
}
