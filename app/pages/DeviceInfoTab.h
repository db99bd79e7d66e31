// The Device Info page of the properties window: the printer's identity,
// capabilities, configuration, security flags and status, read through the
// window's link and shown on its form. The window builds a short-lived object
// for the fill at open and one for each periodic refresh.
#ifndef DV_DEVICEINFOTAB_H
#define DV_DEVICEINFOTAB_H

#include <QString>

#include <cstdint>

#include "DvRefreshPause.h"
#include "SKCProtocol.h"

class QLabel;

namespace Ui {
class DvPrinterProperties;
}

// Text of the two contactless encoder codes (1 "Mifare", 2 "Felica", 3 "UHF",
// 4 "HF", 5 "LF", others nothing), joined by "," when both name one; empty
// when neither does.
QString DvContactlessText(int first, int second);

// The contactless line of a configuration answer that names no contactless
// kind the program knows: the printer answered, so not kDvNoAnswerText.
extern const char* const kDvContactlessNotReported; // "Not reported"

class DeviceInfoTab {
public:
    // Keeps the form (not owned); the ribbon model is filled unless the
    // caller sets m_skipRibbonInfo afterwards.
    explicit DeviceInfoTab(Ui::DvPrinterProperties* form);

    // Capabilities, identity, configuration, security flags, then status.
    void FillDeviceInfo(SKCProtocol* link);
    // Configuration, then status: the periodic refresh.
    void RefreshStatus(SKCProtocol* link);

    void FillCapInfo();
    void FillPrinterInfo();
    void FillConfigInfo();
    void FillPassKeyInfo();
    void FillMediaStatus();

    // Text of a printer error or warning code; "Alarm" for a code not known.
    QString GetErrorString(int code);
    // Writes the text of a printer state into PrinterStatusLabel.
    void SetPrinterStatusString(Serak::PRINTER_STATE state);

    // `text` when the answer held the value, else as ShowUnread.
    void Show(QLabel* label, bool given, const QString& text);
    // A value no answer held: the fill at open says the printer did not
    // answer; a refresh leaves the label as it was.
    void ShowUnread(QLabel* label);

    Ui::DvPrinterProperties* ui;
    SKCProtocol* m_protocol;
    MediaStatus m_mediaStatus;
    Serak::_Capabilities m_capabilities;
    Serak::SKPrinterInfo m_printerInfo;
    int32_t m_cardCount;
    // Set for the periodic refresh: the configuration fill then leaves the
    // Card Setup ribbon model alone.
    bool m_skipRibbonInfo;
    // The feeder mode the printer reported last (-1: none yet). The
    // card-source choice is set only when an answer brings another mode; the
    // fill updates it, so the caller keeps it from one fill to the next.
    int m_lastFeederMode;
    // Set by RefreshStatus: values not read keep what the tab shows.
    bool m_refreshing;
    // What the status read of the last fill brought.
    DvStatusRead m_statusRead;
};

#endif
