// The user's regional settings: decimal separator and language, read once from the system
// locale, overridable for tests.
#include "platform/Locale.h"

#include <unicode/uloc.h>

#include <QLocale>
#include <QString>
#include <algorithm>

namespace {

char SystemDecimalSeparator() {
    // The second character of 1.1 as the user's locale writes it; locales whose separator is
    // neither "." nor "," (none that the program supports) fall back to ".".
    const QString text = QLocale::system().toString(1.1, 'f', 1);
    if (text.size() == 3 && (text[1] == QLatin1Char(',') || text[1] == QLatin1Char('.')))
        return text[1].toLatin1();
    return '.';
}

char& Separator() {
    static char separator = SystemDecimalSeparator();
    return separator;
}

constexpr int kEnglishUnitedStates = 0x0409;

int SystemLangID() {
    const int id = static_cast<int>(uloc_getLCID(QLocale::system().name().toLatin1().constData()));
    return id == 0 ? kEnglishUnitedStates : id;
}

int& LangID() {
    static int id = SystemLangID();
    return id;
}

}  // namespace

char DecimalSeparator() {
    return Separator();
}

void SetDecimalSeparator(char separator) {
    Separator() = separator;
}

char GroupSeparator() {
    return DecimalSeparator() == ',' ? '.' : ',';
}

bool IsGroupedThousands(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    const auto digits = [&text](std::size_t from, std::size_t count) {
        return from + count <= text.size() &&
               std::all_of(text.begin() + from, text.begin() + from + count,
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::size_t lead = text.find(GroupSeparator());
    if (lead == 0 || lead > 3 || lead == std::string_view::npos || text[0] == '0' ||
        !digits(0, lead))
        return false;
    for (std::size_t at = lead; at < text.size(); at += 4)
        if (text[at] != GroupSeparator() || !digits(at + 1, 3)) return false;
    return true;
}

int GetUserDefaultLangID() {
    return LangID();
}

void SetUserDefaultLangID(int langId) {
    LangID() = langId;
}
