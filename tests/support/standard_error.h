/*
 * Sends file descriptor 2 into a temporary file while the object lives, keeping a duplicate of the
 * old descriptor. Both text() and the destructor restore it, and this happens only once because
 * saved drops to -1.
 */
#pragma once

#include <QTemporaryFile>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace horavane {

// Standard error, into a file while this object lives.
class StandardError {
public:
    StandardError() {
        file.open();
        // Output buffered before the switch still goes to the old target.
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        ::dup2(file.handle(), STDERR_FILENO);
    }
    ~StandardError() { restore(); }
    StandardError(const StandardError&) = delete;
    StandardError& operator=(const StandardError&) = delete;

    // What was written, standard error given back first.
    std::string text() {
        restore();
        // The file is read by name only after restoring, so every buffered byte is already in it.
        std::ifstream in(file.fileName().toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    void restore() {
        if (saved >= 0) {
            std::fflush(stderr);
            ::dup2(saved, STDERR_FILENO);
            ::close(saved);
            saved = -1;
        }
    }
    QTemporaryFile file;
    int saved = -1;
};

} // namespace horavane
