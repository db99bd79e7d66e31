#ifndef FIRMWAREDOWNLOADTAB_H
#define FIRMWAREDOWNLOADTAB_H

#include <QString>

namespace Ui {
class ToolsDlg;
}

// The firmware update page of the Tools dialog: the user picks a file, confirms
// the warning, and the whole file goes to the printer in one firmware action.
// The file's content is the printer's business; it is sent unchanged.
class FirmwareDownloadTab {
public:
    explicit FirmwareDownloadTab(Ui::ToolsDlg& form);

    void BrowseFWClicked();
    void FirmwareDownloadClicked();
    // Warning, upgrade, then the "sent" notice on success or a failure box.
    void StartFwDownload(QString path);
    // Reads the file and sends it on a new link to m_UpgradePrinterName. True
    // only when the printer took the whole action; nothing is sent for a file
    // that is not a readable regular file of 1 byte up to MaxFirmwareBytes(),
    // or when the printer does not answer.
    bool SKUpgradeFirmware(QString path);

    // Largest firmware file sent: DV_FIRMWARE_MAX_BYTES when it holds a number
    // from 1 up to the link's int length limit, else 64 MiB.
    static qint64 MaxFirmwareBytes();

private:
    Ui::ToolsDlg& ui;
    QString m_BrowseFolder;
    QString m_UpgradePrinterName;
};

#endif
