// How the print filter treats black on one card side with a K panel: no black
// extraction, black on the K panel besides the YMC composite, or all black data
// on the K panel. Edits the side's K type in the window's working card settings.
#ifndef DV_KPANELDIALOG_H
#define DV_KPANELDIALOG_H

#include <QDialog>

#include "CardSetup.h"

class Ui_KPanelDialog;

// K types as the print filter reads them.
constexpr int KTYPE_DISABLE_BLACK_EXTRACTION = 0;
constexpr int KTYPE_PRINT_ALL_BLACK = 9;
constexpr int KTYPE_YMC_COMPOSITE_AND_K = 10;

class KPanelDialog : public QDialog {
    Q_OBJECT

public:
    explicit KPanelDialog(QWidget* parent = nullptr);
    ~KPanelDialog() override;

    // Shows the K type of the side that the window title names. Keeps the
    // record: OK writes into it.
    void LoadSettings(__CardSetup& setup);

    // Set by the opener when the installed ribbon differs from the queue's;
    // nothing here reads it.
    bool ribbonTypeChanged;

private slots:
    void OkBtnClicked();
    void SetDefaults();

private:
    Ui_KPanelDialog* ui;
    __CardSetup* cardSetup;
    bool isBack;
};

#endif
