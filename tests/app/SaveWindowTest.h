// The properties window saving into a queue PPD of a scratch folder: the root
// copy stand-in (tests/peers/rootcopy.py) copies into that folder, the fake
// CUPS seam hands out what lies there, the printer stand-in answers.
#ifndef DV_TEST_SAVEWINDOWTEST_H
#define DV_TEST_SAVEWINDOWTEST_H

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DvPaths.h"
#include "DvRootCopy.h"
#include "PeerProcess.h"
#include "PropertiesWindowTest.h"

namespace dvtest {

// One line that a save changed: what it was, what it became.
using LineChange = std::pair<std::string, std::string>;

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines that differ between two versions of a PPD; a save never adds or
// removes a line, so a different count is reported as one change of "<count>".
inline std::vector<LineChange> ChangedLines(const std::string& before, const std::string& after)
{
    const std::vector<std::string> a = SplitLines(before), b = SplitLines(after);
    if (a.size() != b.size())
        return {{"<count " + std::to_string(a.size()) + ">", "<count " + std::to_string(b.size()) + ">"}};
    std::vector<LineChange> changes;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            changes.emplace_back(a[i], b[i]);
    return changes;
}

inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

class SaveWindowTest : public WindowTest {
public:
    FakeCups& Cups() { return m_cups; }

protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_scratch.Path().empty());
        m_ppdDir = m_scratch.File("ppd");
        m_tmpDir = m_scratch.File("tmp");
        mkdir(m_ppdDir.c_str(), 0755);
        mkdir(m_tmpDir.c_str(), 0700);
        DvPaths::SetCupsPPDDir(m_ppdDir + "/");
        DvPaths::SetTmpDir(m_tmpDir);
        DvRootCopyService::Reset();
        DvRootCopyService::SetReplyTimeout(10);
        // The window is never shown: closing a box would otherwise post a
        // quit that ends the next box's loop before it shows.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        m_links.reset();
        StopPeer(m_copyPid);
        DvRootCopyService::Reset();
        DvPaths::SetCupsPPDDir("/etc/cups/ppd/");
        DvPaths::SetTmpDir("/tmp");
        QApplication::setQuitOnLastWindowClosed(true);
    }

public:
    std::string QueuePPDFile() const { return m_ppdDir + "/RK710-B.ppd"; }
    // The queue's PPD as the scheduler keeps it (the seam hands out copies).
    void PutPPD(const std::string& bytes)
    {
        std::ofstream(QueuePPDFile(), std::ios::binary | std::ios::trunc) << bytes;
        m_cups.ppdSource = QueuePPDFile();
    }
    std::string QueuePPDText() const { return ReadFile(QueuePPDFile()); }

    // The root copy stand-in with one answer rule for every request; it
    // copies only into folder (the queue PPD folder when empty).
    void StartCopyService(const std::string& rule = "{\"reply\":\"bytes\",\"data\":\"OK\"}",
                          const std::string& folder = "")
    {
        const std::string script = m_scratch.File("copyscript.json");
        std::ofstream(script) << "{\"rules\": [], \"default\": " << rule << "}";
        const int port =
            StartPeer({"python3", std::string(DV_PEERS) + "/rootcopy.py", "--folder", folder.empty() ? m_ppdDir : folder,
                       "--script", script, "--record", m_scratch.File("copyrecord"), "--lifetime", "120",
                       // The window sends its request in one write.
                       "--quiet-ms", "5"},
                      m_copyPid);
        ASSERT_GT(port, 0);
        DvRootCopyService::SetAddress("127.0.0.1", port);
    }
    // Requests the stand-in received, in order, and whether each was copied.
    std::vector<std::pair<std::string, bool>> CopyRequests() const
    {
        std::vector<std::pair<std::string, bool>> requests;
        for (const std::string& line : SplitLines(ReadFile(m_scratch.File("copyrecord")))) {
            std::istringstream in(line);
            std::string what, conn, rest;
            in >> what >> conn >> rest;
            if (what == "REQUEST")
                requests.emplace_back(FromHex(rest), false);
            else if (what == "COPY" && !requests.empty())
                requests.back().second = rest == "done";
        }
        return requests;
    }

    // Opens the window on a printer that answers as script says.
    PropertiesView* OpenOnPrinter(const std::string& script = FullPrinterScript())
    {
        m_links.reset(new PrinterLinks(script));
        if (!m_links->Started())
            return nullptr;
        PropertiesView* w = Open("RK710-B");
        if (w->m_pStatusTimer != nullptr)
            w->m_pStatusTimer->stop(); // no refresh between the steps of a test
        m_links->AllClosed();
        return w;
    }

    // Runs a save with its boxes closed and recorded.
    bool RunSave(bool showMessage = true)
    {
        MessageBoxCatcher catcher;
        const bool saved = m_window->SaveSettings(showMessage);
        m_boxes = catcher.Seen();
        return saved;
    }

    // Frames the printer received since `from` frames (the test's probes
    // left out), once every link made so far has ended.
    std::vector<PrinterPeer::Frame> FramesSince(size_t from) const
    {
        m_links->Settle();
        const std::vector<PrinterPeer::Frame> all = m_links->Peer().WaitFrames(0, 0);
        std::vector<PrinterPeer::Frame> since;
        for (size_t i = from; i < all.size(); ++i)
            if (!PrinterLinks::IsProbe(all[i]))
                since.push_back(all[i]);
        return since;
    }
    size_t FrameCount() const { return m_links->Peer().WaitFrames(0, 0).size(); }

    TempDir m_scratch{"dvsave."};
    std::string m_ppdDir, m_tmpDir;
    pid_t m_copyPid = -1;
    std::unique_ptr<PrinterLinks> m_links;
    std::vector<SeenBox> m_boxes;
};

} // namespace dvtest

#endif
