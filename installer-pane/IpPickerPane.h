#ifndef IPPICKERPANE_H
#define IPPICKERPANE_H

#include "InstallerPane.h"
#include "IpTextRules.h"

#include <QString>

#include <thread>

class QButtonGroup;

namespace Ui {
class IpPickerPane;
}

// The installer step in which the user picks a local printer, or a network
// printer (found by discovery or typed) with its model; the choice goes into
// "RK.txt" in the Documents folder.
class IpPickerPane : public InstallerPane {
    Q_OBJECT
public:
    explicit IpPickerPane(InstallerHost* host);
    ~IpPickerPane() override;

    void awakeFromNib() override;
    QString title() const override;
    void didEnterPane(int direction) override;
    bool shouldExitPane(int direction) override;

    bool IsIPAvalaibleInList(const QString& address);
    static int PrinterModelToColumnNo(const QString& model);
    static QString GetFileData(const QString& path);

signals:
    // The discovery sequence has ended and the controls are back.
    void discoveryFinished();

private slots:
    void PrinterTypeClicked(int row);
    void RefreshButtonClicked();
    void PrinterModelClicked(int column);
    void didSelectIP();
    void IPTextBoxGotFocus();
    void didIPTextBoxKeyPress();

private:
    void GetPrinterIPThread();
    void GetPrinterIP();
    void StopDiscovery();
    void DiscoveryStarted();
    void DiscoveryEnded();
    void ChangePrinterModelRadioButton(const QString& entry);
    bool ValidateSelectedIPAndModel();
    void CheckExistingVersion();
    void RemoveFile();
    void writeToTextFile(const QString& line);
    void Alert(const QString& message, const QString& informative);
    QString SelectedEntry(bool* any) const;
    int SelectedColumn() const;
    void SetModelColumn(int column);
    void SetAddressField(bool usable);

    Ui::IpPickerPane* ui;
    QButtonGroup* m_printerType = nullptr;
    QButtonGroup* m_printerModel = nullptr;
    IPAddressTextValidator m_addressValidator;
    std::thread m_discovery;

    QString g_selectedPrinterModel;
    bool g_ChangeTextBoxText = false;
    bool g_deSelectCell = false;
    int g_SelectedCell = 0;
};

// The text for key in the plug-in's strings table; the key when it has none.
QString IpLocalizedString(const QString& key);

#endif
