// A daytime server on 127.0.0.1 for the end-to-end test: prints its port,
// answers with a fixed NIST-layout reply, and ends by itself.
//   loopback_daytime_server <yy-mm-dd> <hh:mm:ss> <seconds>

#include "daytime_server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s yy-mm-dd hh:mm:ss seconds\n", argv[0]);
        return 2;
    }
    LoopbackDaytimeServer server(LoopbackDaytimeServer::Mode::Reply,
                                 LoopbackDaytimeServer::NistReply(argv[1], argv[2]));
    std::printf("%u\n", static_cast<unsigned>(server.port()));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[3])));
    return 0;
}
