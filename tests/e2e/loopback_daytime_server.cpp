// A daytime server on 127.0.0.1 for the end-to-end tests: prints its port,
// answers with a fixed NIST-layout reply (or stays silent), and ends by
// itself.
//   loopback_daytime_server <yy-mm-dd> <hh:mm:ss> <seconds> [reply|silent] [health]

#include "support/daytime_server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace horavane;

int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: %s yy-mm-dd hh:mm:ss seconds [reply|silent] [health]\n",
                     argv[0]);
        return 2;
    }
    const bool silent = argc > 4 && std::strcmp(argv[4], "silent") == 0;
    const int health = argc > 5 ? std::atoi(argv[5]) : 0;
    LoopbackDaytimeServer server(silent ? LoopbackDaytimeServer::Mode::Silent
                                        : LoopbackDaytimeServer::Mode::Reply,
                                 LoopbackDaytimeServer::NistReply(argv[1], argv[2], health));
    std::printf("%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[3])));
    return 0;
}
