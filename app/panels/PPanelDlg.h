// The pearlescent panel of one card side: none, or shaped by a monochrome
// bitmap (the driver's own image when no file is named), with Rotate 180 and
// Invert. Edits the side's pearlescent record in the window's working card
// settings.
#ifndef DV_PPANELDLG_H
#define DV_PPANELDLG_H

#include <QDialog>

#include "BitmapPanel.h"
#include "CardSetup.h"

class Ui_PPanelDlg;

class PPanelDlg : public QDialog {
    Q_OBJECT

public:
    explicit PPanelDlg(QWidget* parent = nullptr);
    ~PPanelDlg() override;

    // Shows the pearlescent record of the side that the window title names.
    // Keeps the record: OK writes into it.
    void LoadSettings(__CardSetup& setup);

private slots:
    void OkBtnClicked();
    void BrowseBtnClicked();
    void PTypeChanged(int index);
    void DefaultBtnClicked();
    void RotateImageClicked(int state);
    void InvertImageClicked(int state);

private:
    void FillPreviewTransparant();
    void ErasePreview();
    bool ShowBitmapPreview(QString path);

    Ui_PPanelDlg* ui;
    __CardSetup* cardSetup;
    bool isBack;
    BitmapPanel panel;
};

#endif
