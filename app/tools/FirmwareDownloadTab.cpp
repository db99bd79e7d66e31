/*
 * Takes a firmware image from the file dialog to the printer. A download click passes the
 * empty-path check, then the warning box, then a bounded read of the whole file into memory, and
 * only after that is a link opened. The click handler stores the printer name in
 * m_UpgradePrinterName and SKUpgradeFirmware takes it from there, so that member must be filled
 * before StartFwDownload runs. A failure after the warning comes back as a plain false and ends in
 * one shared message.
 */
#include "FirmwareDownloadTab.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <memory>

#include "DvCommon.h"
#include "DvHomeFolder.h"
#include "SKCProtocol.h"
#include "ui_ToolsDlg.h"

namespace {

const char kFirmwareTitle[] = "Halvo Dorvel Printer Properties";
const qint64 kDefaultMaxBytes = 64LL * 1024 * 1024;

const char kNoFile[] = "Please choose a firmware file to update";

const char kWarning[] =
    "<p align='justify'>You are about to erase and reprogram the printer firmware. <br>If you choose the wrong "
    "file, the printer will no longer function.<br> You will then need to return the printer to Halvo to get your "
    "printer functional again. If the line voltage to the printer fails during programming, the printer will no "
    "longer function.<br> You will then need to return the printer to Halvo to get your printer functional again. "
    "If your line voltage is questionable, put your printer on a UPS before proceeding. If you are not sure how to "
    "proceed, click on the CANCEL button and call Halvo for help. Once you have selected the correct file and sent "
    "it to the printer, the printer will display FIRMWARE UPGRADE progress on the OCP. Once the upgrade is "
    "completed, you must power cycle the printer. When the printer completes initialization, the new version will "
    "be shown in the OCP, if you click the INFO button.";

const char kSent[] =
    "<p align='justify'>The firmware file has been sent to the printer. DO NOT SWITCH PRINTER POWER OFF DURING THE "
    "UPGRADE. After the firmware upgrade is complete, the printer will restart. In some cases this may take a "
    "minute or more.</p>";

const char kNotSent[] =
    "The firmware was not sent to the printer.\nCheck that the file can be read and is not empty, and that the "
    "printer is connected and ready, then try again.";

// The whole of a regular file of 1..limit bytes; false for anything else.
bool ReadWholeFile(const QString& path, qint64 limit, QByteArray& data)
{
    // Only regular files: opening a FIFO or device could block or never end.
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // The limit also keeps the cast to int below exact, since MaxFirmwareBytes() never returns
    // more than INT_MAX.
    if (size <= 0 || size > limit)
        return false;
    data.resize(static_cast<int>(size));
    qint64 got = 0;
    // One read may deliver less than was asked for: a 10-byte file that comes as 6 and then 4
    // bytes takes two rounds. An end or error before `size` bytes fails the whole read, so a
    // partial image is never handed on.
    while (got < size) {
        const qint64 n = file.read(data.data() + got, size - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

} // namespace

FirmwareDownloadTab::FirmwareDownloadTab(Ui::ToolsDlg& form)
    : ui(form)
{
}

qint64 FirmwareDownloadTab::MaxFirmwareBytes()
{
    const char* text = std::getenv("DV_FIRMWARE_MAX_BYTES");
    if (text == nullptr || *text == '\0')
        return kDefaultMaxBytes;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The number must reach the end of the text, so "1048576" counts but "64M" stops at the M and
    // gives the default. A value too large for strtoll comes back as LLONG_MAX and fails the
    // INT_MAX test.
    if (*end != '\0' || value < 1 || value > INT_MAX)
        return kDefaultMaxBytes;
    return value;
}

void FirmwareDownloadTab::BrowseFWClicked()
{
    m_BrowseFolder = DvStartFolder();
    const QString chosen = DvChooseFile(nullptr, QStringLiteral("Open Upgrade File"), m_BrowseFolder,
                                        QStringLiteral("Upgrade files (*.upg);;BIN files (*.bin)"));
    // A cancelled dialog gives an empty name, and the path already in the field then stays.
    if (!chosen.isEmpty())
        ui.txtFWFileName->setText(chosen);
}

void FirmwareDownloadTab::FirmwareDownloadClicked()
{
    if (ui.txtFWFileName->text().isEmpty()) {
        ShowMessageBox(QString::fromLatin1(kNoFile), QString::fromUtf8(kDvAppTitle), QMessageBox::Information);
        return;
    }
    m_UpgradePrinterName = QString::fromStdString(GetPrinterName());
    StartFwDownload(ui.txtFWFileName->text());
}

void FirmwareDownloadTab::StartFwDownload(QString path)
{
    const QString title = QString::fromLatin1(kFirmwareTitle);
    // Closing the box counts as a refusal too: neither the file nor the printer has been touched
    // yet.
    if (ShowMessageBoxWithOKCancel(QString::fromLatin1(kWarning), title, QMessageBox::Warning) != QMessageBox::Ok)
        return;
    if (SKUpgradeFirmware(path))
        ShowMessageBox(QString::fromLatin1(kSent), title, QMessageBox::Information);
    else
        ShowMessageBox(QString::fromLatin1(kNotSent), title, QMessageBox::Critical);
}

bool FirmwareDownloadTab::SKUpgradeFirmware(QString path)
{
    QByteArray data;
    // Reading comes before the link, so an unusable file costs no connection.
    if (!ReadWholeFile(path, MaxFirmwareBytes(), data))
        return false;
    std::unique_ptr<SKCProtocol> link(new SKCProtocol(m_UpgradePrinterName.toUtf8().toStdString(), true));
    if (link->GetDeviceStatus() < 1)
        return false;
    // Only a result of exactly 1 is success. The buffer belongs to `data`, which lives until the
    // call has returned.
    return link->UpgradeFirmware(reinterpret_cast<unsigned char*>(data.data()), data.size(), 0) == 1;
}
