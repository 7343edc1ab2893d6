#pragma once

#include <optional>
#include <string>
#include <vector>

namespace horavane {

// A Desktop Entry Exec value read back by the freedesktop rules, written here
// independently of the program's own writer: the file's string escapes
// undone, then the quoting, then the field codes (only "%%" allowed).
// Nothing when the value breaks a rule.
inline std::optional<std::vector<std::string>> ParseDesktopExec(const std::string& value) {
    std::string exec;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            exec += value[i];
            continue;
        }
        if (++i == value.size()) {
            return std::nullopt;
        }
        switch (value[i]) {
        case 's':
            exec += ' ';
            break;
        case 'n':
            exec += '\n';
            break;
        case 't':
            exec += '\t';
            break;
        case 'r':
            exec += '\r';
            break;
        case '\\':
            exec += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::vector<std::string> quoted;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ') {
            if (inWord) {
                quoted.push_back(word);
                word.clear();
                inWord = false;
            }
            continue;
        }
        inWord = true;
        if (c == '"') {
            for (++i;; ++i) {
                if (i >= exec.size()) {
                    return std::nullopt; // unterminated
                }
                if (exec[i] == '"') {
                    break;
                }
                if (exec[i] == '\\') {
                    if (i + 1 >= exec.size()) {
                        return std::nullopt;
                    }
                    const char next = exec[i + 1];
                    if (next != '"' && next != '`' && next != '$' && next != '\\') {
                        return std::nullopt;
                    }
                    word += next;
                    ++i;
                    continue;
                }
                if (exec[i] == '`' || exec[i] == '$') {
                    return std::nullopt; // must be escaped inside quotes
                }
                word += exec[i];
            }
            continue;
        }
        if (reserved.find(c) != std::string::npos) {
            return std::nullopt; // reserved outside quotes
        }
        word += c;
    }
    if (inWord) {
        quoted.push_back(word);
    }
    std::vector<std::string> arguments;
    for (const std::string& q : quoted) {
        std::string a;
        for (std::size_t i = 0; i < q.size(); ++i) {
            if (q[i] == '%') {
                if (i + 1 >= q.size() || q[i + 1] != '%') {
                    return std::nullopt; // a field code the entry never means
                }
                ++i;
            }
            a += q[i];
        }
        arguments.push_back(a);
    }
    return arguments;
}

// The Exec value of a Desktop Entry file's text.
inline std::string DesktopExecOf(const std::string& text) {
    const auto at = text.find("\nExec=");
    if (at == std::string::npos) {
        return {};
    }
    const auto end = text.find('\n', at + 6);
    return text.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
}

} // namespace horavane
