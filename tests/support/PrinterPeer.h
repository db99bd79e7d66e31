#ifndef PRINTERPEER_H
#define PRINTERPEER_H

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TempDir.h"

// Runs the printer stand-in (tests/peers/printer.py) on loopback with a free
// port for as long as the object lives, and reads back what it received.
class PrinterPeer {
public:
    struct Frame {
        int connection;
        std::string magic; // header bytes 0..3
        int command;
        int sub;
        int option1;
        int option2;
        uint32_t parameter;
        uint32_t length;
        std::string payload;
    };

    struct Options {
        std::string scriptJson;       // answer script (see printer.py); empty: none
        std::string host = "127.0.0.1";
        double lifetimeSeconds = 30;
        std::string peersDir;         // empty: tests/peers of this source tree
        bool quickAck = false;        // ACK each segment at once (printer.py --quick-ack)
    };

    explicit PrinterPeer(const Options& options);
    explicit PrinterPeer(const std::string& scriptJson = std::string());
    ~PrinterPeer();

    PrinterPeer(const PrinterPeer&) = delete;
    PrinterPeer& operator=(const PrinterPeer&) = delete;

    bool Started() const { return m_port > 0; }
    int Port() const { return m_port; }
    const std::string& Host() const { return m_host; }
    pid_t Pid() const { return m_pid; }
    const std::string& RecordPath() const { return m_record; }
    const std::string& Dir() const { return m_dir.Path(); }

    // Frames recorded so far, in arrival order.
    std::vector<Frame> Frames() const;
    // Waits (at most timeoutMs) until count frames are recorded.
    std::vector<Frame> WaitFrames(size_t count, int timeoutMs = 5000) const;
    // Waits (at most timeoutMs) until connection `n` was closed by the peer.
    bool WaitClosed(int connection, int timeoutMs = 5000) const;

    void Stop();

    // tests/peers of this source tree.
    static std::string DefaultPeersDir();

private:
    void Start(const Options& options);
    std::string ReadRecord() const;

    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_host;
    dvtest::TempDir m_dir{ "dvpeer." };
    std::string m_record;
};

#endif
