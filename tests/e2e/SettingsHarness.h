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
#include "Xvfb.h"

namespace e2e {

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
