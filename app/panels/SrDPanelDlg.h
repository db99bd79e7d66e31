// The silver (silver dye) panel of one card side: none, the whole card, or a
// monochrome bitmap (the driver's own image when no file is named); with the
// printer's x-resin intensity. Edits the side's silver record in the window's
// working card settings.
#ifndef DV_SRDPANELDLG_H
#define DV_SRDPANELDLG_H

#include <QDialog>

#include "BitmapPanel.h"
#include "CardSetup.h"
#include "SKConfiguration.h"

class Ui_SrDPanelDlg;

class SrDPanelDlg : public QDialog {
    Q_OBJECT

public:
    explicit SrDPanelDlg(QWidget* parent = nullptr);
    ~SrDPanelDlg() override;

    // The printer's x-resin power adjustment: range and current value.
    void SetSrIntensityMinMaxValues(Serak::_SKConfiguration config);
    // Shows the silver record of the side that the window title names. Keeps
    // the record: OK writes into it.
    void LoadSettings(__CardSetup& setup);

private slots:
    void OkBtnClicked();
    void BrowseBtnClicked();
    void SrDTypeChanged(int index);
    void DefaultBtnClicked();
    void SetSrIntensityValues(int);

private:
    void FillPreviewBlack();
    void FillPreviewTransparant();
    void ErasePreview();
    bool ShowBitmapPreview(QString path);

    Ui_SrDPanelDlg* ui;
    __CardSetup* cardSetup;
    bool isBack;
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
