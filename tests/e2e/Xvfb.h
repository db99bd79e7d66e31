// An X server of a test's own, stopped with it.
#ifndef DV_E2E_XVFB_H
#define DV_E2E_XVFB_H

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PeerProcess.h"

namespace e2e {

// Xvfb on the first free display; its chatter goes to log. It starts at
// once and is waited for when its display is first asked for, so that the
// other peers start meanwhile. Its screen is 1280x1024 at the server's own
// DPI unless DV_E2E_SCREEN ("1366x768x24") and DV_E2E_DPI (or the test) say otherwise;
// DV_E2E_WORKAREA ("0,0,1366,730") models a desktop panel as a window manager announces it.
class Xvfb {
public:
    static std::string Setting(const char* name, const char* otherwise)
    {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0' ? value : otherwise;
    }
    static std::string Screen() { return Setting("DV_E2E_SCREEN", "1280x1024x24"); }
    static std::string Dpi() { return Setting("DV_E2E_DPI", ""); }
    static std::string WorkArea() { return Setting("DV_E2E_WORKAREA", ""); }

    explicit Xvfb(const std::string& log, const std::string& screen = Screen(), const std::string& dpi = Dpi(),
                  const std::string& workArea = WorkArea())
        : m_workArea(workArea)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        fflush(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            // The server goes with the test, however the test ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
            const int fd = dup(fds[1]); // without close-on-exec: the server writes the display here
            const std::string fdText = std::to_string(fd);
            // -noreset: the server keeps its root window's properties (the
            // work area) when its last client goes.
            std::vector<const char*> args = {"Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(),
                                             "-noreset", "-nolisten", "tcp"};
            if (!dpi.empty()) {
                args.push_back("-dpi");
                args.push_back(dpi.c_str());
            }
            args.push_back(nullptr);
            execvp("Xvfb", const_cast<char* const*>(args.data()));
            _exit(127);
        }
        close(fds[1]);
        m_displayFd = fds[0];
        m_until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    }
    ~Xvfb()
    {
        if (m_displayFd >= 0)
            close(m_displayFd);
        dvtest::StopPeer(m_pid);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":<n>", empty when the server did not start (within 20 s of its start).
    const std::string& Display()
    {
        if (m_displayFd < 0)
            return m_display;
        std::string text;
        while (m_pid > 0 && text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < m_until) {
            pollfd p = {m_displayFd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buf[32];
            const ssize_t n = read(m_displayFd, buf, sizeof buf);
            if (n <= 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
        close(m_displayFd);
        m_displayFd = -1;
        if (text.find('\n') != std::string::npos)
            m_display = ":" + text.substr(0, text.find('\n'));
        if (!m_display.empty() && !m_workArea.empty() && !SetWorkArea())
            m_display.clear();
        return m_display;
    }

private:
    // The root window's _NET_WORKAREA, which Qt takes as the screens' available area.
    bool SetWorkArea()
    {
        const std::string display = m_display;
        const std::string& area = m_workArea;
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("xprop", "xprop", "-display", display.c_str(), "-root", "-format", "_NET_WORKAREA", "32c", "-set",
                   "_NET_WORKAREA", area.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    std::string m_workArea;
    pid_t m_pid = -1;
    int m_displayFd = -1;
    std::chrono::steady_clock::time_point m_until;
    std::string m_display;
};

} // namespace e2e

#endif
