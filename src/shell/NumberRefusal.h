// The message that refuses a number as a user typed or pasted it.
#pragma once

#include <string>
#include <string_view>

struct TNumberReading;

// The message for a text that a number field does not take, by what its reading (ReadNumber,
// decimal/NumberReading.h) found: for two meanings, both readings ("StrAmbiguousNumber" of
// Main.lng [Main]); for a character not understood, `message` (the field's own, such as
// "Incorrect number !") and, on a line of its own, the text and that character
// ("StrNumberMarkUnread"; a space named with its code point, "StrSpaceMark"); for any other,
// `message` alone.
std::string NumberRefusal(std::string_view text, const TNumberReading& reading,
                          const std::string& message);
