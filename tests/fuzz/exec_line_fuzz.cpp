// The logon entry's command line, written as a Desktop Entry Exec line and
// read back by the freedesktop rules: the same program and argument, or a
// refusal, never anything else.
#include "platform/shell/autostart_entry.h"
#include "support/desktop_exec.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace horavane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    if (path.find('\0') != std::string::npos) {
        return 0; // no file path holds a zero byte
    }
    std::string commandLine(1, '"');
    commandLine.append(path).append("\" -HITHERE");
    const auto arguments = RunCommandLineArguments(commandLine);
    if (arguments != std::vector<std::string>{path, "-HITHERE"}) {
        __builtin_trap();
    }
    const auto text = AutostartEntryText("Horavane", commandLine);
    if (!text) {
        return 0; // refused: a control character or text that is not UTF-8
    }
    const auto parsed = ParseDesktopExec(DesktopExecOf(*text));
    if (!parsed || *parsed != arguments) {
        __builtin_trap();
    }
    return 0;
}
