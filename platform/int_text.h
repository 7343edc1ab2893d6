#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace horavane {

// Decimal text <-> 32-bit integer, the one conversion every setting goes
// through. StrToInt accepts an optional sign followed by one or more decimal
// digits and nothing else; it raises EConvertError
// "'<text>' is not a valid integer value" for anything else, the empty text
// and values outside the signed 32-bit range included.
std::int32_t StrToInt(std::string_view text);

// The inverse: "-1", "0", "620".
std::string IntToStr(std::int64_t value);

// The conversion error's message for a text.
std::string InvalidIntegerMessage(std::string_view text);

// A text as an error message quotes it: NUL shows as \0, every other C0
// control, DEL and every byte that is not part of valid UTF-8 as \xNN, the
// C1 controls (U+0080 to U+009F) and the bidirectional embeddings, overrides
// and isolates (U+202A to U+202E, U+2066 to U+2069) as \uNNNN, so nothing is
// cut off, hidden, replaced, reordered or read by a terminal as a command.
std::string VisibleText(std::string_view text);

// The same for a text from outside whose length nothing bounds (a reply's
// field, a stored value, an argument): at most the first 64 bytes, cut
// between two characters and followed by "..." when there was more, so one
// message can never carry a whole reply or file.
std::string VisibleExcerpt(std::string_view text);

} // namespace horavane
