#pragma once

#include "platform/clock/boot_clock.h"
#include "platform/clock/clock.h"
#include "platform/clock/monotonic_clock.h"
#include "platform/errors.h"
#include "platform/shell/tray_shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/url_opener.h"
#include "support/printers.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace horavane {

// Dialogs the test answers, each from inside a nested event loop as the
// real modal dialogs run one: timers, socket notifications and every handler
// of the program go on while a box is open. A box opens, runs `whileOpen`
// from inside its loop, and is answered `delayMs` later, unless its loop is
// ended from outside first (the program shutting down): it is then
// abandoned, as the real one is.
class FakeDialogs : public Dialogs {
public:
    // Whether QCoreApplication::exit has ended the loops: a loop started then
    // returns at once, without running.
    static bool ProgramEnded() {
        QEventLoop probe;
        QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
        return probe.exec() == -1;
    }

    struct Shown {
        std::string kind; // "error", "message", "exception", "input", "question"
        QString title;    // a question's: its button that goes ahead
        QString text;
        WaitEnd end = WaitEnd::Done;  // how the box ended
        bool overShownWindow = false; // its parent's window was on screen
    };
    struct Answer {
        bool ok;
        QString value;
    };

    void setParent(QWidget* window) override { parent = window; }
    WaitEnd errorBox(const QString& text) override { return open({"error", "Error", text}); }
    WaitEnd messageBox(const QString& text) override { return open({"message", "", text}); }
    WaitEnd exceptionBox(const QString& title, const QString& text) override {
        return open({"exception", title, text});
    }
    // Cancel unless the test scripted an answer, as the input dialog.
    WaitEnd question(const QString& text, const QString& goAhead) override {
        const std::size_t index = shown.size();
        if (open({"question", goAhead, text}) == WaitEnd::Abandoned) {
            return WaitEnd::Abandoned;
        }
        const bool ahead = !answers.empty() && answers.front().ok;
        if (!answers.empty()) {
            answers.pop_front();
        }
        shown[index].end = ahead ? WaitEnd::Done : WaitEnd::Refused;
        return shown[index].end;
    }
    WaitEnd inputQuery(const QString& caption, const QString& prompt, QString& value,
                       int maxLength) override {
        lastMaxLength = maxLength;
        const std::size_t index = shown.size();
        if (open({"input", caption, prompt}) == WaitEnd::Abandoned) {
            return WaitEnd::Abandoned;
        }
        // Cancel unless the test scripted an answer.
        const Answer a = answers.empty() ? Answer{false, {}} : answers.front();
        if (!answers.empty()) {
            answers.pop_front();
        }
        if (a.ok) {
            value = a.value;
        }
        shown[index].end = a.ok ? WaitEnd::Done : WaitEnd::Refused;
        return shown[index].end;
    }

    std::vector<Shown> shown;
    std::deque<Answer> answers;
    QWidget* parent = nullptr;
    int lastMaxLength = 0;
    int delayMs = 0;
    // Runs inside each box's loop once it is open: what happens meanwhile.
    std::function<void(const Shown&)> whileOpen;
    // Boxes open now.
    int opened = 0;

private:
    WaitEnd open(Shown box) {
        const std::size_t index = shown.size();
        const QWindow* window = parent != nullptr ? parent->windowHandle() : nullptr;
        box.overShownWindow = window != nullptr && window->isVisible();
        if (unattended()) {
            // As the real dialogs: a line of the log, never a wait.
            box.kind = "line:" + box.kind;
            box.end = box.kind == "line:input" || box.kind == "line:question" ? WaitEnd::Abandoned
                                                                              : WaitEnd::Done;
            shown.push_back(std::move(box));
            return shown.back().end;
        }
        shown.push_back(std::move(box));
        ++opened;
        QEventLoop loop;
        QTimer answer;
        answer.setSingleShot(true);
        bool answered = false;
        QObject::connect(&answer, &QTimer::timeout, &loop, [&] {
            answered = true;
            loop.quit();
        });
        QTimer::singleShot(0, &loop, [&, index] {
            if (whileOpen) {
                const Shown now = shown[index]; // whileOpen may open boxes of its own
                whileOpen(now);
                // What happened meanwhile may have ended the program, and with
                // it every loop: a box so ended is never answered, also not by
                // an answer that would fall due in this same pass of the loop.
                if (ProgramEnded()) {
                    return;
                }
            }
            if (delayMs > 0) {
                answer.start(delayMs);
            } else {
                // At the loop's next pass, never in this one: a 0 ms timer
                // started here can fall due within the same pass, and
                // would answer a box whose loop `whileOpen` just ended.
                QMetaObject::invokeMethod(
                    &answer,
                    [&] {
                        answered = true;
                        loop.quit();
                    },
                    Qt::QueuedConnection);
            }
        });
        loop.exec();
        --opened;
        shown[index].end = answered ? WaitEnd::Done : WaitEnd::Abandoned;
        return shown[index].end;
    }
};

// A clock that stands still at `now` and records every write. It refuses
// what the machine's clock refuses.
class FakeClock : public Clock {
public:
    FakeClock() { setNow({2026, 12, 16, 21, 0, 0, 0}); }
    std::int64_t NowMicros() override { return now; }
    WaitEnd SetTime(std::int64_t utcMicros) override {
        if (!refusal.empty()) {
            ThrowClockNotSet(refusal);
        }
        CheckSettable(utcMicros);
        writes.push_back(utcMicros);
        now = utcMicros;
        return WaitEnd::Done;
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

// A clock that counts sleep, moved on by the test: `pass` moves it as time
// awake or asleep would (the same to this clock; Qt's timers would not see
// the sleep). Its wake-up comes from the event loop, once per WakeAt, as the
// real one's does.
class FakeSleepClock : public SleepCountingClock {
public:
    std::int64_t NowMs() override { return now; }
    void WakeAt(std::int64_t atMs) override {
        wakeAt = atMs;
        schedule();
    }
    void Cancel() override { wakeAt = -1; }
    void pass(std::int64_t ms) {
        now += ms;
        schedule();
    }

    std::int64_t now = 5000000;
    std::int64_t wakeAt = -1; // -1: no wake-up armed

private:
    void schedule() {
        if (wakeAt < 0 || now < wakeAt || m_posted) {
            return;
        }
        m_posted = true;
        QTimer::singleShot(0, &m_context, [this] {
            m_posted = false;
            if (wakeAt >= 0 && now >= wakeAt) {
                wakeAt = -1;
                if (OnWake) {
                    OnWake();
                }
            }
        });
    }

    QObject m_context;
    bool m_posted = false;
};

// A monotonic clock that moves only when the test moves it, so a wait on it
// ends exactly where the test places it.
class FakeMonotonicClock : public MonotonicClock {
public:
    std::chrono::steady_clock::time_point now() override { return at; }
    void advance(std::chrono::milliseconds by) { at += by; }

    std::chrono::steady_clock::time_point at{std::chrono::hours(1000)};
};

// The notification area as a record of commands; it refuses what the shell
// refuses (an add while the icon exists, a modify or delete while none does).
class FakeTrayShell : public TrayShell {
public:
    struct Command {
        int command;
        bool accepted;
        std::uint32_t id;
        std::uint32_t flags;
        std::uint32_t callback;
        std::string tip;
        qint64 icon; // the icon's cache key, 0 for none
    };

    bool Shell_NotifyIcon(int command, const NotifyIconData& data) override {
        bool accepted = false;
        switch (command) {
        case NIM_ADD:
            accepted = !present;
            present = present || accepted;
            break;
        case NIM_MODIFY:
            accepted = present;
            break;
        case NIM_DELETE:
            accepted = present;
            present = false;
            break;
        }
        if (accepted && command == NIM_MODIFY) {
            icon = data.hIcon.cacheKey();
            tip = data.szTip;
        }
        commands.push_back({command, accepted, data.uID, data.uFlags, data.uCallbackMessage,
                            data.szTip, data.hIcon.isNull() ? 0 : data.hIcon.cacheKey()});
        return accepted;
    }
    bool IsAvailable() const override { return available; }
    void NotifyWhenAvailable() override {
        awaited = true;
        tell();
    }
    // A panel with a notification area starts.
    void appear() {
        available = true;
        tell();
    }
    void NotifyWhenGone() override { goneAwaited = true; }
    void StopNotifyingWhenGone() override { goneAwaited = false; }
    // The panel goes away (crashed, or restarted without a tray).
    void disappear() {
        available = false;
        if (goneAwaited) {
            goneAwaited = false;
            QTimer::singleShot(0, [this] {
                if (OnGone) {
                    OnGone();
                }
            });
        }
    }
    bool GetCursorPos(QPoint& at) const override {
        if (cursorKnown) {
            at = cursor;
        }
        return cursorKnown;
    }
    void PopupMenu(QMenu& menu, const QPoint& at) override { popups.push_back({&menu, at}); }
    void ShowMessage(const QString& title, const QString& text) override {
        if (present) {
            messages.push_back((title + QStringLiteral(": ") + text).toStdString());
        }
    }

    // A mouse action on the icon, as the shell reports it.
    void mouse(std::uint32_t message) {
        TMessage m{0x8064, 1006, static_cast<std::intptr_t>(message)};
        if (OnMessage) {
            OnMessage(m);
        }
    }

    bool present = false;
    qint64 icon = 0;
    std::string tip;
    std::vector<Command> commands;
    bool available = true;
    bool awaited = false;     // someone waits to be told of an area
    bool goneAwaited = false; // someone waits to be told the area went
    bool cursorKnown = true;
    QPoint cursor{700, 500};
    std::vector<std::pair<QMenu*, QPoint>> popups;
    std::vector<std::string> messages;

private:
    // As the real one, from the event loop.
    void tell() {
        if (!awaited || !available) {
            return;
        }
        awaited = false;
        QMetaObject::invokeMethod(
            qApp,
            [this] {
                if (OnAvailable) {
                    OnAvailable();
                }
            },
            Qt::QueuedConnection);
    }
};

class FakeUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.push_back(url.toString());
        return false;
    }
    std::vector<QString> opened;
};

} // namespace horavane
