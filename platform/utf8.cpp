/*
 * Checks UTF-8 by walking its sequences: Utf8SequenceAt measures one from its lead byte and its
 * checked continuation bytes, and IsValidUtf8 steps by those lengths.
 */
#include "platform/utf8.h"

namespace horavane {

std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned char>(text[at + i]);
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // The second byte's range rules out overlong forms, surrogates and
    // values past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong two-byte forms, so two-byte leads begin at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        // For example, 0xED 0xA0 0x80 would encode U+D800, a surrogate, so after 0xED the second
        // byte is capped at 0x9F.
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size test runs first, so byte(1) is never read past the end.
    if (text.size() - at < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, i);
        // A zero length would never advance i, so it ends the walk as invalid.
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace horavane
