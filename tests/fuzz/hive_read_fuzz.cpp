// The hive's read path on any file found where the settings live.
#include "platform/errors.h"
#include "platform/registry/registry_hive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace horavane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = [] {
        char name[] = "/tmp/horavane-fuzz-XXXXXX";
        return std::string(::mkdtemp(name));
    }();
    const std::string path = folder + "/registry.db";
    for (const char* extra : {"-wal", "-shm", "-journal"}) {
        std::remove((path + extra).c_str());
    }
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    RegistryHive hive(path);
    (void)hive.State();
    RegistryHive::Session session(hive, RegistryHive::Session::Mode::Read);
    for (const char* name :
         {"Host", "Port", "TimeOut", "TimeZone", "DST", "Daily", "LastSet", "Width", "Height"}) {
        try {
            (void)session.ReadValue("HORAVANE.INI\\All", name);
        } catch (const Exception&) {
            // A value that exists but cannot be read: reported, not fatal.
        }
    }
    (void)session.ReadSettings();
    (void)session.KeyExists("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    return 0;
}
