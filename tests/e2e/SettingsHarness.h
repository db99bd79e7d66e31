// Everything the settings program meets outside itself, each started by its
// own pid and stopped the same way when the harness goes (also after a failed
// step): an X server (Xvfb) on a free display, a private CUPS scheduler with
// the driver's filter and the PDF filters, two driver queues and one other,
// the printer stand-in those queues name, and the root copy service on a free
// loopback port. The program reaches them only through its settings, which
// the harness sets in the environment.
#ifndef DV_E2E_SETTINGSHARNESS_H
#define DV_E2E_SETTINGSHARNESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PeerProcess.h"
#include "PrinterPeer.h"
#include "PrivateCups.h"
#include "RootCopyHarness.h"
#include "StandInPrinter.h"
#include "TempDir.h"

namespace e2e {

// Xvfb on the first free display; its chatter goes to log. It starts at
// once and is waited for when its display is first asked for, so that the
// other peers start meanwhile. Its screen is 1280x1024 at the server's own
// DPI unless DV_E2E_SCREEN ("1366x768x24") and DV_E2E_DPI say otherwise; DV_E2E_WORKAREA
// ("0,0,1366,730") models a desktop panel as a window manager announces it.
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

    explicit Xvfb(const std::string& log)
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
            const std::string screen = Screen();
            const std::string dpi = Dpi();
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
        if (!m_display.empty() && !WorkArea().empty() && !SetWorkArea())
            m_display.clear();
        return m_display;
    }

private:
    // The root window's _NET_WORKAREA, which Qt takes as the screens' available area.
    bool SetWorkArea()
    {
        const std::string display = m_display;
        const std::string area = WorkArea();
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

    pid_t m_pid = -1;
    int m_displayFd = -1;
    std::chrono::steady_clock::time_point m_until;
    std::string m_display;
};

// Names of the queues the scheduler holds.
struct Queues {
    static const char* First() { return "RK760-Desk"; }
    static const char* Second() { return "RK460-Lobby"; }
    static const char* Other() { return "Office-Laser"; }
};

// Answers of the printer stand-in: identity, configuration (with the feeder
// mode the program set last), capabilities,
// media, counters, general status (idle), sensors, cleaning states that go
// from start through cleaning to "reload ribbon and cards", and a card job
// that ends well.
inline std::string StandInScript()
{
    auto file = [](const std::string& relative) { return FileAnswer(relative); };
    // The printer reports the feeder mode it was last sent.
    const std::string toManual = "\"after\":{\"command\":" + std::to_string(SKC_SET_CONFIGURATION) +
                                 ",\"contains\":\"<feeder_mode>manual</feeder_mode>\"}";
    std::vector<std::string> rules = {
        Rule(SKC_GET_CONFIGURATION, -1, toManual + "," + file("e2e/settings/configuration_manual.xml")),
        Rule(SKC_GET_CONFIGURATION, -1, file("e2e/settings/configuration.xml")),
        Rule(SKC_START_ACTION, -1, "\"action_id\":77"),
        Rule(SKC_GET_STATUS, SKC_STATUS_JOB, "\"action_id\":77," + file("e2e/job_done_ok.xml")),
    };
    for (const std::vector<std::string>& more : {IdlePrinterRules(), CleaningRunRules()})
        rules.insert(rules.end(), more.begin(), more.end());
    return Script(rules);
}

class SettingsHarness {
public:
    // script: how the printer stand-in answers.
    explicit SettingsHarness(const std::string& script = StandInScript())
        : m_dir("dve2e."), m_xvfb(m_dir.File("xvfb.log"))
    {
        chmod(m_dir.Path().c_str(), 0755);
        mkdir(Tmp().c_str(), 0700);
        // The scheduler, the slowest to start, starts beside the X server and
        // the printer stand-in.
        std::thread cups([this] {
            m_cups.reset(new dvtest::PrivateCups({"--filter", DV_E2E_FILTER, "--shapes", DV_E2E_SHAPES, "--pdf-filters"}));
        });
        PrinterPeer::Options options;
        options.scriptJson = script;
        options.lifetimeSeconds = 600;
        m_printer.reset(new PrinterPeer(options));
        cups.join();
        if (m_xvfb.Display().empty() || !m_cups->Ok() || !m_printer->Started())
            return;
        // The queues name the stand-in by its address and port, as a
        // socket queue names a network printer. No SNMP agent answers on
        // loopback: the backend would wait for one before each job connects.
        const std::string uri = "socket://127.0.0.1:" + std::to_string(m_printer->Port()) + "/?snmp=false";
        const std::string ppds = DV_E2E_PPDS;
        const std::string other = m_cups->Work() + "/other.ppd";
        {
            std::ifstream in(ppds + "/RK710.ppd");
            std::stringstream text;
            text << in.rdbuf();
            std::ofstream(other) << std::regex_replace(text.str(), std::regex("\\*PCFileName: \"RK710.PPD\""),
                                                       "*PCFileName: \"LASER.PPD\"");
        }
        if (!m_cups->AddQueue(Queues::First(), ppds + "/RK760.ppd", uri) ||
            !m_cups->AddQueue(Queues::Second(), ppds + "/RK460.ppd", uri) || !m_cups->AddQueue(Queues::Other(), other, uri))
            return;
        m_rootcopy.reset(new dvtest::RootCopyDaemon({}, PPDDir(), m_cups->Address()));
        if (m_rootcopy->Port() <= 0)
            return;

        // The program's settings: where CUPS, the printer, the root copy
        // service and its folders are.
        Set("DISPLAY", m_xvfb.Display());
        Set("QT_QPA_PLATFORM", "xcb");
        Set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        Set("CUPS_SERVER", m_cups->Address());
        Set("DV_PRINTER_PORT", std::to_string(m_printer->Port()));
        Set("DV_ROOTCOPY_HOST", "127.0.0.1");
        Set("DV_ROOTCOPY_PORT", std::to_string(m_rootcopy->Port()));
        Set("DV_DRIVER_DIR", DriverDir());
        Set("DV_CUPS_PPD_DIR", PPDDir());
        Set("DV_TMP_DIR", Tmp());
        m_ready = true;
    }
    SettingsHarness(const SettingsHarness&) = delete;
    SettingsHarness& operator=(const SettingsHarness&) = delete;

    // What did not start, empty when everything did.
    std::string Missing()
    {
        if (m_xvfb.Display().empty())
            return "Xvfb (see " + m_dir.File("xvfb.log") + ")";
        if (!m_cups || !m_cups->Ok())
            return "the private scheduler";
        if (!m_printer || !m_printer->Started())
            return "the printer stand-in";
        if (!m_rootcopy || m_rootcopy->Port() <= 0)
            return "the root copy service or a queue";
        return m_ready ? "" : "the settings";
    }

    dvtest::PrivateCups& Cups() { return *m_cups; }
    PrinterPeer& Printer() { return *m_printer; }
    std::string PPDDir() const { return m_cups->ServerRoot() + "/ppd/"; }
    std::string Images() const { return m_rootcopy->Images(); }
    std::string DriverDir() const
    {
        const std::string images = Images(); // "<driver>/images/"
        return images.substr(0, images.size() - std::string("images/").size());
    }
    std::string Tmp() const { return m_dir.File("tmp"); }

    // Job-list requests the scheduler has served so far.
    int JobQueries() const
    {
        std::ifstream in(m_cups->Dir() + "/log/access_log");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.find("Get-Jobs") != std::string::npos;
        return n;
    }
    std::string Work() const { return m_dir.Path(); }

private:
    void Set(const char* name, const std::string& value) { m_env.emplace_back(new dvtest::EnvOverride(name, value)); }

    dvtest::TempDir m_dir;
    Xvfb m_xvfb;
    std::unique_ptr<dvtest::PrivateCups> m_cups;
    std::unique_ptr<PrinterPeer> m_printer;
    std::unique_ptr<dvtest::RootCopyDaemon> m_rootcopy;
    std::vector<std::unique_ptr<dvtest::EnvOverride>> m_env;
    bool m_ready = false;
};

} // namespace e2e

#endif
