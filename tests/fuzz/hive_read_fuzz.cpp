// The hive's read path on any file found where the settings live.
#include "support/hive_reads.h"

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
    ReadAsTheProgramDoes(path);
    // A read, whatever it found, leaves the file as it was
    // (HiveIntegrityTest.AReadLeavesTheFileAsItWas).
    std::string after;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
            after.append(buffer, n);
        }
        std::fclose(f);
    }
    if (after != std::string(reinterpret_cast<const char*>(data), size)) {
        __builtin_trap();
    }
    return 0;
}
