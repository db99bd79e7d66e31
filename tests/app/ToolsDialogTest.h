// Helpers for the Tools dialog tests: the printer stand-in reached as the
// current printer, over the network (device URI lookup) or the way a USB
// printer is (transport builder, context flag USB), and views of what it got.
#ifndef DV_TEST_TOOLSDIALOGTEST_H
#define DV_TEST_TOOLSDIALOGTEST_H

#include <gtest/gtest.h>

#include <cstring>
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
    // served: what the code under test sent before it is all recorded. Frames
    // of connections up to the last Mark() are left out.
    std::vector<PrinterPeer::Frame> FramesBeforeMarker()
    {
        int markerConnection = 0;
        std::vector<PrinterPeer::Frame> all = AllUpToMarker(markerConnection);
        std::vector<PrinterPeer::Frame> before;
        for (const PrinterPeer::Frame& f : all)
            if (f.connection != markerConnection && f.connection > m_mark)
                before.push_back(f);
        return before;
    }

    // Forgets what was sent so far (the dialog's own reads at construction).
    void Mark()
    {
        int markerConnection = 0;
        AllUpToMarker(markerConnection);
        m_mark = markerConnection;
    }

private:
    std::vector<PrinterPeer::Frame> AllUpToMarker(int& markerConnection)
    {
        {
            SKCProtocol marker("RK_queue", true);
            Serak::SKGeneralStatus status;
            marker.PxGetGeneralStatus(status);
        }
        std::vector<PrinterPeer::Frame> all = m_printer.AllFrames(1);
        markerConnection = all.empty() ? 0 : all.back().connection;
        return all;
    }

    StandIn m_printer;
    int m_mark = 0;
};

// The records the properties window hands the dialog before exec().
struct OpenerRecords {
    OpenerRecords()
    {
        std::memset(&config, 0, sizeof config);
        std::memset(&identity, 0, sizeof identity);
        config.imaging_parameters.printhead_resistance = {1000, 4000, 2900};
        Serak::_MechanicalAdjustments& m = config.mech_adjustments;
        m.card_smart_card_x_offset = {-100, 100, 5};
        m.card_smart_card_lf_x_offset = {-50, 50, -3};
        m.card_smart_card_hf_x_offset = {-60, 60, 7};
        m.card_smart_card_uhf_x_offset = {-70, 70, 0};
        std::strcpy(config.cleaning.cleaning_deadline_is_soft, "disabled");
        config.cleaning.alcohol_card_cleaning = {500, 5000, 1000};
        config.cleaning.pre_warning = {0, 500, 50};
        std::strcpy(identity.printhead_serial, "AB-12345");
        // A read that gave the three sections the pages show.
        config.given = Serak::SKCONFIG_GIVEN_IMAGING | Serak::SKCONFIG_GIVEN_MECH_ADJUSTMENTS |
                       Serak::SKCONFIG_GIVEN_CLEANING;
    }
    template <class Dialog>
    void Attach(Dialog& dialog, int cardsUntilCleaning = 300)
    {
        dialog.m_shown = config;
        dialog.m_pPrinterInfo = &identity;
        dialog.m_nCleaningCardCount = cardsUntilCleaning;
    }
    Serak::_SKConfiguration config;
    Serak::SKPrinterInfo identity;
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
