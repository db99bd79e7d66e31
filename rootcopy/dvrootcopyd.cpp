// dvrootcopyd: installs the settings program's files that belong to the
// system, a queue's PPD (through the CUPS scheduler) and user panel bitmaps
// (in the driver's images folder), for root and the admin group.
//
//   dvrootcopyd [--port N] [--admin-group NAME] [--max-bytes N] [--private-dir DIR]
//               [--request-timeout S] [--source-timeout S] [--scheduler-timeout S]
//
// It serves the listening socket systemd hands over; --port N listens on
// 127.0.0.1:N instead (0: a free port, printed as "PORT <n>").
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "RootCopyService.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

int Usage()
{
    std::fprintf(stderr,
                 "usage: dvrootcopyd [--port N] [--admin-group NAME] [--max-bytes N] [--private-dir DIR]\n"
                 "                   [--request-timeout S] [--source-timeout S] [--scheduler-timeout S]\n");
    return 2;
}

bool Number(const char* text, double low, double high, double* value)
{
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !(v >= low && v <= high))
        return false;
    *value = v;
    return true;
}

// The folder of the private copies: made when missing, and only ours.
bool PrivateFolder(const std::string& dir)
{
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
           && (st.st_mode & 022) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    DvRootCopySettings settings;
    if (const char* runtime = std::getenv("RUNTIME_DIRECTORY")) {
        if (runtime[0] == '/' && std::strchr(runtime, ':') == nullptr)
            settings.privateDir = runtime;
    }
    int port = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        double number = 0;
        if (option == "--port" && Number(value, 0, 65535, &number)) {
            port = static_cast<int>(number);
        } else if (option == "--admin-group" && value[0] != '\0') {
            settings.adminGroup = value;
        } else if (option == "--max-bytes" && Number(value, 1, 1024.0 * 1024 * 1024, &number)) {
            settings.maxBytes = static_cast<size_t>(number);
        } else if (option == "--private-dir" && value[0] == '/') {
            settings.privateDir = value;
        } else if (option == "--request-timeout" && Number(value, 0.01, 60, &number)) {
            settings.requestSeconds = number;
        } else if (option == "--source-timeout" && Number(value, 0.01, 60, &number)) {
            settings.sourceSeconds = number;
        } else if (option == "--scheduler-timeout" && Number(value, 0.01, 120, &number)) {
            settings.schedulerSeconds = number;
        } else {
            return Usage();
        }
    }

    settings.ScaleStages(DvRootCopyTimeUnit());
    settings.quietSeconds = DvRootCopyQuietSeconds();

    signal(SIGPIPE, SIG_IGN);
    struct sigaction stop = {};
    stop.sa_handler = OnStop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    umask(077);

    if (!PrivateFolder(settings.privateDir)) {
        std::fprintf(stderr, "dvrootcopyd: %s is not a folder of this user's alone\n", settings.privateDir.c_str());
        return 1;
    }
    int listener = -1;
    if (port >= 0) {
        int bound = 0;
        listener = DvListenLoopback(port, &bound);
        if (listener < 0) {
            std::fprintf(stderr, "dvrootcopyd: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
            return 1;
        }
        std::printf("PORT %d\n", bound);
        std::fflush(stdout);
    } else {
        listener = DvInheritedSocket();
        if (listener < 0) {
            std::fprintf(stderr, "dvrootcopyd: no listening socket handed over (or use --port)\n");
            return 1;
        }
    }
    std::fprintf(stderr, "dvrootcopyd: serving; admin group %s\n", settings.adminGroup.c_str());
    DvServe(listener, settings, &g_stop);
    close(listener);
    return 0;
}
