// Discovery against SNMP stand-ins on loopback: what goes out, which answers
// become list entries, how long it waits.
#include "IpPicker.h"
#include "SnmpAgent.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using dvtest::Agent;
using dvtest::DiscoverySettings;
using dvtest::EnvOverride;
using dvtest::SnmpAgent;
using dvtest::TempDir;
using dvtest::ToHex;

namespace {

// The plug-in logs into the Documents folder below HOME: a scratch one.
class ScratchHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_home = std::make_unique<TempDir>("dvhome.");
        ASSERT_EQ(mkdir(m_home->File("Documents").c_str(), 0700), 0);
        m_envHome = std::make_unique<EnvOverride>("HOME", m_home->Path());
        m_envConfig = std::make_unique<EnvOverride>("XDG_CONFIG_HOME", m_home->File(".config"));
    }
    std::string Log() const { return dvtest::ReadFile(m_home->File("Documents/DvInstall.log")); }
    void TearDown() override
    {
        m_envConfig.reset();
        m_envHome.reset();
        m_home.reset();
    }

private:
    std::unique_ptr<TempDir> m_home;
    std::unique_ptr<EnvOverride> m_envHome;
    std::unique_ptr<EnvOverride> m_envConfig;
};
auto* const g_home = static_cast<ScratchHome*>(::testing::AddGlobalTestEnvironment(new ScratchHome));

// What one run adds to the log (the process's one log, appended to).
struct LogOfRun {
    LogOfRun() : m_before(g_home->Log().size()) {}
    std::string Text() const { return g_home->Log().substr(m_before); }
    size_t Count(const std::string& record) const
    {
        const std::string text = Text();
        size_t n = 0;
        for (size_t at = text.find("\t" + record + "\n"); at != std::string::npos;
             at = text.find("\t" + record + "\n", at + 1))
            ++n;
        return n;
    }

private:
    size_t m_before;
};

std::vector<std::string> List()
{
    std::vector<std::string> out;
    for (const QString& entry : g_PrinterList)
        out.push_back(entry.toStdString());
    return out;
}

std::vector<std::string> Discover()
{
    GetHalvoDorvelPrinters();
    return List();
}

double SecondsOf(void (*run)())
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string DeviceId(const std::string& model)
{
    return "MFG:Halvo;CMD:SKC;MDL:" + model + ";CLS:PRINTER;DES:Card printer;SERN:A1234567;";
}

const char kManual[] = "Enter IP Address Manually\n";

// The timed cases run with a second of discovery of kUnitMs, and their
// bounds in seconds of the same length.
const int kUnitMs = dvtest::kQuickUnitMs;
const double kUnit = kUnitMs / 1000.0;

} // namespace

TEST(Discovery, RequestsCarryTheCommunityWithMatchingLengths)
{
    struct Case {
        std::string community;
        std::string probe;
        std::string request;
    };
    const std::string probePdu = "a117020101020100020100300c300a06062b060102012b0500";
    const std::string requestPdu = "a0200201020201000201003015301306"
                                   "0f2b06010401950b01020102010103010500";
    const std::vector<Case> table = {
        {"gossam", "3024020100" "0406" + ToHex("gossam") + probePdu, "302d020100" "0406" + ToHex("gossam") + requestPdu},
        {"abc", "3021020100" "0403" + ToHex("abc") + probePdu, "302a020100" "0403" + ToHex("abc") + requestPdu},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.community);
        SnmpAgent agent({{"127.0.0.10", 1, DeviceId("RK460")}}, c.community);
        DiscoverySettings settings(agent);
        EnvOverride community("DV_SNMP_COMMUNITY", c.community);

        EXPECT_EQ(Discover(), (std::vector<std::string>{kManual, "Halvo RK460 @127.0.0.10\n"}));
        EXPECT_EQ(agent.ReceivedAt(agent.Group()), std::vector<std::string>{c.probe});
        EXPECT_EQ(agent.ReceivedAt("127.0.0.10"), std::vector<std::string>{c.request});
    }
}

TEST(Discovery, CommunityOutsideOneToSixtyFourBytesFallsBackToTheDefault)
{
    SnmpAgent agent({{"127.0.0.10", 1, DeviceId("RK710")}}, "gossam");
    DiscoverySettings settings(agent);
    EnvOverride community("DV_SNMP_COMMUNITY", std::string(65, 'c'));

    EXPECT_EQ(Discover(), (std::vector<std::string>{kManual, "Halvo RK710 @127.0.0.10\n"}));
}

TEST(Discovery, DeviceIdsToListEntries)
{
    struct Case {
        std::string deviceId;
        const char* listedAs; // null: not listed
        std::string rawHex = {};
    };
    std::vector<Case> table;
    for (const char* number : {"410", "460", "710", "760"}) {
        const std::string name = std::string("RK") + number;
        for (const std::string& model : {"HLV " + name, "HLV " + name + "N", name, name + "N"})
            table.push_back({DeviceId(model), nullptr});
    }
    const char* const shortNames[] = {"RK410", "RK460", "RK710", "RK760"};
    for (size_t i = 0; i < table.size(); ++i)
        table[i].listedAs = shortNames[i / 4];

    std::string raw = "MFG:Halvo;CMD:SKC;MDL:RK760;CLS:PRINTER;DES:";
    raw.resize(1024, 'D'); // a full datagram, no zero byte in it
    const std::vector<Case> others = {
        {DeviceId("RK460 "), nullptr},
        {DeviceId("rk460"), nullptr},
        {DeviceId("RK4600"), nullptr},
        {DeviceId("HLV RK460NX"), nullptr},
        {"MFG:Halvo;MDL:RK460;CMD:SKC;CLS:PRINTER;DES:x;SERN:1;", nullptr},
        {"MFG:;CMD:SKC;MDL:RK460;CLS:PRINTER;DES:x;SERN:1;", nullptr},
        {"MFG:Halvo;CMD:;MDL:RK460;CLS:PRINTER;DES:x;SERN:1;", nullptr},
        {"MANUFACTURER:Halvo;COMMAND SET:SKC;MODEL:RK460;", nullptr},
        {"MFG:Halvo;CMD:" + std::string(40, 'C') + ";MDL:RK410N;CLS:PRINTER;DES:x;SERN:1;", "RK410"},
        {"MFG:Halvo;CMD:SKC;MDL:HLV RK710;CLS:PRINTER;DES:" + std::string(300, 'd') + ";SERN:1;", "RK710"},
        {"MFG:" + std::string(100, 'M') + ";CMD:SKC;MDL:RK460N;", "RK460"},
        {"", "RK760", ToHex(raw)},
    };
    table.insert(table.end(), others.begin(), others.end());

    std::vector<Agent> agents;
    std::vector<std::string> expected = {kManual};
    for (size_t i = 0; i < table.size(); ++i) {
        Agent a;
        a.address = "127.0.0." + std::to_string(10 + i);
        if (table[i].rawHex.empty())
            a.deviceId = table[i].deviceId;
        a.rawHex = table[i].rawHex;
        agents.push_back(a);
        if (table[i].listedAs)
            expected.push_back(std::string("Halvo ") + table[i].listedAs + " @" + a.address + "\n");
    }
    SnmpAgent agent(agents);
    DiscoverySettings settings(agent);

    EXPECT_EQ(Discover(), expected);
    for (const Agent& a : agents)
        EXPECT_EQ(agent.ReceivedAt(a.address).size(), 1u) << a.address;
}

TEST(Discovery, NoResponderLeavesTheManualEntryAfterOneWait)
{
    SnmpAgent agent({});
    DiscoverySettings settings(agent, "127.0.0.1", kUnitMs);

    const double seconds = SecondsOf(GetHalvoDorvelPrinters);
    EXPECT_EQ(List(), std::vector<std::string>{kManual});
    EXPECT_GE(seconds, 0.95 * kUnit);
    EXPECT_LT(seconds, 1.9 * kUnit);
    EXPECT_EQ(agent.Received().size(), 1u);
}

// Asked once, listed once, and in the log once: its probe answer's record
// and its device-id request's.
TEST(Discovery, EachHostIsAskedListedAndLoggedOnce)
{
    struct Case {
        const char* name;
        int probeAnswers;
        const char* locals;
        bool answersTwice;
    };
    const Case table[] = {
        {"one host answering twice", 2, "127.0.0.1", false},
        {"one host answering from two local addresses", 1, "127.0.0.1,127.0.0.3", false},
        {"one host answering both requests twice", 2, "127.0.0.1", true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Agent host{"127.0.0.10", c.probeAnswers, DeviceId("RK410")};
        if (c.answersTwice)
            host.secondDeviceId = host.deviceId;
        SnmpAgent agent({host});
        DiscoverySettings settings(agent, c.locals);
        const LogOfRun log;

        EXPECT_EQ(Discover(), (std::vector<std::string>{kManual, "Halvo RK410 @127.0.0.10\n"}));
        EXPECT_EQ(agent.ReceivedAt("127.0.0.10").size(), 1u);
        EXPECT_EQ(log.Count("Waiting for Recevfrom"), 1u) << log.Text();
        EXPECT_EQ(log.Count("IP address is: 127.0.0.10"), 1u) << log.Text();
        EXPECT_EQ(log.Count("Response is RK410"), 1u) << log.Text();
    }
}

// However hosts answer, a run ends by its bound (DV_SNMP_DISCOVERY_TIMEOUT,
// 4 s by default) and still lists the printers that answered the probe in
// time to be asked. Seconds of kUnit.
TEST(Discovery, OneBoundForTheWholeRun)
{
    Agent chatty{"127.0.0.10", 300, std::nullopt};
    chatty.probeSpacing = 0.05; // 15 s of answers
    std::vector<Agent> silent;
    for (int i = 20; i < 26; ++i)
        silent.push_back({"127.0.0." + std::to_string(i), 1, std::nullopt});
    // A new host every 0.4 s for 16 s, each one stretching the probe's wait,
    // all silent to the device-id request but the fourth.
    std::vector<Agent> stream;
    for (int i = 0; i < 40; ++i) {
        stream.push_back({"127.0.0." + std::to_string(30 + i), 1, std::nullopt});
        stream.back().probeDelay = 0.4 * i * kUnit;
    }
    stream[3].deviceId = DeviceId("RK710");
    struct Case {
        const char* name;
        std::vector<Agent> agents;
        const char* bound; // null: the default
        double seconds;
        std::vector<std::string> list;
        const char* locals;
    };
    std::vector<Agent> withPrinter = {chatty, {"127.0.0.11", 1, DeviceId("RK460")}};
    Agent fifthOnly{"127.0.0.11", 1, DeviceId("RK460")};
    fifthOnly.probesFrom = "127.0.0.6";
    const Case table[] = {
        {"a host answering the probe 300 times", withPrinter, nullptr, 4,
         {kManual, "Halvo RK460 @127.0.0.11\n"}, "127.0.0.1"},
        {"six hosts silent to the device-id request", silent, "2", 2, {kManual}, "127.0.0.1"},
        {"a new host every 0.4 s", stream, nullptr, 4, {kManual, "Halvo RK710 @127.0.0.33\n"}, "127.0.0.1"},
        // Each local address waits its full time for new hosts, all at once.
        {"five local addresses, a printer answering the fifth's probe", {fifthOnly}, nullptr, 4,
         {kManual, "Halvo RK460 @127.0.0.11\n"}, "127.0.0.1,127.0.0.3,127.0.0.4,127.0.0.5,127.0.0.6"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        SnmpAgent agent(c.agents);
        DiscoverySettings settings(agent, c.locals, kUnitMs);
        std::optional<EnvOverride> bound;
        if (c.bound)
            bound.emplace("DV_SNMP_DISCOVERY_TIMEOUT", c.bound);
        const double seconds = SecondsOf(GetHalvoDorvelPrinters);
        EXPECT_LT(seconds, (c.seconds + 1.5) * kUnit);
        EXPECT_EQ(List(), c.list);
        EXPECT_LE(agent.ReceivedAt("127.0.0.10").size(), 1u);
    }
}

// Only the first answer from the asked host's own address and port, in
// time, counts.
TEST(Discovery, OnlyTheAskedHostsFirstTimelyAnswerCounts)
{
    Agent elsewhere{"127.0.0.10", 1, DeviceId("RK460")};
    elsewhere.answerFrom = "127.0.0.99";
    // Half a device-id wait late.
    Agent late{"127.0.0.11", 1, DeviceId("RK460")};
    late.delay = 1.5 * kUnit;
    Agent silent{"127.0.0.12", 1, std::nullopt};
    // Answers after the next one does, and is still listed before it.
    Agent fine{"127.0.0.13", 1, DeviceId("RK760N")};
    fine.delay = 0.5 * kUnit;
    Agent otherPort{"127.0.0.14", 1, DeviceId("RK460")};
    otherPort.answerFrom = otherPort.address;
    // The silent host keeps the wait open past the second answer.
    Agent twice{"127.0.0.15", 1, DeviceId("RK710")};
    twice.secondDeviceId = DeviceId("RK410");
    SnmpAgent agent({elsewhere, late, silent, fine, otherPort, twice});
    DiscoverySettings settings(agent);
    // Three slow hosts would take the default bound of the whole run.
    EnvOverride bound("DV_SNMP_DISCOVERY_TIMEOUT", "10");

    EXPECT_EQ(Discover(),
              (std::vector<std::string>{kManual, "Halvo RK760 @127.0.0.13\n", "Halvo RK710 @127.0.0.15\n"}));
    for (const char* address : {"127.0.0.10", "127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14", "127.0.0.15"})
        EXPECT_EQ(agent.ReceivedAt(address).size(), 1u) << address << ": no request is repeated";
}

// 256 hosts fill the table: every probe ends there, and no further host is
// asked.
TEST(Discovery, FullResponderTableEndsTheProbes)
{
    std::vector<Agent> hosts;
    for (int i = 0; i < 257; ++i)
        hosts.push_back({"127.0." + std::to_string(1 + i / 256) + "." + std::to_string(i % 256), 1,
                         DeviceId("RK460")});
    SnmpAgent agent(hosts);
    // Real seconds: 256 hosts answer one after another.
    DiscoverySettings settings(agent, "127.0.0.1,127.0.0.3", 1000);
    EnvOverride bound("DV_SNMP_DISCOVERY_TIMEOUT", "30");

    const std::vector<std::string> list = Discover();
    ASSERT_EQ(list.size(), 257u);
    EXPECT_EQ(list[1], "Halvo RK460 @127.0.1.0\n");
    size_t probes = 0;
    size_t requests = 0;
    for (const SnmpAgent::Datagram& d : agent.Received()) {
        probes += d.to == agent.Group();
        requests += d.to != agent.Group();
    }
    // Both probes go out at once, before any answer.
    EXPECT_EQ(probes, 2u);
    EXPECT_EQ(requests, 256u);
}

TEST(Discovery, WaitIsTimeoutInWholeSeconds)
{
    struct Case {
        int timeout;
        double atLeast;
        double below;
    };
    const Case table[] = {{1500, 0.95, 1.45}, {900, 0.0, 0.5}, {-5, 0.0, 0.5}};
    // Seconds of half the real length: 1.0 and 1.5 of them stay apart.
    const int unitMs = 500;
    const double unit = unitMs / 1000.0;
    const int saved = Timeout;
    for (const Case& c : table) {
        SCOPED_TRACE(c.timeout);
        SnmpAgent agent({});
        DiscoverySettings settings(agent, "127.0.0.1", unitMs);
        Timeout = c.timeout;
        const double seconds = SecondsOf(GetHalvoDorvelPrinters);
        Timeout = saved;
        EXPECT_GE(seconds, c.atLeast * unit);
        EXPECT_LT(seconds, c.below * unit);
        EXPECT_EQ(List(), std::vector<std::string>{kManual});
    }
}

TEST(Discovery, NoLocalAddressProbesNothing)
{
    SnmpAgent agent({{"127.0.0.10", 1, DeviceId("RK460")}});
    DiscoverySettings settings(agent, "not-an-address");

    const double seconds = SecondsOf(GetHalvoDorvelPrinters);
    EXPECT_EQ(List(), std::vector<std::string>{kManual});
    EXPECT_LT(seconds, 0.5);
    EXPECT_TRUE(agent.Received().empty());
}

TEST(Discovery, IsDorvelTakesExactlyTheSupportedModels)
{
    struct Case {
        const char* model;
        bool supported;
    };
    const Case table[] = {
        {"RK410", true}, {"HLV RK760N", true}, {"RK710N", true},
        {"", false}, {"RK 410", false}, {"HLV  RK460", false}, {"RK460n", false}, {"RK420", false},
    };
    for (const Case& c : table) {
        testing::internal::CaptureStdout();
        const bool supported = IsDorvel(c.model);
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(supported, c.supported) << c.model;
        EXPECT_EQ(out, std::string("PrinterInfo.szModel ") + c.model + "\n");
    }
}

// Hosts answering again and again from several processes each, to the
// probe and to the device-id request, from their own address and port: the
// run ends by its bound with the printer that answered listed, and the log
// gains records a host, not a datagram.
TEST(Discovery, FloodingHostsHoldNeitherTheRunNorTheLog)
{
    // The silent host keeps the device-id wait open through the flood.
    std::vector<Agent> agents = {{"127.0.0.11", 1, DeviceId("RK460")}, {"127.0.0.12", 1, std::nullopt}};
    for (const char* address : {"127.0.0.20", "127.0.0.21"}) {
        agents.push_back({address, 1, DeviceId("RK999")});
        // Real seconds, well past the run's bound; the flood ends with the
        // stand-in.
        agents.back().flood = {2, 3.0, 5000000};
    }
    SnmpAgent agent(agents);
    DiscoverySettings settings(agent, "127.0.0.1", kUnitMs);
    const LogOfRun log;

    const double seconds = SecondsOf(GetHalvoDorvelPrinters);
    EXPECT_LT(seconds, 5.5 * kUnit);
    EXPECT_EQ(List(), (std::vector<std::string>{kManual, "Halvo RK460 @127.0.0.11\n"}));
    const std::string text = log.Text();
    EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 40) << text;
    EXPECT_LT(text.size(), 2048u) << text;
}
