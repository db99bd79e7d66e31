// Helpers for the Tools dialog tests: the printer stand-in reached as the
// current printer, over the network (device URI lookup) or the way a USB
// printer is (transport builder, context flag USB), and views of what it got.
#ifndef DV_TEST_TOOLSDIALOGTEST_H
#define DV_TEST_TOOLSDIALOGTEST_H

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DeviceCommunication.h"
#include "EthernetCommunication.h"
#include "PrinterContext.h"
#include "PrinterPeer.h"
#include "SKCHeader.h"
#include "SKCProtocol.h"
#include "StandInPrinter.h"

enum class Reach { Network, Usb };

// The stand-in as the current printer "RK_queue"; everything is put back when
// it goes.
class CurrentPrinter {
public:
    CurrentPrinter(const std::string& script, Reach reach, double lifetimeSeconds = 60)
        : m_printer(script, lifetimeSeconds)
    {
        SetPrinterName("RK_queue");
        if (reach == Reach::Usb) {
            SetNetworkPrinter(false);
            DeviceCommunication::SetTransportBuilder([](const std::string&, bool) {
                return DeviceCommunication::TransportChoice{new EthernetCommunication("127.0.0.1", true), true};
            });
        }
    }
    ~CurrentPrinter()
    {
        DeviceCommunication::SetTransportBuilder(nullptr);
        SetPrinterName(std::string());
        SetNetworkPrinter(false);
    }

    bool Started() const { return m_printer.Started(); }

    // Every frame so far, after a marker connection of the test's own has been
    // served: what the code under test sent before it is all recorded.
    std::vector<PrinterPeer::Frame> FramesBeforeMarker()
    {
        {
            SKCProtocol marker("RK_queue", true);
            Serak::SKGeneralStatus status;
            marker.PxGetGeneralStatus(status);
        }
        std::vector<PrinterPeer::Frame> all = m_printer.AllFrames(1);
        const int markerConnection = all.empty() ? 0 : all.back().connection;
        std::vector<PrinterPeer::Frame> before;
        for (const PrinterPeer::Frame& f : all)
            if (f.connection != markerConnection)
                before.push_back(f);
        return before;
    }

private:
    StandIn m_printer;
};

// Connections seen among the frames.
inline size_t Connections(const std::vector<PrinterPeer::Frame>& frames)
{
    std::set<int> seen;
    for (const PrinterPeer::Frame& f : frames)
        seen.insert(f.connection);
    return seen.size();
}

inline std::vector<PrinterPeer::Frame> OfCommand(const std::vector<PrinterPeer::Frame>& frames, int command)
{
    std::vector<PrinterPeer::Frame> mine;
    for (const PrinterPeer::Frame& f : frames)
        if (f.command == command)
            mine.push_back(f);
    return mine;
}

// The printer's wired settings and identity answers.
inline std::string ConfigRule(const std::string& ip, const std::string& mask, const std::string& gateway, bool dhcp,
                              bool snmp)
{
    auto flag = [](bool on) { return on ? std::string("enabled") : std::string("disabled"); };
    return Rule(SKC_GET_CONFIGURATION, -1,
                TextAnswer("<configuration><ethernet><ip_address>" + ip + "</ip_address><subnet_mask>" + mask +
                           "</subnet_mask><gateway>" + gateway + "</gateway><dhcp>" + flag(dhcp) +
                           "</dhcp><snmp>" + flag(snmp) + "</snmp></ethernet></configuration>"));
}

inline std::string PrinterIdRule(const std::string& mac)
{
    return Rule(SKC_GET_PRINTER_ID, -1,
                TextAnswer("<printer_id><physical_address>" + mac + "</physical_address></printer_id>"));
}

// Answers a set-configuration with this error code.
inline std::string SetConfigRule(int error)
{
    return Rule(SKC_SET_CONFIGURATION, -1, "\"error\":" + std::to_string(error));
}

#endif
