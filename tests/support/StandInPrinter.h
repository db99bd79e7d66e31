#ifndef STANDINPRINTER_H
#define STANDINPRINTER_H

// The printer stand-in on loopback TCP, reached through a queue whose device
// URI names it, for tests of the command set.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DeviceCommunication.h"
#include "DvPaths.h"
#include "EthernetCommunication.h"
#include "PrinterPeer.h"
#include "SKCProtocol.h"

inline std::string FixturePath(const std::string& relative)
{
    return std::string(DV_FIXTURES) + "/" + relative;
}

// A script rule for `command` (and `sub`, when >= 0) plus further JSON members.
inline std::string Rule(int command, int sub, const std::string& more = std::string())
{
    std::string r = "{\"command\":" + std::to_string(command);
    if (sub >= 0)
        r += ",\"sub\":" + std::to_string(sub);
    if (!more.empty())
        r += "," + more;
    return r + "}";
}

// JSON member naming a fixture file as the answer payload.
inline std::string FileAnswer(const std::string& relative)
{
    return "\"payload_file\":\"" + FixturePath(relative) + "\"";
}

// JSON member with a plain text payload (no quotes or backslashes in it).
inline std::string TextAnswer(const std::string& text)
{
    return "\"payload\":\"" + text + "\"";
}

inline std::string Script(const std::vector<std::string>& rules, const std::string& fallback = "{}")
{
    std::string s = "{\"rules\":[";
    for (size_t i = 0; i < rules.size(); ++i)
        s += (i ? "," : "") + rules[i];
    return s + "],\"default\":" + fallback + "}";
}

// An idle RK760's answers to the settings program's reads, its configuration
// aside: capabilities, identity, media, general status, counters, sensors.
inline std::vector<std::string> IdlePrinterRules()
{
    return {
        Rule(SKC_GET_CAPABILITIES, -1, FileAnswer("messages/caps/answer_full.xml")),
        Rule(SKC_GET_PRINTER_ID, -1, FileAnswer("e2e/settings/printer_id.xml")),
        Rule(SKC_GET_STATUS, SKC_STATUS_MEDIA, FileAnswer("messages/status/media_status.xml")),
        Rule(SKC_GET_STATUS, SKC_STATUS_GENERAL, FileAnswer("e2e/general_idle.xml")),
        Rule(SKC_GET_STATUS, SKC_STATUS_COUNTERS, FileAnswer("DorvelCommunication/counters.xml")),
        Rule(SKC_GET_STATUS, SKC_STATUS_SENSORS, FileAnswer("messages/status/sensor_states.xml")),
    };
}

// The cleaning status read answered with this state word, `times` times
// (always when 0).
inline std::string CleaningStateRule(const std::string& word, int times)
{
    std::string more =
        TextAnswer("<get_cleaning_status><cleaning_status>" + word + "</cleaning_status></get_cleaning_status>");
    if (times > 0)
        more += ",\"times\":" + std::to_string(times);
    return Rule(SKC_GET_STATUS, SKC_STATUS_CLEANING, more);
}

// A printer's cleaning run as its status reports it, once per read: start,
// insert the cleaning card, cleaning (twice), then "reload ribbon and cards"
// from there on.
inline std::vector<std::string> CleaningRunRules()
{
    return {CleaningStateRule("start_cleaning", 1), CleaningStateRule("insert_cleaning_card", 1),
            CleaningStateRule("cleaning", 2), CleaningStateRule("reload_ribbon_and_cards", 0)};
}

// What a test checks of a received frame.
struct Shape {
    int command;
    int sub;
    uint32_t parameter;
    uint32_t length;
    bool operator==(const Shape& o) const
    {
        return command == o.command && sub == o.sub && parameter == o.parameter && length == o.length;
    }
};

inline void PrintTo(const Shape& s, std::ostream* os)
{
    *os << "{cmd 0x" << std::hex << s.command << std::dec << " sub " << s.sub << " param " << s.parameter
        << " len " << s.length << "}";
}

inline std::vector<Shape> ShapesOf(const std::vector<PrinterPeer::Frame>& frames)
{
    std::vector<Shape> shapes;
    for (const PrinterPeer::Frame& f : frames)
        shapes.push_back(Shape{f.command, f.sub, f.parameter, f.length});
    return shapes;
}

// One stand-in printer; while it lives, every queue's device URI names it.
class StandIn {
public:
    explicit StandIn(const std::string& script, double lifetimeSeconds = 20)
    {
        PrinterPeer::Options options;
        options.scriptJson = script;
        options.lifetimeSeconds = lifetimeSeconds;
        m_peer.reset(new PrinterPeer(options));
        const int port = m_peer->Port();
        EthernetCommunication::SetPrinterPort(port);
        DeviceCommunication::SetDeviceURILookup([port](const std::string&) {
            return "socket://127.0.0.1:" + std::to_string(port);
        });
    }
    ~StandIn()
    {
        m_peer.reset();
        EthernetCommunication::SetPrinterPort(0);
        DeviceCommunication::SetDeviceURILookup(nullptr);
    }

    bool Started() const { return m_peer->Started(); }

    std::unique_ptr<SKCProtocol> Connect() const { return std::unique_ptr<SKCProtocol>(new SKCProtocol("RK_queue", true)); }

    // Frames of the newest connection; waits (bounded) until `count` arrived.
    std::vector<PrinterPeer::Frame> Frames(size_t count = 0, int timeoutMs = 3000) const
    {
        std::vector<PrinterPeer::Frame> all = m_peer->WaitFrames(count, timeoutMs);
        int newest = 0;
        for (const PrinterPeer::Frame& f : all)
            newest = f.connection > newest ? f.connection : newest;
        std::vector<PrinterPeer::Frame> mine;
        for (const PrinterPeer::Frame& f : all)
            if (f.connection == newest)
                mine.push_back(f);
        return mine;
    }

    // Frames of every connection; waits (bounded) until `count` arrived.
    std::vector<PrinterPeer::Frame> AllFrames(size_t count = 0, int timeoutMs = 3000) const
    {
        return m_peer->WaitFrames(count, timeoutMs);
    }

    // Waits (bounded) until connection `n` has ended at the stand-in: once the
    // link is closed, everything it sent on that connection is recorded.
    bool WaitClosed(int connection, int timeoutMs = 3000) const { return m_peer->WaitClosed(connection, timeoutMs); }

private:
    std::unique_ptr<PrinterPeer> m_peer;
};

// Keeps the composers' debug copies out of the real scratch folder.
class ScratchFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        char tmpl[] = "/tmp/dvcmdset.XXXXXX";
        if (mkdtemp(tmpl))
            m_dir = tmpl;
        DvPaths::SetTmpDir(m_dir);
    }
    void TearDown() override
    {
        for (const char* name : {"firmwaresettings", "printidsettings", "composedXML"})
            unlink(DvPaths::Join(m_dir, name).c_str());
        rmdir(m_dir.c_str());
    }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
};

#endif
