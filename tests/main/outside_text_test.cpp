#include "main/reply_trust.h"
#include "main/start_options.h"
#include "net/query_log.h"
#include "platform/errors.h"
#include "platform/int_text.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace horavane {

namespace {

// One character of each class that must never reach a box, a log or a
// terminal as it is, and the escape it shows as.
struct Control {
    const char* what;
    std::string raw;
    std::string shown;
};

const Control Controls[] = {
    {"C0: escape", "\x1B", "\\x1B"},
    {"C0: NUL", std::string(1, '\0'), "\\0"},
    {"DEL", "\x7F", "\\x7F"},
    {"C1: CSI", "\xC2\x9B", "\\u009B"},
    {"C1: next line", "\xC2\x85", "\\u0085"},
    {"bidi embedding LRE", "\xE2\x80\xAA", "\\u202A"},
    {"bidi override RLO", "\xE2\x80\xAE", "\\u202E"},
    {"bidi isolate LRI", "\xE2\x81\xA6", "\\u2066"},
    {"bidi isolate PDI", "\xE2\x81\xA9", "\\u2069"},
    {"invalid UTF-8", "\xFF", "\\xFF"},
};

// Each outside text the program shows or logs, with the control planted in
// it; returns what the user or the log gets.
struct OutsideText {
    const char* what;
    std::function<std::string(const std::string&)> shown;
};

std::string raised(const std::function<void()>& run) {
    try {
        run();
    } catch (const Exception& e) {
        return e.message();
    }
    return "(nothing raised)";
}

const OutsideText OutsideTexts[] = {
    {"a reply that is not a time",
     [](const std::string& c) {
         return raised([&] { ReadServerReply("\n51000 " + c + "-07-17 02:09:33\n"); });
     }},
    {"the health code of a NIST reply",
     [](const std::string& c) {
         return raised([&] {
             ReadServerReply("\n51742 00-07-17 02:09:33 50 0 " + c + " 0.0 UTC(NIST) *\n");
         });
     }},
    {"the day number of a NIST reply",
     [](const std::string& c) {
         return raised([&] {
             std::string reply = "\n5" + c;
             reply.resize(7, ' ');
             ReadServerReply(reply + "00-07-17 02:09:33 50 0 0 0.0 UTC(NIST) *\n");
         });
     }},
    {"the host in the query's log line",
     [](const std::string& c) {
         QueryRecord r;
         r.host = "time" + c + ".test";
         r.outcome = "a reply of 51 bytes";
         return QueryLogText(r);
     }},
    {"an error in the query's log line",
     [](const std::string& c) {
         QueryRecord r;
         r.host = "time.test";
         r.outcome = "refused " + c;
         return QueryLogText(r);
     }},
    {"a host on the command line",
     [](const std::string& c) {
         const QString host =
             QString::fromUtf8(("time" + c + ".test").c_str(), static_cast<int>(c.size() + 9));
         // The complaint's line; the usage follows it.
         return ParseStartOptions({"horavane", "--query", host})
             .output.section('\n', 0, 0)
             .toStdString();
     }},
};

TEST(OutsideText, EveryControlCharacterIsEscapedWhereverItIsShown) {
    for (const OutsideText& text : OutsideTexts) {
        for (const Control& c : Controls) {
            const std::string shown = text.shown(c.raw);
            const std::string what = std::string(text.what) + ", " + c.what + ": " + shown;
            // The command line reaches the program as UTF-16 already: a byte
            // that is no UTF-8 is replaced there, before any text of ours.
            if (std::string(text.what) != "a host on the command line" ||
                std::string(c.what) != "invalid UTF-8") {
                EXPECT_NE(shown.find(c.shown), std::string::npos) << what;
            }
            EXPECT_EQ(VisibleText(shown), shown) << "nothing left to escape: " << what;
        }
    }
}

TEST(OutsideText, VisibleTextEscapesEachClassAndKeepsWhatShows) {
    for (const Control& c : Controls) {
        EXPECT_EQ(VisibleText("a" + c.raw + "b"), "a" + c.shown + "b") << c.what;
    }
    // Printable text of every length of sequence stays as it is, the
    // neighbours of the escaped ranges included.
    for (const char* kept : {"caf\xC3\xA9", "\xC2\xA0", "\xE2\x80\xA9", "\xE2\x80\xAF",
                             "\xE2\x81\xA5", "\xE2\x81\xAA", "\xF0\x9D\x84\x9E", "\xE2\x82\xAC"}) {
        EXPECT_EQ(VisibleText(kept), kept) << kept;
    }
    // The excerpt cuts by bytes, between characters, and then escapes.
    EXPECT_EQ(VisibleExcerpt(std::string(63, 'x') + "\xE2\x80\xAE" + "tail"),
              std::string(63, 'x') + "...");
    EXPECT_EQ(VisibleExcerpt(std::string(61, 'x') + "\xE2\x80\xAE" + "tail"),
              std::string(61, 'x') + "\\u202E...");
}

} // namespace

} // namespace horavane
