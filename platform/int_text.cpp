/*
 * Converts between decimal text and integers, and renders arbitrary bytes for error messages.
 * StrToInt parses by hand and builds its error with InvalidIntegerMessage, which quotes the text
 * through VisibleExcerpt. VisibleExcerpt trims the text to 64 bytes on a character boundary and
 * passes it to VisibleText. VisibleText walks the text with Utf8SequenceAt and escapes whatever
 * would not show as itself.
 */
#include "platform/int_text.h"

#include "platform/errors.h"
#include "platform/utf8.h"

#include <limits>

namespace horavane {

std::string InvalidIntegerMessage(std::string_view text) {
    // Built by appending: GCC 12 at -O3 warns falsely on "'" + std::string.
    std::string message;
    message.reserve(text.size() + 32);
    // The quoted text is an excerpt, so even a huge input gives a message of bounded length.
    message.append(1, '\'').append(VisibleExcerpt(text)).append("' is not a valid integer value");
    return message;
}

std::int32_t StrToInt(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The empty text, or a lone sign, has no digits and is refused.
    if (pos == text.size()) {
        throw EConvertError(InvalidIntegerMessage(text));
    }
    // Accumulate in 64 bits: ten digits past any leading zeros cannot overflow
    // it, and anything longer is out of range anyway.
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    // limit is 2147483648, one past the int32 maximum, so "-2147483648" survives the loop.
    // "2147483648" also survives it and is refused by the range check once the sign is applied.
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') {
            throw EConvertError(InvalidIntegerMessage(text));
        }
        value = value * 10 + (c - '0');
        // Stopping as soon as value passes limit keeps it small however many digits follow.
        // Leading zeros add nothing, so "0000000000042" passes.
        if (value > limit) {
            throw EConvertError(InvalidIntegerMessage(text));
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
        throw EConvertError(InvalidIntegerMessage(text));
    }
    return static_cast<std::int32_t>(value);
}

std::string IntToStr(std::int64_t value) {
    return std::to_string(value);
}

namespace {

// The code point of a well-formed sequence of `length` bytes.
char32_t codePoint(std::string_view sequence) {
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
    };
    // The lead byte's mask drops its length-marker bits, and each continuation byte contributes
    // its low 6 bits.
    switch (sequence.size()) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 |
               (byte(3) & 0x3F);
    }
}

// Characters that steer a terminal or the direction of what follows them
// rather than showing: the C1 controls (U+009B is a terminal's CSI), and the
// bidirectional embeddings, overrides and isolates.
bool controlsRatherThanShows(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

std::string VisibleText(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t sequence = Utf8SequenceAt(text, i);
        // NUL is tested before the sequence length, so it always shows as \0.
        if (byte == 0) {
            shown.append("\\0");
        } else if (byte < 0x20 || byte == 0x7f || sequence == 0) {
            shown.append("\\x").append(1, hex[byte >> 4]).append(1, hex[byte & 0xf]);
        } else {
            const char32_t c = codePoint(text.substr(i, sequence));
            if (controlsRatherThanShows(c)) {
                shown.append("\\u");
                // Four hex digits suffice, because every code point escaped here is at most
                // U+2069.
                for (int shift = 12; shift >= 0; shift -= 4) {
                    shown.append(1, hex[(c >> shift) & 0xf]);
                }
            } else {
                shown.append(text.substr(i, sequence));
            }
            i += sequence;
            continue;
        }
        ++i;
    }
    return shown;
}

std::string VisibleExcerpt(std::string_view text) {
    constexpr std::size_t Most = 64;
    if (text.size() <= Most) {
        return VisibleText(text);
    }
    std::size_t cut = 0;
    while (cut < Most) {
        const std::size_t sequence = Utf8SequenceAt(text, cut);
        const std::size_t step = sequence == 0 ? 1 : sequence;
        // Invalid bytes step by one. A character that would end past 64 bytes is left out whole:
        // with 63 ASCII bytes followed by a 2-byte character, the cut is at 63.
        if (cut + step > Most) {
            break;
        }
        cut += step;
    }
    return VisibleText(text.substr(0, cut)) + "...";
}

} // namespace horavane
