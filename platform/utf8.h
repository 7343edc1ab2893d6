#pragma once

#include <cstddef>
#include <string_view>

namespace horavane {

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0
// when the bytes there are none (a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate, a value past U+10FFFF).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at);

// Whether every byte belongs to a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

} // namespace horavane
