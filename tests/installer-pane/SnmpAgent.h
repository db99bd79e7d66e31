#ifndef SNMPAGENT_H
#define SNMPAGENT_H

// The SNMP stand-in (tests/peers/snmp_agent.py) for one test, and the
// settings that point discovery at it instead of the network.
#include "Files.h"
#include "PeerProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace dvtest {

// Senders that repeat an agent's answer again and again, each until its
// count or its seconds are spent.
struct Flood {
    int senders = 0; // processes; none: no flood
    double seconds = 0.0;
    long count = 0;
};

struct Agent {
    Agent() = default;
    Agent(std::string addr, int answers, std::optional<std::string> id)
        : address(std::move(addr)), probeAnswers(answers), deviceId(std::move(id))
    {
    }

    std::string address;
    int probeAnswers = 1;
    double probeSpacing = 0.0; // seconds between the probe answers
    double probeDelay = 0.0;   // seconds before the first of them
    std::string probesFrom;    // answer only probes from this address
    std::optional<std::string> deviceId; // none: silent to device-id requests
    std::string rawHex;                  // answer with these bytes instead
    std::optional<std::string> secondDeviceId; // then this answer too
    double delay = 0.0;
    std::string answerFrom; // its own address: from another port
    Flood flood;            // after the (first) answer to each request
};

inline std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

class SnmpAgent {
public:
    struct Datagram {
        std::string to;
        std::string from;
        std::string hex;
    };

    explicit SnmpAgent(const std::vector<Agent>& agents, const std::string& community = "gossam",
                       const std::string& group = "127.0.0.2")
        : m_group(group)
    {
        std::ostringstream json;
        json << "{\"community\": " << JsonString(community) << ", \"agents\": [";
        for (size_t i = 0; i < agents.size(); ++i) {
            const Agent& a = agents[i];
            json << (i ? ", " : "") << "{\"address\": " << JsonString(a.address)
                 << ", \"probe_answers\": " << a.probeAnswers << ", \"probe_spacing\": " << a.probeSpacing
                 << ", \"probe_delay\": " << a.probeDelay << ", \"delay\": " << a.delay;
            if (a.deviceId)
                json << ", \"device_id\": " << JsonString(*a.deviceId);
            if (!a.rawHex.empty())
                json << ", \"raw_hex\": " << JsonString(a.rawHex);
            if (!a.answerFrom.empty())
                json << ", \"answer_from\": " << JsonString(a.answerFrom);
            if (!a.probesFrom.empty())
                json << ", \"probes_from\": " << JsonString(a.probesFrom);
            if (a.secondDeviceId)
                json << ", \"second_device_id\": " << JsonString(*a.secondDeviceId);
            if (a.flood.senders > 0)
                json << ", \"flood\": {\"senders\": " << a.flood.senders << ", \"seconds\": " << a.flood.seconds
                     << ", \"count\": " << a.flood.count << "}";
            json << "}";
        }
        json << "]}";
        std::ofstream(m_dir.File("script.json")) << json.str();
        m_port = StartPeer({"python3", std::string(DV_PEERS) + "/snmp_agent.py", "--group", group, "--script",
                            m_dir.File("script.json"), "--record", m_dir.File("record"), "--lifetime", "120"},
                           m_pid);
        EXPECT_GT(m_port, 0) << "SNMP stand-in did not start";
    }
    ~SnmpAgent() { StopPeer(m_pid); }
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    int Port() const { return m_port; }
    const std::string& Group() const { return m_group; }

    std::vector<Datagram> Received() const
    {
        std::vector<Datagram> out;
        std::istringstream lines(ReadFile(m_dir.File("record")));
        std::string to, from, port, hex;
        while (lines >> to >> from >> port >> hex)
            out.push_back({to, from, hex});
        return out;
    }

    // Datagrams that reached one address.
    std::vector<std::string> ReceivedAt(const std::string& address) const
    {
        std::vector<std::string> hex;
        for (const Datagram& d : Received()) {
            if (d.to == address)
                hex.push_back(d.hex);
        }
        return hex;
    }

private:
    TempDir m_dir{"dvsnmp."};
    std::string m_group;
    pid_t m_pid = -1;
    int m_port = 0;
};

// A second of discovery for tests that do not time the real one: a quarter,
// still ample for a stand-in on a loaded machine to answer on loopback.
const int kQuickUnitMs = 250;

// Discovery pointed at the stand-in: probes go to its group, from the given
// local addresses, on its port; a second of the run lasts unitMs.
class DiscoverySettings {
public:
    DiscoverySettings(const SnmpAgent& agent, const std::string& locals = "127.0.0.1", int unitMs = kQuickUnitMs)
        : m_port("DV_SNMP_PORT", std::to_string(agent.Port())),
          m_target("DV_SNMP_PROBE_TARGET", agent.Group()),
          m_locals("DV_SNMP_LOCAL_ADDRESSES", locals),
          m_unit("DV_SNMP_DISCOVERY_UNIT_MS", std::to_string(unitMs))
    {
    }

private:
    EnvOverride m_port;
    EnvOverride m_target;
    EnvOverride m_locals;
    EnvOverride m_unit;
};

} // namespace dvtest

#endif
