// The message that refuses a number as a user typed or pasted it.
#include "shell/NumberRefusal.h"

#include <QString>
#include <QStringDecoder>

#include "decimal/NumberReading.h"
#include "platform/Text.h"
#include "shell/ShellServices.h"
#include "shell/Ulanguage.h"

namespace {

using TKind = TNumberReading::TKind;

// Whether a character shows as nothing, or not by itself: a format or direction mark (U+200E,
// U+061C, U+200B, U+FEFF), a combining mark, a control character or one that has no glyph.
bool IsUnseen(char32_t c) {
    switch (QChar::category(c)) {
        case QChar::Other_Format:
        case QChar::Other_Control:
        case QChar::Other_NotAssigned:
        case QChar::Other_PrivateUse:
        case QChar::Other_Surrogate:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            return false;
    }
}

QString CodePoint(char32_t c) {
    return QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
}

// A text as a message quotes it: a character that shows as nothing by its code point
// ("<U+200E>-1,234.5"), so that no direction mark reorders the quote nor hides in it.
QString Shown(const QString& text) {
    QString shown;
    for (const char32_t c : text.toUcs4())
        shown +=
            IsUnseen(c) ? u'<' + CodePoint(c) + u'>' : QStringView(QChar::fromUcs4(c)).toString();
    return shown;
}

// The character not understood as the reading gives it (UTF-8), a U+FEFF included, which
// QString::fromUtf8 drops as a byte order mark.
QString MarkText(const std::string& mark) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(mark.data(), static_cast<qsizetype>(mark.size())));
}

// A quoted part of a message isolated from the text around it (U+2068 ... U+2069), so that digits
// and marks written from right to left in it ("١٬٢٣") neither move nor take the quotes and
// words around them along.
QString Isolated(const QString& part) {
    return QChar(0x2068) + part + QChar(0x2069);
}

// A character as a message names it: itself in quotes, or by its code point where it shows as
// nothing: a space ("the space U+00A0") or another ("the character U+FEFF").
QString MarkName(const TLangFile& texts, const QString& mark) {
    const QList<uint> code = mark.toUcs4();
    if (code.size() != 1) return u'"' + Isolated(mark) + u'"';
    const char32_t c = code.front();
    if (QChar::isSpace(c))
        return ToQString(texts.Read("Main", "StrSpaceMark", "the space [Code]"))
            .replace(QStringLiteral("[Code]"), CodePoint(c));
    if (IsUnseen(c))
        return ToQString(texts.Read("Main", "StrUnseenMark", "the character [Code]"))
            .replace(QStringLiteral("[Code]"), CodePoint(c));
    return u'"' + Isolated(mark) + u'"';
}

}  // namespace

std::string NumberRefusal(std::string_view text, const TNumberReading& reading,
                          const std::string& message) {
    if (reading.Kind == TKind::Number || (reading.Kind == TKind::NoNumber && reading.Mark.empty()))
        return message;
    const TLangFile texts(ShellServices().LangPath() + "Main.lng");
    const QString typed = Isolated(Shown(ToQString(text)));
    if (reading.Kind == TKind::TwoMeanings)
        return ToStdString(
            ToQString(texts.Read("Main", "StrAmbiguousNumber",
                                 "\"[Text]\" can be read as [Thousands] or as [Decimals]: type "
                                 "the one you mean."))
                .replace(QStringLiteral("[Text]"), typed)
                .replace(QStringLiteral("[Thousands]"), ToQString(reading.Text))
                .replace(QStringLiteral("[Decimals]"), ToQString(reading.Decimals)));
    const QString unread =
        (reading.GroupOutOfPlace
             ? ToQString(texts.Read("Main", "StrGroupMarkOutOfPlace",
                                    "In \"[Text]\", [Mark] stands where no group of digits ends."))
             : ToQString(texts.Read("Main", "StrNumberMarkUnread",
                                    "In \"[Text]\", [Mark] is not understood.")))
            .replace(QStringLiteral("[Text]"), typed)
            .replace(QStringLiteral("[Mark]"), MarkName(texts, MarkText(reading.Mark)));
    return message + "\n" + ToStdString(unread);
}
