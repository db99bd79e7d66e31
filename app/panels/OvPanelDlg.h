// The overlay panel of one card side: nothing, the whole card, a bitmap of the
// user's, or the card less the smart-card contacts or the magnetic stripe; with
// Rotate 180, Invert and the printer's overlay intensity. Edits the side's
// overlay record in the window's working card settings.
#ifndef DV_OVPANELDLG_H
#define DV_OVPANELDLG_H

#include <QDialog>

#include "BitmapPanel.h"
#include "CardSetup.h"
#include "SKConfiguration.h"

class Ui_OvPanelDlg;

class OvPanelDlg : public QDialog {
    Q_OBJECT

public:
    explicit OvPanelDlg(QWidget* parent = nullptr);
    ~OvPanelDlg() override;

    // The printer's overlay power adjustment: range and current value.
    void SetOverlayMinMaxValues(Serak::_SKConfiguration config);
    // Shows the overlay record of the side that the window title names. Keeps
    // the record: OK writes into it.
    void LoadSettings(__CardSetup& setup);

private slots:
    void OkBtnClicked();
    void OVTypeChanged(int index);
    void BrowseBtnClicked();
    void RestoreDefaults();
    void UpdateOverlayPreview(int);
    void RotateImageClicked(int state);
    void InvertImageClicked(int state);
    void SetIntensityValues(int);

private:
    void FillPreviewBlack();
    void FillPreviewTransparant();
    void ErasePreview();
    bool ShowBitmapPreview(QString path);

    Ui_OvPanelDlg* ui;
    __CardSetup* cardSetup;
    bool isBack;
    bool flatPreview;  // never read here
    int intensityMin;
    int intensityMax;
    int intensityValue;

public:
    // Set once OK has written the record; the opener then sends the intensity.
    bool okClicked;

private:
    BitmapPanel panel;
};

#endif
