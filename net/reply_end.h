#pragma once

#include <cstddef>
#include <string_view>

namespace horavane {

// The most a daytime reply may hold; a server that sends more is refused.
inline constexpr std::size_t MaxReplyBytes = 65535;
inline constexpr const char* TooLongReplyMessage =
    "The time server sent more than 64 KiB; nothing was set";

// How long the reply is, given the bytes received so far: up to and with
// the first line feed that follows text. NIST's reply opens with a line
// feed, so a line feed before any text (blanks and carriage returns are no
// text) ends nothing. 0 while no such line feed has arrived: the reply then
// ends only when the server closes the connection.
inline std::size_t DaytimeReplyLength(std::string_view received) {
    bool text = false;
    for (std::size_t i = 0; i < received.size(); ++i) {
        const char c = received[i];
        if (c == '\n') {
            if (text) {
                return i + 1;
            }
        } else if (c != ' ' && c != '\t' && c != '\r') {
            text = true;
        }
    }
    return 0;
}

} // namespace horavane
