// Runs the error-dialog service stand-in (tests/peers/errordialog.py) on
// loopback for as long as the object lives, and reads back its record.
#ifndef DIALOGPEER_H
#define DIALOGPEER_H

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PeerProcess.h"
#include "TempDir.h"

class DialogPeer {
public:
    struct Event {
        std::string kind; // OPEN SHOW KILL BAD REPLY CLOSE
        int connection = 0;
        std::string queue;
        int job = 0;
        int code = 0;
        int count = 0;
        std::string hex;
    };

    // With waitForPort false the constructor returns while the stand-in
    // starts, and the first Port() waits for it: something else can start
    // meanwhile.
    explicit DialogPeer(const std::string& scriptJson = std::string(), double lifetime = 60, bool waitForPort = true)
    {
        if (m_dir.Path().empty())
            return;
        m_record = m_dir.File("events.txt");
        std::vector<std::string> args = {"python3", std::string(DV_PEERS) + "/errordialog.py", "--port", "0",
            "--record", m_record, "--lifetime", std::to_string(lifetime)};
        if (!scriptJson.empty()) {
            std::ofstream(m_dir.File("script.json")) << scriptJson;
            args.push_back("--script");
            args.push_back(m_dir.File("script.json"));
        }
        m_output = dvtest::SpawnPeer(args, m_pid);
        if (waitForPort)
            Port();
    }

    ~DialogPeer()
    {
        if (m_output >= 0)
            close(m_output);
        Stop();
    }

    DialogPeer(const DialogPeer&) = delete;
    DialogPeer& operator=(const DialogPeer&) = delete;

    int Port() const
    {
        if (m_output >= 0) {
            m_port = dvtest::WaitPeerPort(m_output);
            m_output = -1;
        }
        return m_port;
    }

    std::vector<Event> Events() const
    {
        std::vector<Event> events;
        std::ifstream in(m_record);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            Event e;
            words >> e.kind >> e.connection;
            if (e.kind == "SHOW")
                words >> e.queue >> e.job >> e.code >> e.count;
            else if (e.kind == "BAD" || e.kind == "REPLY")
                words >> e.hex;
            if (m_marker > 0 && e.connection == m_marker)
                continue;
            events.push_back(e);
        }
        return events;
    }

    std::vector<Event> Of(const std::string& kind) const
    {
        std::vector<Event> out;
        for (const Event& e : Events())
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }

    std::vector<int> ShownCodes() const
    {
        std::vector<int> codes;
        for (const Event& e : Of("SHOW"))
            codes.push_back(e.code);
        return codes;
    }

    // Waits (bounded) until at least n events of the kind are recorded.
    bool WaitFor(const std::string& kind, size_t n, int timeoutMs = 5000) const
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < until) {
            if (Of(kind).size() >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Of(kind).size() >= n;
    }

    // Waits (bounded) until every connection made before this call has been
    // taken in and closed, each with all it carried recorded: a connection
    // of our own, marked by bytes no client sends, goes in behind them (the
    // stand-in takes connections in order) and is left out of Events().
    // Only for when the clients have closed theirs.
    bool Settle(int timeoutMs = 10000)
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(Port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool sent = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
            && send(s, kMarker, sizeof kMarker - 1, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof kMarker - 1);
        close(s);
        if (!sent)
            return false;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            m_marker = 0;
            std::vector<Event> events = Events();
            for (const Event& e : events)
                if (e.kind == "BAD" && e.hex == kMarkerHex)
                    m_marker = e.connection;
            if (m_marker > 0) {
                size_t open = 0, closed = 0;
                for (const Event& e : events) {
                    if (e.connection > m_marker)
                        continue;
                    open += e.kind == "OPEN";
                    closed += e.kind == "CLOSE";
                }
                if (open == static_cast<size_t>(m_marker) && closed == open)
                    return true;
            }
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void Stop() { dvtest::StopPeer(m_pid); }

    // A loopback port with nobody listening.
    static int ClosedPort()
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
            && getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        close(s);
        return port;
    }

private:
    static constexpr char kMarker[] = "settled";
    static constexpr const char* kMarkerHex = "736574746c6564";

    pid_t m_pid = -1;
    int m_marker = 0; // the connection Settle() made, once seen
    mutable int m_output = -1; // the stand-in's output until its port was read
    mutable int m_port = 0;
    dvtest::TempDir m_dir{ "dvdialog." };
    std::string m_record;
};

#endif
