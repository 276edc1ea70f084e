// The message that refuses a number as a user typed or pasted it.
#pragma once

#include <string>
#include <string_view>

struct TNumberReading;

// The message for a text that a number field does not take, by what its reading (ReadNumber,
// decimal/NumberReading.h) found: for two meanings, both readings ("StrAmbiguousNumber" of
// Main.lng [Main]); for a character not understood, `message` (the field's own, such as
// "Incorrect number !") and, on a line of its own, the text and that character
// ("StrNumberMarkUnread", or "StrGroupMarkOutOfPlace" for a group mark where no group ends; a
// space named with its code point, "StrSpaceMark", and so is any other character that shows as
// nothing, such as a direction mark or U+FEFF, "StrUnseenMark"); for any other, `message`
// alone. The text is quoted with such characters as their code points ("<U+200E>"), so that
// none reorders the message, and each quoted part (the text, the character) is isolated
// (U+2068 ... U+2069), so that right-to-left digits in one do not reorder the quotes. The text
// is quoted as given: a caller passes it without the blanks around it that its reading dropped.
std::string NumberRefusal(std::string_view text, const TNumberReading& reading,
                          const std::string& message);
