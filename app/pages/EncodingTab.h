// The Encoding page of the properties window: the magnetic-stripe settings of
// the queue, the standard track formats, the page defaults, and the page
// greyed out while encoding is disabled. Everything lives in the widgets; the
// window forwards the widgets' signals here and reads them back on a save.
#ifndef DV_ENCODINGTAB_H
#define DV_ENCODINGTAB_H

namespace Ui {
class DvPrinterProperties;
}

class QComboBox;
class QLineEdit;
struct __CardSetup;

// The widgets of one track tab.
struct EncodingTrackWidgets {
    QComboBox* type;
    QComboBox* density;
    QComboBox* chrSize;
    QComboBox* lrc;
    QLineEdit* start;
    QLineEdit* offset;
    QLineEdit* end;
};

// Those of track 1, 2 or 3 (any other number: track 3).
EncodingTrackWidgets EncodingTrackWidgetsOf(Ui::DvPrinterProperties& form, int track);

class EncodingTab {
public:
    explicit EncodingTab(Ui::DvPrinterProperties& form);
    ~EncodingTab();

    // Shows the record's encoding settings; the tracks show the stored
    // formats for BINARY and CUSTOM and the standard ones otherwise.
    void LoadSettings(__CardSetup& settings);

    // Standard ISO format of one track.
    void SetTrack1CustomEncodingDefault();
    void SetTrack2CustomEncodingDefault();
    void SetTrack3CustomEncodingDefault();

    // "Restore Defaults": encoding on, verified, ISO, high coercivity.
    void SetEncodingDefault();

    // Check state of "Disable Magnetic Encoding" (2 = checked): greys the
    // page out, or enables it again with verification on.
    void DisabledMagEncoding(int state);

private:
    void SetTrackDefault(int track);

    Ui::DvPrinterProperties* ui;
};

#endif
