#pragma once

#include "clock/clock.h"
#include "errors.h"
#include "ui/dialogs.h"
#include "ui/url_opener.h"

#include <QString>
#include <deque>
#include <string>
#include <vector>

// Dialogs answered by the test, without a modal loop.
class FakeDialogs : public Dialogs {
public:
    struct Shown {
        std::string kind; // "error", "message", "exception", "input"
        QString title;
        QString text;
    };
    struct Answer {
        bool ok;
        QString value;
    };

    void errorBox(const QString& text) override { shown.push_back({"error", "Error", text}); }
    void messageBox(const QString& text) override { shown.push_back({"message", "", text}); }
    void exceptionBox(const QString& title, const QString& text) override {
        shown.push_back({"exception", title, text});
    }
    bool inputQuery(const QString& caption, const QString& prompt, QString& value,
                    int maxLength) override {
        shown.push_back({"input", caption, prompt});
        lastMaxLength = maxLength;
        if (answers.empty()) {
            return false;
        }
        const Answer a = answers.front();
        answers.pop_front();
        if (a.ok) {
            value = a.value;
        }
        return a.ok;
    }

    std::vector<Shown> shown;
    std::deque<Answer> answers;
    int lastMaxLength = 0;
};

// A clock that stands still at `now` and records every write. It refuses
// what the machine's clock refuses.
class FakeClock : public Clock {
public:
    FakeClock() { setNow({2026, 12, 16, 21, 0, 0, 0}); }
    std::int64_t NowMicros() override { return now; }
    void SetTime(std::int64_t utcMicros) override {
        if (!refusal.empty()) {
            ThrowClockNotSet(refusal);
        }
        CheckSettable(utcMicros);
        writes.push_back(utcMicros);
        now = utcMicros;
    }
    // Stands still at this local time of the machine's zone.
    void setNow(const LocalTime& local) {
        long long seconds = 0;
        (void)LocalTimeToEpoch(local, seconds);
        now = static_cast<std::int64_t>(seconds) * 1000000 + local.milliseconds * 1000;
    }

    std::int64_t now = 0;
    std::vector<std::int64_t> writes;
    std::string refusal; // when set, every write fails with this reason
};

class FakeUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.push_back(url.toString());
        return false;
    }
    std::vector<QString> opened;
};
