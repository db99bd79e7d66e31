/*
 * Moves the magnetic-stripe settings from a card setup record into the form's widgets, and puts
 * the page's defaults there. The widgets are the only state: LoadSettings fills the general
 * controls first, then looks at the encoding type now shown to decide whether the tracks get the
 * stored formats or the standard ones from kTrackDefaults. Both ways reach a track's controls
 * through EncodingTrackWidgetsOf, so the three tracks share one piece of code. DisabledMagEncoding
 * rewrites some of the same check boxes, which makes the order of the settings matter.
 */
#include "EncodingTab.h"

#include <cstring>

#include <QPixmap>
#include <QtDebug>

#include "CardSetup.h"
#include "ui_DvPrinterProperties.h"

// The struct holds plain pointers to widgets the form owns, so it must not be used after the form
// is gone.
EncodingTrackWidgets EncodingTrackWidgetsOf(Ui::DvPrinterProperties& ui, int track)
{
    switch (track) {
    case 1:
        return {ui.Track1CmbType,       ui.Track1BitDensity,     ui.Track1ChrSize,     ui.Track1LRCParity,
                ui.Track1StartSentinel, ui.Track1SentinelOffset, ui.Track1EndSentinel};
    case 2:
        return {ui.Track2CmbType,       ui.Track2BitDensity,     ui.Track2ChrSize,     ui.Track2LRCParity,
                ui.Track2StartSentinel, ui.Track2SentinelOffset, ui.Track2EndSentinel};
    default:
        return {ui.Track3CmbType,       ui.Track3BitDensity,     ui.Track3ChrSize,     ui.Track3LRCParity,
                ui.Track3StartSentinel, ui.Track3SentinelOffset, ui.Track3EndSentinel};
    }
}

namespace {

// Standard ISO formats of the three tracks, as list indexes and texts.
const struct {
    // These are positions in the form's combo boxes, so reordering a list there changes the format
    // that a row selects.
    int type, density, chrSize, lrc;
    const char* start;
    const char* offset;
    const char* end;
} kTrackDefaults[3] = {
    {0, 1, 4, 0, "%", "0", "?"},
    {0, 0, 2, 0, ";", "0", "?"},
    {0, 1, 2, 0, ";", "0", "?"},
};

// A sentinel as stored: at most its field's size, even without a terminator.
// UTF-8, as the save writes it, so an unedited sentinel saves unchanged.
QString Sentinel(const char (&text)[CARDSETUP_SENTINEL_LEN])
{
    return QString::fromUtf8(text, static_cast<int>(strnlen(text, sizeof text)));
}

const char* const kMagneticOff = ":/Images/images/magneticOff.bmp";
const char* const kMagneticOn = ":/Images/images/magneticOn.bmp";

} // namespace

EncodingTab::EncodingTab(Ui::DvPrinterProperties& form) : ui(&form) {}

EncodingTab::~EncodingTab() = default;

void EncodingTab::LoadSettings(__CardSetup& settings)
{
    qDebug("enter the loadsettings");
    const __MagInfo& mag = settings.magInfo;
    // DeviceInfoTab::FillCapInfo disables this same group box when the printer reports no magnetic
    // encoder. A load that runs after that fill would enable it again.
    ui->MagEncodeGroupBox->setEnabled(true);
    // Set ahead of the boxes below: if the change is forwarded to DisabledMagEncoding, that method
    // rewrites encode-only, verification and hex, and the stored values set afterwards still win.
    ui->chkBoxDisableMagEncoding->setChecked(settings.DisableMagneticEncoding != 0);
    ui->chkEncodeOnly->setChecked(mag.EncodeOnly != 0);
    ui->chkMagEncoderVerification->setChecked(mag.MagEncoderVerification != 0);
    // The record counts from 1 and the list from 0, so a stored 2 selects index 1. A stored 0
    // gives -1, which leaves the list without a selection.
    ui->cmboMagCoercivity->setCurrentIndex(mag.Coercivity - 1);
    // Also counted from 1, but here 0 falls back to the first entry, so 0 and 1 look the same on
    // the page. A stored 3 selects index 2.
    if (mag.MagEncodingType >= 1)
        ui->cmboMagType->setCurrentIndex(mag.MagEncodingType - 1);
    else if (mag.MagEncodingType == 0)
        ui->cmboMagType->setCurrentIndex(0);
    ui->chkUseHexEncodeTrack->setChecked(mag.MagHex != 0);

    // Read back from the list and not from the record, so the tracks follow the type the page
    // really shows, including the fallback for 0.
    const int shown = ui->cmboMagType->currentIndex();
    if (shown == 3 || shown == 2) { // CUSTOM, BINARY
        // Pointers into the caller's record, used only during this call; track 1 is at position 0.
        const __MagTrack* stored[3] = {&mag.Track1, &mag.Track2, &mag.Track3};
        for (int track = 1; track <= 3; ++track) {
            const EncodingTrackWidgets w = EncodingTrackWidgetsOf(*ui, track);
            const __MagTrack& t = *stored[track - 1];
            w.type->setCurrentIndex(t.TrackType);
            w.density->setCurrentIndex(t.Density);
            w.chrSize->setCurrentIndex(t.ChrSize);
            w.lrc->setCurrentIndex(t.LRC);
            w.start->setText(Sentinel(t.StartSentinel));
            w.offset->setText(QString::number(t.SentinelOffset));
            w.end->setText(Sentinel(t.EndSentinel));
        }
        const QString tip = QStringLiteral("Allows Numbers from 0 to 9");
        ui->Track1SentinelOffset->setToolTip(tip);
        ui->Track2SentinelOffset->setToolTip(tip);
        ui->Track3SentinelOffset->setToolTip(tip);
    } else {
        SetTrack1CustomEncodingDefault();
        SetTrack2CustomEncodingDefault();
        SetTrack3CustomEncodingDefault();
    }
}

// The track must be 1, 2 or 3, because it indexes the defaults table directly. Track 2, for
// example, takes row 1: list indexes 0, 0, 2 and 0, start ";", offset "0" and end "?".
void EncodingTab::SetTrackDefault(int track)
{
    const EncodingTrackWidgets w = EncodingTrackWidgetsOf(*ui, track);
    const auto& d = kTrackDefaults[track - 1];
    w.type->setCurrentIndex(d.type);
    w.density->setCurrentIndex(d.density);
    w.chrSize->setCurrentIndex(d.chrSize);
    w.lrc->setCurrentIndex(d.lrc);
    w.start->setText(QString::fromLatin1(d.start));
    w.offset->setText(QString::fromLatin1(d.offset));
    w.end->setText(QString::fromLatin1(d.end));
}

void EncodingTab::SetTrack1CustomEncodingDefault()
{
    SetTrackDefault(1);
}

void EncodingTab::SetTrack2CustomEncodingDefault()
{
    SetTrackDefault(2);
}

void EncodingTab::SetTrack3CustomEncodingDefault()
{
    SetTrackDefault(3);
}

void EncodingTab::SetEncodingDefault()
{
    // Comes first for the same reason as in LoadSettings: a forwarded change may rewrite the boxes
    // that the next lines set.
    ui->chkBoxDisableMagEncoding->setChecked(false);
    ui->chkMagEncoderVerification->setChecked(true);
    ui->chkEncodeOnly->setChecked(false);
    ui->chkUseHexEncodeTrack->setChecked(false);
    ui->cmboMagType->setCurrentIndex(0);
    // Index 1 is the entry that LoadSettings selects for a stored coercivity of 2.
    ui->cmboMagCoercivity->setCurrentIndex(1);
    ui->TracktabWidget->setCurrentIndex(0);
    SetTrack1CustomEncodingDefault();
    SetTrack2CustomEncodingDefault();
    SetTrack3CustomEncodingDefault();
}

void EncodingTab::DisabledMagEncoding(int state)
{
    // Only the fully checked state disables the page; unchecked (0) and partially checked (1) both
    // count as enabled.
    const bool disabled = state == 2;
    ui->imgMagEncode->setPixmap(QPixmap(QString::fromLatin1(disabled ? kMagneticOff : kMagneticOn)));
    const bool on = !disabled;
    ui->chkEncodeOnly->setEnabled(on);
    ui->cmboMagCoercivity->setEnabled(on);
    ui->chkMagEncoderVerification->setEnabled(on);
    // A greyed box would keep its check mark, and the window reads the widgets back on a save, so
    // the options are cleared as well. The lists and track fields keep their values.
    if (disabled) {
        ui->chkEncodeOnly->setChecked(false);
        ui->chkMagEncoderVerification->setChecked(false);
    }
    ui->cmboMagType->setEnabled(on);
    ui->MagEncoLabel->setEnabled(on);
    ui->chkUseHexEncodeTrack->setEnabled(on);
    if (disabled)
        ui->chkUseHexEncodeTrack->setChecked(false);
    ui->lblCoercivity->setEnabled(on);
    // Disabling a frame in Qt also disables the widgets inside it, so they need no calls of their
    // own.
    ui->frameCustomEncoding->setEnabled(on);
    // Verification is the one option switched back on; encode-only and hex stay as they are, which
    // after a disable means unchecked.
    if (on)
        ui->chkMagEncoderVerification->setChecked(true);
}
