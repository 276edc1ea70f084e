// The message that refuses a number as a user typed or pasted it.
#include "shell/NumberRefusal.h"

#include <QString>

#include "decimal/NumberReading.h"
#include "platform/Text.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"

namespace {

using TKind = TNumberReading::TKind;

// A character as a message names it: itself in quotes, or a space, which shows as nothing, by
// its code point ("the space U+00A0").
QString MarkName(const TLangFile& texts, const QString& mark) {
    if (mark.size() != 1 || !mark[0].isSpace()) return u'"' + mark + u'"';
    const QString code =
        QStringLiteral("U+%1")
            .arg(static_cast<uint>(mark[0].unicode()), 4, 16, QLatin1Char('0'))
            .toUpper();
    return ToQString(texts.Read("Main", "StrSpaceMark", "the space [Code]"))
        .replace(QStringLiteral("[Code]"), code);
}

}  // namespace

std::string NumberRefusal(std::string_view text, const TNumberReading& reading,
                          const std::string& message) {
    if (reading.Kind == TKind::Number || (reading.Kind == TKind::NoNumber && reading.Mark.empty()))
        return message;
    const TLangFile texts(ShellServices().LangPath() + "Main.lng");
    const QString typed = ToQString(text).trimmed();
    if (reading.Kind == TKind::TwoMeanings)
        return ToStdString(
            ToQString(texts.Read("Main", "StrAmbiguousNumber",
                                 "\"[Text]\" can be read as [Thousands] or as [Decimals]: type "
                                 "the one you mean."))
                .replace(QStringLiteral("[Text]"), typed)
                .replace(QStringLiteral("[Thousands]"), ToQString(reading.Text))
                .replace(QStringLiteral("[Decimals]"), ToQString(reading.Decimals)));
    const QString unread =
        ToQString(texts.Read("Main", "StrNumberMarkUnread",
                             "In \"[Text]\", [Mark] is not understood."))
            .replace(QStringLiteral("[Text]"), typed)
            .replace(QStringLiteral("[Mark]"), MarkName(texts, ToQString(reading.Mark)));
    return message + "\n" + ToStdString(unread);
}
