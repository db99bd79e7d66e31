// Which part of the card gets colour on a half-panel ribbon, for one card side:
// found from the picture (Auto, with a colour threshold), from a given offset
// (Custom), or the left or right side. Edits the side's half type, offset and
// colour threshold in the window's working card settings.
#ifndef DV_HALFPANELDLG_H
#define DV_HALFPANELDLG_H

#include <QDialog>

#include "CardSetup.h"

class Ui_HalfPanelDlg;

// Half types: the index of the offset option.
constexpr int HALF_AUTO = 0;
constexpr int HALF_CUSTOM = 1;
constexpr int HALF_LEFT_SIDE = 2;
constexpr int HALF_RIGHT_SIDE = 3;

constexpr int HALF_OFFSET_MAX = 554;
constexpr int HALF_THRESHOLD_MAX = 10;
constexpr int HALF_THRESHOLD_DEFAULT = 10;

class HalfPanelDlg : public QDialog {
    Q_OBJECT

public:
    explicit HalfPanelDlg(QWidget* parent = nullptr);
    ~HalfPanelDlg() override;

    // Shows the half-panel settings of the side that the window title names.
    // Keeps the record: OK writes into it.
    void LoadSettings(__CardSetup& setup);

private slots:
    void OkBtnClicked();
    void SetHalfOffset(int value);
    void SetHalfThreshold(int value);
    void HalfOffsetOptionChanged(int index);
    void HalfResotreDefaultsClicked();

private:
    Ui_HalfPanelDlg* ui;
    __CardSetup* cardSetup;
    bool isBack;
    int autoThreshold;  // threshold last set while Auto was selected
};

#endif
