// The laminate (L) panel of one card side, opened in place of the overlay
// dialog for a YMCKLL ribbon: the same five panel types, bitmap, Rotate 180,
// Invert and the printer's overlay intensity. Writes the same values into both
// laminate records of the side.
#ifndef DV_LPANELDLG_H
#define DV_LPANELDLG_H

#include <QDialog>

#include "BitmapPanel.h"
#include "CardSetup.h"
#include "SKConfiguration.h"

class Ui_LPanelDlg;

class LPanelDlg : public QDialog {
    Q_OBJECT

public:
    explicit LPanelDlg(QWidget* parent = nullptr);
    ~LPanelDlg() override;

    // The printer's overlay power adjustment: range and current value.
    void SetOverlayMinMaxValues(Serak::_SKConfiguration config);
    // Shows the first laminate record of the side that the window title
    // names. Keeps the record: OK writes into it.
    void LoadSettings(__CardSetup& setup);

private slots:
    void OkBtnClicked();
    void LTypeChanged(int index);
    void BrowseBtnClicked();
    void RestoreDefaults();
    void UpdateOverlayPreview(int);
    void RotateImageClicked(int state);
    void InvertImageClicked(int state);
    void SetLamIntensityValues(int);

private:
    void FillPreviewBlack();
    void FillPreviewTransparant();
    void ErasePreview();
    bool ShowBitmapPreview(QString path);

    Ui_LPanelDlg* ui;
    __CardSetup* cardSetup;
    bool isBack;
    bool flatPreview;  // always set: the mask preview draws flat fills
    int intensityMin;
    int intensityMax;
    int intensityValue;

public:
    // Set once OK has written the records; the opener then sends the intensity.
    bool okClicked;

private:
    BitmapPanel panel;
};

#endif
