// The real properties window for tests: the printer stand-in reached through
// the device-URI lookup, a fake CUPS seam that hands out a shipped PPD and
// scripted job lists, and a view of the window's members.
#ifndef DV_TEST_PROPERTIESWINDOWTEST_H
#define DV_TEST_PROPERTIESWINDOWTEST_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DeviceCommunication.h"
#include "DvCups.h"
#include "DvPaths.h"
#include "DvPrinterProperties.h"
#include "EthernetCommunication.h"
#include "Files.h"
#include "MessageBoxCatcher.h"
#include "ModelPPDs.h"
#include "PrinterPeer.h"
#include "SKCHeader.h"
#include "TempDir.h"
#include "ui_DvPrinterProperties.h"

namespace dvtest {

// The seam: PPDs are fresh copies of one file (removed by QueuePPD like
// CUPS's own), job lists and destinations are scripted, submissions recorded.
class FakeCups : public DvCups {
public:
    std::string ppdSource;            // empty: CUPS has no PPD for the queue
    std::vector<std::string> fetched; // queues asked for
    bool jobsAnswer = true;           // false: the job query fails
    std::vector<Job> jobs;
    int jobQueries = 0;
    std::vector<Destination> destinations;
    struct Submission {
        std::string queue, title;
    };
    std::vector<Submission> submissions;
    int printJobId = 0; // what a submission returns

    std::vector<Destination> Destinations() override { return destinations; }
    int PrintFile(const std::string& queue, const std::string&, const std::string& title,
                  const std::vector<Option>&) override
    {
        submissions.push_back({queue, title});
        return printJobId;
    }
    int ActiveJobCount(const std::string&) override { return 0; }
    QueuePPD FetchPPD(const std::string& queue) override
    {
        fetched.push_back(queue);
        if (ppdSource.empty())
            return QueuePPD();
        const std::string copy = m_dir.File("fetched" + std::to_string(fetched.size()) + ".ppd");
        std::ofstream(copy, std::ios::binary) << ReadFile(ppdSource);
        return QueuePPD(copy, copy);
    }
    bool Jobs(const std::string&, std::vector<Job>& out) override
    {
        ++jobQueries;
        out = jobsAnswer ? jobs : std::vector<Job>();
        return jobsAnswer;
    }
    // Files of fetched PPDs still on disk.
    std::vector<std::string> LeftOver() const { return m_dir.Files(); }

private:
    TempDir m_dir{"dvfakecups."};
};

// The window with its members in view.
class PropertiesView : public DvPrinterProperties {
public:
    using DvPrinterProperties::DvPrinterProperties;
    using DvPrinterProperties::BusyPart;
    using DvPrinterProperties::ClearBusy;
    using DvPrinterProperties::SetBusy;
    using DvPrinterProperties::ShowStoredCardSource;
    using DvPrinterProperties::jobTimer;
    using DvPrinterProperties::m_bOffline;
    using DvPrinterProperties::m_bIntensityKnown;
    using DvPrinterProperties::m_bOverlayIntensitySet;
    using DvPrinterProperties::m_bXIntensitySet;
    using DvPrinterProperties::m_cardSetup;
    using DvPrinterProperties::m_intensityConfig;
    using DvPrinterProperties::m_nCardSourceIndexAtOpen;
    using DvPrinterProperties::m_nCleaningCardCount;
    using DvPrinterProperties::m_nCIntensityValue;
    using DvPrinterProperties::m_nKBackIntensityValue;
    using DvPrinterProperties::m_nKDyeIntensityValue;
    using DvPrinterProperties::m_nKFrontIntensityValue;
    using DvPrinterProperties::m_nMIntensityValue;
    using DvPrinterProperties::m_nOverlayIntensityValue;
    using DvPrinterProperties::m_nTestJobId;
    using DvPrinterProperties::m_nXIntensityValue;
    using DvPrinterProperties::m_nYIntensityValue;
    using DvPrinterProperties::m_pKoptimizationTab;
    using DvPrinterProperties::m_pSKCProtocol;
    using DvPrinterProperties::m_pStatusSemaphore;
    using DvPrinterProperties::m_pStatusTimer;
    using DvPrinterProperties::m_statusPause;
    using DvPrinterProperties::m_PPDChoiceLines;
    using DvPrinterProperties::m_printerConfig;
    using DvPrinterProperties::m_printerInfo;
    using DvPrinterProperties::m_strPPDFileName;
    using DvPrinterProperties::m_workingCardSetup;

    Ui::DvPrinterProperties& Form() { return *ui; }
};

// Where the window's links go: the stand-in (a script as printer.py reads
// it) or nowhere (a queue without a device URI: the printer is offline).
class PrinterLinks {
public:
    PrinterLinks() { DeviceCommunication::SetDeviceURILookup([](const std::string&) { return std::string(); }); }
    explicit PrinterLinks(const std::string& script)
    {
        PrinterPeer::Options options;
        options.scriptJson = script;
        options.lifetimeSeconds = 120;
        // The link writes a frame's header and payload apart: without quick
        // ACKs each write to the printer would wait out the delayed-ACK timer.
        options.quickAck = true;
        m_peer.reset(new PrinterPeer(options));
        const int port = m_peer->Port();
        EthernetCommunication::SetPrinterPort(port);
        DeviceCommunication::SetDeviceURILookup(
            [port](const std::string&) { return "socket://127.0.0.1:" + std::to_string(port); });
    }
    ~PrinterLinks()
    {
        m_peer.reset();
        EthernetCommunication::SetPrinterPort(0);
        DeviceCommunication::SetDeviceURILookup(nullptr);
    }
    PrinterLinks(const PrinterLinks&) = delete;
    PrinterLinks& operator=(const PrinterLinks&) = delete;

    bool Started() const { return m_peer && m_peer->Started(); }
    PrinterPeer& Peer() { return *m_peer; }

    // Connections the stand-in accepted so far, the test's probes aside.
    int Connections() const { return Opened(false); }
    // Connects, sends one frame of the magic "PROB" (recorded, never
    // answered) and closes; the number the stand-in gave that connection (0
    // when it was not seen within 5 s). The stand-in numbers connections as
    // it accepts them, so every connection made before has a lower number.
    int Probe()
    {
        if (!m_peer)
            return 0;
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(m_peer->Port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        char frame[16] = {'P', 'R', 'O', 'B'};
        const bool sent = connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
                          send(fd, frame, sizeof frame, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof frame);
        close(fd);
        if (!sent)
            return 0;
        for (QElapsedTimer clock; !clock.isValid() || clock.elapsed() < 5000;) {
            if (!clock.isValid())
                clock.start();
            for (const PrinterPeer::Frame& f : m_peer->WaitFrames(0, 0))
                if (IsProbe(f) && f.connection > m_lastProbe) {
                    m_probes.insert(f.connection);
                    return m_lastProbe = f.connection;
                }
            usleep(5000);
        }
        return 0;
    }
    static bool IsProbe(const PrinterPeer::Frame& f) { return f.magic == "PROB"; }

    // Waits (bounded) until every connection made so far was closed again:
    // then every frame sent on them is in the record. A wait for a
    // condition, not for a quiet moment.
    void Settle()
    {
        const int probe = Probe();
        for (int c = 1; c < probe; ++c)
            m_peer->WaitClosed(c, 5000);
    }

    // Waits (bounded) until every accepted connection was closed again.
    bool AllClosed(int timeoutMs = 5000) const
    {
        const int opened = Opened(true);
        for (int c = 1; c <= opened; ++c)
            if (!m_peer->WaitClosed(c, timeoutMs))
                return false;
        return true;
    }

private:
    int Opened(bool withProbes) const
    {
        if (!m_peer)
            return 0;
        int n = 0;
        for (const std::string& line : Lines(ReadFile(m_peer->RecordPath())))
            n += line.compare(0, 5, "OPEN ") == 0 && (withProbes || m_probes.count(std::atoi(line.c_str() + 5)) == 0);
        return n;
    }
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            if (end == std::string::npos)
                break; // a line still being written
            lines.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }
    std::unique_ptr<PrinterPeer> m_peer;
    int m_lastProbe = 0;
    std::set<int> m_probes;
};

// Answer rules of a printer that answers every read the window makes at
// open (configuration, media status, counters: 900 cards until cleaning,
// identity, capabilities, general status), from the message fixtures.
inline std::string FullPrinterScript(const std::vector<std::string>& firstRules = {})
{
    auto rule = [](int command, int sub, const std::string& file) {
        std::string r = "{\"command\":" + std::to_string(command);
        if (sub >= 0)
            r += ",\"sub\":" + std::to_string(sub);
        return r + ",\"payload_file\":\"" + std::string(DV_FIXTURES) + "/messages/" + file + "\"}";
    };
    std::vector<std::string> rules = firstRules;
    rules.push_back(rule(SKC_GET_CONFIGURATION, -1, "config/full_answer.xml"));
    rules.push_back(rule(SKC_GET_CAPABILITIES, -1, "caps/answer_full.xml"));
    rules.push_back(rule(SKC_GET_PRINTER_ID, -1, "status/printer_id_full.xml"));
    rules.push_back(rule(SKC_GET_STATUS, SKC_STATUS_MEDIA, "status/media_status.xml"));
    rules.push_back(rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, "status/general_status.xml"));
    rules.push_back(rule(SKC_GET_STATUS, SKC_STATUS_COUNTERS, "../DorvelCommunication/counters.xml"));
    std::string s = "{\"rules\":[";
    for (size_t i = 0; i < rules.size(); ++i)
        s += (i ? "," : "") + rules[i];
    return s + "],\"default\":{}}";
}

// Builds the window as the opener does (boxes met on the way are closed and
// recorded) and frees it at the end of the test when it is still there.
class WindowTest : public testing::Test {
protected:
    void TearDown() override
    {
        delete m_window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    PropertiesView* Open(const QString& queue = "RK710-B")
    {
        MessageBoxCatcher catcher;
        m_window = new PropertiesView(queue, nullptr, &m_cups);
        m_openBoxes = catcher.Seen();
        return m_window.data();
    }

    // Runs the program's event loop as main does until it ends (or 20 s
    // pass: 99); what the loop returned.
    static int RunLoop(std::function<void()> start)
    {
        QTimer::singleShot(0, start);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        return QCoreApplication::exec();
    }

    FakeCups m_cups;
    QPointer<PropertiesView> m_window;
    std::vector<SeenBox> m_openBoxes;
};

} // namespace dvtest

#endif
