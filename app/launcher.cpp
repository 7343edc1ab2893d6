// The horavane executable: it takes the session's signals first thing, and
// only then loads the program (Qt and the libraries under it) from
// libhoravane_program.so. The dynamic loader takes tens to hundreds of
// milliseconds over Qt's libraries, and no program can take a signal before
// the loader is done with it; this file needs the C library alone, so a
// logout while the program starts is taken within its first milliseconds
// and ends it in order.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

// Where the library is installed, from the executable's folder.
#ifndef HORAVANE_INSTALLED_LIBRARY
#define HORAVANE_INSTALLED_LIBRARY "../lib/horavane/libhoravane_program.so"
#endif

namespace {

// The last signal that came before the program took them over; 0 before
// one did.
volatile std::sig_atomic_t lastSignal = 0;

void onSignal(int signal) {
    lastSignal = signal;
}

// The library beside the executable (the build) or in its library folder
// (installed); nothing, with the loader's reason printed, when neither loads.
void* loadProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        std::fprintf(stderr, "horavane: the program's own file cannot be found: %s\n",
                     std::strerror(errno));
        return nullptr;
    }
    path[n] = '\0';
    char* slash = std::strrchr(path, '/');
    const std::size_t folder = static_cast<std::size_t>(slash - path) + 1;
    const char* const places[] = {"libhoravane_program.so", HORAVANE_INSTALLED_LIBRARY};
    for (const char* relative : places) {
        if (folder + std::strlen(relative) >= sizeof path) {
            continue;
        }
        std::strcpy(path + folder, relative);
        if (::access(path, F_OK) != 0) {
            continue;
        }
        if (void* program = ::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
            return program;
        }
        std::fprintf(stderr, "horavane: %s\n", ::dlerror());
        return nullptr;
    }
    std::fprintf(stderr, "horavane: libhoravane_program.so is missing beside %.*s and in %s\n",
                 static_cast<int>(folder), path, HORAVANE_INSTALLED_LIBRARY);
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    const int taken[] = {SIGTERM, SIGHUP, SIGINT};
    for (const int signal : taken) {
        (void)::sigaction(signal, &action, nullptr);
    }
    void* program = loadProgram();
    if (program == nullptr) {
        return 1;
    }
    using ProgramMain = int (*)(int, char**, volatile std::sig_atomic_t*);
    const auto run = reinterpret_cast<ProgramMain>(::dlsym(program, "HoravaneMain"));
    if (run == nullptr) {
        std::fprintf(stderr, "horavane: %s\n", ::dlerror());
        return 1;
    }
    return run(argc, argv, &lastSignal);
}
