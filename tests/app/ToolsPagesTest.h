// Helpers for the tests of the sensors, calibration and cleaning pages: the
// real Tools form on a dialog, the printer stand-in's answers, captured debug
// lines and an unreachable printer.
#ifndef DV_TEST_TOOLSPAGESTEST_H
#define DV_TEST_TOOLSPAGESTEST_H

#include <QDialog>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DvDebug.h"
#include "PrinterContext.h"
#include "ToolsDlg.h"
#include "ToolsTest.h"

// The Tools form built on a dialog of its own, for the current queue.
struct ToolsForm {
    ToolsForm()
    {
        SetPrinterName("RK_queue");
        ui.setupUi(&dialog);
    }
    ~ToolsForm() { g_CurrentToolsTab = -1; }
    QDialog dialog;
    Ui::ToolsDlg ui;
};

// Debug lines written while it lives.
class DebugLines {
public:
    DebugLines()
    {
        Lines().clear();
        SetDebugSink(Capture);
    }
    ~DebugLines() { SetDebugSink(nullptr); }
    int Count(const std::string& line) const
    {
        std::lock_guard<std::mutex> hold(Mutex());
        int n = 0;
        for (const std::string& l : Lines())
            n += l == line;
        return n;
    }

private:
    static void Capture(const char* fmt, va_list args)
    {
        char text[1024];
        vsnprintf(text, sizeof text, fmt, args);
        std::lock_guard<std::mutex> hold(Mutex());
        Lines().push_back(text);
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static std::mutex& Mutex()
    {
        static std::mutex m;
        return m;
    }
};

// A loopback port that refuses connections (bound, never listening); every
// queue's link is built for it and counted while the object lives.
class UnreachablePrinter {
public:
    UnreachablePrinter()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        const int port = ntohs(a.sin_port);
        EthernetCommunication::SetPrinterPort(port);
        std::atomic<int>* links = &m_links;
        DeviceCommunication::SetDeviceURILookup([port, links](const std::string&) {
            ++*links;
            return "socket://127.0.0.1:" + std::to_string(port);
        });
    }
    ~UnreachablePrinter()
    {
        DeviceCommunication::SetDeviceURILookup(nullptr);
        EthernetCommunication::SetPrinterPort(0);
        close(m_fd);
    }
    int Links() const { return m_links; }

private:
    int m_fd = -1;
    std::atomic<int> m_links{0};
};

// Connections that sent at least one frame.
inline int Connections(const std::vector<PrinterPeer::Frame>& frames)
{
    std::set<int> ids;
    for (const PrinterPeer::Frame& f : frames)
        ids.insert(f.connection);
    return static_cast<int>(ids.size());
}

inline std::vector<PrinterPeer::Frame> FramesOf(const std::vector<PrinterPeer::Frame>& frames, int command)
{
    std::vector<PrinterPeer::Frame> found;
    for (const PrinterPeer::Frame& f : frames)
        if (f.command == command)
            found.push_back(f);
    return found;
}

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

#endif
