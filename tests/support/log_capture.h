#pragma once

#include <QString>
#include <QtGlobal>
#include <string>
#include <vector>

namespace horavane {

// Captures the program's log lines while it exists: a message handler that
// records each line with its category and level, and passes nothing on.
// Only lines whose category is enabled reach it, as in the program. One
// capture at a time, on the test's own thread.
class LogCapture {
public:
    struct Line {
        std::string category; // "horavane.daily"
        QtMsgType type;
        std::string text;
    };

    LogCapture() {
        active() = this;
        m_previous = qInstallMessageHandler(&LogCapture::record);
    }
    ~LogCapture() {
        qInstallMessageHandler(m_previous);
        active() = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return m_lines; }
    // The texts of one category's lines, in order.
    std::vector<std::string> texts(const std::string& category) const {
        std::vector<std::string> found;
        for (const Line& line : m_lines) {
            if (line.category == category) {
                found.push_back(line.text);
            }
        }
        return found;
    }
    void clear() { m_lines.clear(); }

private:
    static LogCapture*& active() {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (active() != nullptr) {
            active()->m_lines.push_back(
                {context.category != nullptr ? context.category : "", type, text.toStdString()});
        }
    }

    QtMessageHandler m_previous = nullptr;
    std::vector<Line> m_lines;
};

} // namespace horavane
