/*
 * Checks decimal text-to-integer conversion and its inverse, the escaped quoting of refused text
 * in the error message, the UTF-8 check that quoting relies on, and the messages of the error
 * classes. Every refusal is caught as EConvertError and compared with the full message, so any
 * change in quoting shows up here.
 */
#include "platform/errors.h"
#include "platform/int_text.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace horavane {

namespace {

struct ValidCase {
    const char* text;
    std::int32_t value;
};

TEST(IntText, ReadsWholeDecimalNumbers) {
    // Leading zeros, one sign of either kind and "-0" are accepted. The lowest value is written as
    // -2147483647 - 1 because the literal 2147483648 does not fit an int.
    const ValidCase cases[] = {
        {"0", 0},
        {"13", 13},
        {"08", 8},
        {"-1", -1},
        {"+7", 7},
        {"0000000000042", 42},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    }
}

TEST(IntText, RefusesEverythingElseWithTheTextInTheMessage) {
    // The cases cover empty text, a sign alone, blanks at either end, trailing letters, hex and
    // exponent forms, doubled signs, a non-ASCII digit, and values one past each end of the 32-bit
    // range.
    const char* cases[] = {"",           "-",           "+",
                           " 1",         "1 ",          "1a",
                           "x1",         "1.5",         "0x10",
                           "--1",        "+-1",         "1e3",
                           "١", // Arabic-Indic one
                           "2147483648", "-2147483649", "99999999999999999999"};
    for (const char* text : cases) {
        try {
            StrToInt(text);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

TEST(IntText, MessagesShowControlCharactersInsteadOfBeingCutByThem) {
    struct Case {
        std::string text;
        std::string message;
    };
    // NUL shows as \0. Other control bytes, and bytes that are not UTF-8, show as \x with two
    // upper-case hex digits. A valid sequence such as the two-byte é passes through unchanged.
    const Case cases[] = {
        {std::string("2\0", 2), "'2\\0' is not a valid integer value"},
        {std::string("\0\0", 2), "'\\0\\0' is not a valid integer value"},
        {"\x01"
         "5",
         "'\\x015' is not a valid integer value"},
        {"1\n", "'1\\x0A' is not a valid integer value"},
        {"\x7f", "'\\x7F' is not a valid integer value"},
        // Bytes that are no UTF-8 show as bytes, not as a replacement sign.
        {"4\xE9", "'4\\xE9' is not a valid integer value"},
        {"\xC3", "'\\xC3' is not a valid integer value"},
        {"\xC3\xA9", "'\xC3\xA9' is not a valid integer value"},
        // A text of any length is quoted by its first 64 bytes, never
        // within a character.
        {std::string(100000, '9'),
         "'" + std::string(64, '9') + "...' is not a valid integer value"},
        {std::string(63, '9') + "\xC3\xA9",
         "'" + std::string(63, '9') + "...' is not a valid integer value"},
        {std::string(62, 'x') + "\x01\x02",
         "'" + std::string(62, 'x') + "\\x01\\x02' is not a valid integer value"},
    };
    // The length limit counts source bytes: 63 nines plus the two-byte é make 65 bytes, and a cut
    // at 64 would split the é, so the quote stops at 63 and adds "...". Sixty-two x plus two
    // control bytes make exactly 64, so nothing is cut, though the escapes print longer.
    for (const auto& c : cases) {
        try {
            StrToInt(c.text);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(Utf8, OnlyWellFormedSequencesAreValid) {
    // Well-formed excludes overlong forms, surrogates, anything past U+10FFFF, cut-short sequences
    // and stray continuation bytes; the empty string counts as valid.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"/opt/Horavane 2/bin/horavane", true},
        {"/home/j\xC3\xBCrgen/\xE2\x82\xAC/\xF0\x9D\x84\x9E", true}, // two, three, four bytes
        {"/home/caf\xE9/horavane", false},                           // Latin-1
        {"\xC3", false},                                             // cut short
        {"\x80", false},                                             // stray continuation
        {"\xC0\xAF", false},                                         // overlong
        {"\xE0\x80\xAF", false},                                     // overlong
        {"\xED\xA0\x80", false},                                     // surrogate
        {"\xF4\x90\x80\x80", false},                                 // past U+10FFFF
        {"\xF5\x80\x80\x80", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(IsValidUtf8(text), valid) << VisibleText(text);
    }
}

TEST(IntText, WritesTheInverse) {
    EXPECT_EQ(IntToStr(-1), "-1");
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(620), "620");
    EXPECT_EQ(IntToStr(2147483647), "2147483647");
    // The round trips include the lowest value, whose magnitude has no positive int.
    for (std::int32_t v : {-2147483647 - 1, -10, 6, 384}) {
        EXPECT_EQ(StrToInt(IntToStr(v)), v);
    }
}

TEST(Errors, EachClassCarriesItsMessageAndTheGeneralBase) {
    try {
        // Catching as Exception checks that ESockError derives from it and that what() returns the
        // message it was built with.
        throw ESockError("Null Remote Address");
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Null Remote Address");
    }
    EXPECT_EQ(ERangeError().message(), "Range check error");
    EXPECT_EQ(ERegistryException("Failed to create key All").message(), "Failed to create key All");
}

} // namespace

} // namespace horavane
