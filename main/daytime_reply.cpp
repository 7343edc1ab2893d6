/*
 * Reads a daytime reply once into a DaytimeReply. The date and time come from fixed two-character
 * slices converted to integers. NIST's day number and status words are added only when "UTC(NIST)"
 * follows the time. The member functions rebuild the sent slices into text without reading the
 * reply again.
 */
#include "main/daytime_reply.h"

#include "platform/int_text.h"

namespace horavane {

namespace {

constexpr std::string_view Marker = "UTC(NIST)";
// Where the time field ends: NIST's status fields follow it.
constexpr std::size_t StatusStart = 24;
// 1-based columns; subtracting 1 gives the index, so the year starts at index 7.
constexpr std::size_t FieldPositions[6] = {8, 11, 14, 17, 20, 23};

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The n-th (0-based) word of a text; empty when there are fewer.
std::string_view word(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (;;) {
        // Skips blanks, takes the next run of non-blanks, and counts n down until the wanted word
        // is reached.
        while (i < text.size() && blank(text[i])) {
            ++i;
        }
        if (i == text.size()) {
            return {};
        }
        const std::size_t start = i;
        while (i < text.size() && !blank(text[i])) {
            ++i;
        }
        if (n == 0) {
            return text.substr(start, i - start);
        }
        --n;
    }
}

} // namespace

std::string DaytimeReply::sentDate() const {
    std::string text(sent[0]);
    text.append("-").append(sent[1]).append("-").append(sent[2]);
    return text;
}

bool DaytimeReply::announcesLeapSecond() const {
    return nist && leapCode == "1";
}

std::string DaytimeReply::sentDateTime() const {
    std::string text = sentDate();
    text.append(" ").append(sent[3]).append(":").append(sent[4]).append(":").append(sent[5]);
    return text;
}

DaytimeReply ReadDaytimeReply(std::string_view reply) {
    DaytimeReply r;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t start = FieldPositions[i] - 1;
        if (start < reply.size()) {
            // substr clamps at the end, so a reply ending inside a field yields one character. A
            // field starting past the end stays empty.
            r.sent[i] = std::string(reply.substr(start, 2));
        }
    }
    // "24" becomes 2024.
    r.fields.year = StrToInt(r.sent[0]) + 2000;
    r.fields.month = StrToInt(r.sent[1]);
    r.fields.day = StrToInt(r.sent[2]);
    r.fields.hour = StrToInt(r.sent[3]);
    r.fields.minute = StrToInt(r.sent[4]);
    r.fields.second = StrToInt(r.sent[5]);
    // The marker counts only from index 24 on, and only when the reply is longer than 24
    // characters.
    r.nist =
        reply.size() > StatusStart && reply.find(Marker, StatusStart) != std::string_view::npos;
    if (r.nist) {
        r.dayNumber = std::string(word(reply.substr(0, 7), 0));
        // Words after the time field: word 0 is the first status word, so the leap code is word 1
        // and the health is word 2.
        r.leapCode = std::string(word(reply.substr(StatusStart), 1));
        r.health = std::string(word(reply.substr(StatusStart), 2));
    }
    return r;
}

} // namespace horavane
