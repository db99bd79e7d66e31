/*
 * Drives the installer page on which the user picks a local or network card printer, and leaves
 * the model and address of a network choice in RK.txt. Choosing network or refresh locks the
 * controls and starts a discovery thread that fills g_PrinterList; its end is queued to the GUI
 * thread, where DiscoveryEnded fills the combo box and unlocks. Picking an entry copies its
 * address and model into the other controls. shouldExitPane joins the thread, checks the choice
 * against the list and the installed queues, then writes the file. awakeFromNib has to run before
 * the controls respond.
 */
#include "IpPickerPane.h"
#include "IpPicker.h"
#include "IpDiscovery.h"
#include "IpSystem.h"
#include "ui_IpPickerPane.h"

#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <syslog.h>

#include <cerrno>
#include <cstring>

std::string g_ModelName;
int g_PrinterAlreadyInstalled = 0;

namespace {

// The index here is the model column used throughout: the button ids set in the constructor follow
// the same order, so RK710 is column 2 in both. A new model means changing this array, kModelCount
// and the button list together.
const char* const kModelNames[] = {"RK410", "RK460", "RK710", "RK760"};
const int kModelCount = 4;
const char kAlertTitle[] = "Halvo RK Card Printer IP Configuration";

QString ModelName(int column)
{
    return QString::fromLatin1(kModelNames[column >= 0 && column < kModelCount ? column : 0]);
}

// The text behind the first "@" of a list entry; empty without one.
QString AddressOf(const QString& entry)
{
    const int at = entry.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : entry.mid(at + 1);
}

// The list entries as lines, their line ends taken off.
QStringList ListPieces()
{
    // Entries carry their own line ends, so joining needs no separator. The last line end leaves
    // one empty piece: the manual entry plus one printer gives three pieces. An empty list gives a
    // single empty piece.
    return g_PrinterList.join(QString()).split(QLatin1Char('\n'));
}

QString RkTextPath()
{
    const QString folder = IpSystem::DocumentsFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/RK.txt");
}

} // namespace

// Reads the table anew on each call and returns the value of the first line whose key matches. The
// key itself comes back when the table cannot be opened or lacks it, so the caller still has text
// to show.
QString IpLocalizedString(const QString& key)
{
    QFile table(QStringLiteral(":/IpPicker/strings/Localizable.strings"));
    if (table.open(QIODevice::ReadOnly)) {
        // The multiline option lets ^ match at each line start, not just at the start of the text.
        // Neither key nor value may contain a double quote, because the captures end at the first
        // one.
        static const QRegularExpression line(QStringLiteral("^\\s*\"([^\"]*)\"\\s*=\\s*\"([^\"]*)\"\\s*;"),
                                             QRegularExpression::MultilineOption);
        const QString text = QString::fromUtf8(table.readAll());
        for (QRegularExpressionMatchIterator it = line.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == key)
                return m.captured(2);
        }
    }
    return key;
}

IpPickerPane::IpPickerPane(InstallerHost* host) : InstallerPane(host), ui(new Ui::IpPickerPane)
{
    QWidget* view = new QWidget;
    ui->setupUi(view);
    setWidget(view);
    // The pane keeps one size in every state, as an installer's page does:
    // the network group and the discovery bar hold their room while hidden,
    // so the host is sized for them from the start and nothing moves.
    for (QWidget* shownByState : {static_cast<QWidget*>(ui->PrinterIPInfoBox), static_cast<QWidget*>(ui->Progress)}) {
        QSizePolicy policy = shownByState->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        shownByState->setSizePolicy(policy);
    }
    m_printerType = new QButtonGroup(this);
    m_printerType->addButton(ui->radioLocalPrinter, 0);
    m_printerType->addButton(ui->radioNetworkPrinter, 1);
    m_printerModel = new QButtonGroup(this);
    const QList<QRadioButton*> models = {ui->radioRK410, ui->radioRK460, ui->radioRK710, ui->radioRK760};
    for (int column = 0; column < models.size(); ++column)
        m_printerModel->addButton(models[column], column);
}

IpPickerPane::~IpPickerPane()
{
    // A running discovery is stopped (within a tenth of a second) before the
    // pane goes; its queued steps die with it.
    StopDiscovery();
    // The controls go while the handlers they signal still exist.
    delete widget();
    delete ui;
}

// idClicked and textEdited report user actions only, so setChecked, setText and clear elsewhere do
// not run those handlers. currentIndexChanged also fires for changes made in code, which is why
// the combo box is refilled under a QSignalBlocker.
void IpPickerPane::awakeFromNib()
{
    InstallerPane::awakeFromNib();
    hDebugPrint("Halvo Dorvel Installer Initializing....\n");
    connect(m_printerType, &QButtonGroup::idClicked, this, &IpPickerPane::PrinterTypeClicked);
    connect(m_printerModel, &QButtonGroup::idClicked, this, &IpPickerPane::PrinterModelClicked);
    connect(ui->RefreshButton, &QPushButton::clicked, this, &IpPickerPane::RefreshButtonClicked);
    connect(ui->PrinterIP, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &IpPickerPane::didSelectIP);
    connect(ui->IPAddressText, &QLineEdit::textEdited, this, &IpPickerPane::IPTextBoxGotFocus);
    connect(ui->IPAddressText, &QLineEdit::editingFinished, this, &IpPickerPane::didIPTextBoxKeyPress);
    ui->IPAddressText->setValidator(new OnlyIntegerValueFormatter(ui->IPAddressText));
    RemoveFile();
}

QString IpPickerPane::title() const
{
    return IpLocalizedString(QStringLiteral("PaneTitle"));
}

// Only a forward entry resets the page; coming back to it keeps the earlier choice and RK.txt.
void IpPickerPane::didEnterPane(int direction)
{
    hDebugPrint("didEnterPane\n");
    if (direction == InstallerDirectionForward) {
        // setChecked does not emit idClicked, so the steps of the local choice are done here as
        // well.
        ui->radioLocalPrinter->setChecked(true);
        ui->PrinterIPInfoBox->hide();
        ui->Progress->hide();
        SetAddressField(false);
        ui->radiobtnPrinterModel->setEnabled(false);
        SetModelColumn(0);
        RemoveFile();
    }
    hDebugPrint("Return from didEnterPane\n");
}

// Row 1 is the network choice. Its controls stay locked until DiscoveryEnded, so no click can
// start a second run meanwhile.
void IpPickerPane::PrinterTypeClicked(int row)
{
    hDebugPrint("PrinterTypeClicked %d\n", row);
    syslog(LOG_INFO, "IpPicker: printer type %d", row);
    if (row != 1) {
        RemoveFile();
        ui->PrinterIPInfoBox->hide();
        return;
    }
    ui->PrinterIPInfoBox->show();
    ui->RefreshButton->setEnabled(false);
    ui->radiobtnPrinterModel->setEnabled(false);
    ui->PrinterIP->setEnabled(false);
    setNextEnabled(false);
    setPreviousEnabled(false);
    SetAddressField(false);
    ui->radiobtnPrinterType->setEnabled(false);
    ui->IPAddressText->clear();
    GetPrinterIPThread();
}

void IpPickerPane::RefreshButtonClicked()
{
    hDebugPrint("RefreshButtonClicked\n");
    syslog(LOG_INFO, "IpPicker: refresh");
    ui->RefreshButton->setEnabled(false);
    ui->radiobtnPrinterModel->setEnabled(false);
    ui->PrinterIP->setEnabled(false);
    ui->IPAddressText->clear();
    setNextEnabled(false);
    setPreviousEnabled(false);
    SetAddressField(false);
    ui->radiobtnPrinterType->setEnabled(false);
    GetPrinterIPThread();
}

void IpPickerPane::PrinterModelClicked(int column)
{
    syslog(LOG_INFO, "IpPicker: printer model column %d", column);
}

void IpPickerPane::IPTextBoxGotFocus()
{
    syslog(LOG_DEBUG, "IpPicker: address edited");
    // textEdited comes from typing alone, so an address filled in from the list leaves the model
    // buttons locked.
    ui->radiobtnPrinterModel->setEnabled(true);
}

void IpPickerPane::didIPTextBoxKeyPress()
{
    syslog(LOG_DEBUG, "IpPicker: address editing ended");
}

// The first control steps run here, on the GUI thread, before discovery
// starts; only the discovery itself runs on the thread, and the last steps
// are queued back to the GUI thread.
void IpPickerPane::GetPrinterIPThread()
{
    // The earlier thread must be joined even if it has finished: assigning to a std::thread that
    // is still joinable ends the program.
    StopDiscovery();
    DiscoveryStarted();
    m_discovery = std::thread([this] { GetPrinterIP(); });
}

void IpPickerPane::GetPrinterIP()
{
    GetHalvoDorvelPrinters();
    // Posted after the run has returned, so DiscoveryEnded reads a list this run no longer writes,
    // and widgets are touched on the GUI thread only.
    QMetaObject::invokeMethod(this, [this] { DiscoveryEnded(); }, Qt::QueuedConnection);
}

void IpPickerPane::StopDiscovery()
{
    // A finished thread stays joinable until it is joined, so this skips just the case of no
    // thread to collect.
    if (!m_discovery.joinable())
        return;
    IpStopDiscovery(true);
    m_discovery.join();
    // Cleared only after the join: any earlier and the run could miss the request. Left set, it
    // would end the next run at once.
    IpStopDiscovery(false);
}

void IpPickerPane::DiscoveryStarted()
{
    hDebugPrint("GetPrinterIPThread\n");
    hDebugPrint("GetPrinterIP\n");
    ui->Progress->show();
    // A range of 0 to 0 makes the bar show activity without a percentage.
    ui->Progress->setRange(0, 0);
    {
        // clear and addItem move the index, so signals are held back and didSelectIP is called
        // once by hand afterwards.
        const QSignalBlocker quiet(ui->PrinterIP);
        ui->PrinterIP->clear();
        ui->PrinterIP->addItem(QStringLiteral("Enter IP Address Manually"));
        ui->PrinterIP->setCurrentIndex(0);
    }
    didSelectIP();
    // didSelectIP has just enabled the model buttons for the manual entry; they stay locked while
    // the search runs.
    ui->radiobtnPrinterModel->setEnabled(false);
}

void IpPickerPane::DiscoveryEnded()
{
    hDebugPrint("Total Printer Count is %d\n", static_cast<int>(g_PrinterList.count()));
    for (const QString& entry : g_PrinterList)
        hDebugPrint("Found an Item: %s\n", entry.toLocal8Bit().constData());
    const QStringList pieces = ListPieces();
    {
        const QSignalBlocker quiet(ui->PrinterIP);
        ui->PrinterIP->clear();
        for (const QString& piece : pieces) {
            if (!piece.isEmpty())
                ui->PrinterIP->addItem(piece);
        }
        // Adding the first item to an empty combo box selects it. Without this step
        // setCurrentIndex(0) below would change nothing and didSelectIP would not run.
        ui->PrinterIP->setCurrentIndex(-1);
    }
    // More than one piece means the list held at least one line. For the manual entry, didSelectIP
    // then clears the address and unlocks the model buttons.
    if (pieces.size() > 1)
        ui->PrinterIP->setCurrentIndex(0);
    ui->Progress->setRange(0, 1);
    ui->Progress->hide();
    ui->RefreshButton->setEnabled(true);
    ui->PrinterIP->setEnabled(true);
    setNextEnabled(true);
    SetAddressField(true);
    ui->radiobtnPrinterType->setEnabled(true);
    setPreviousEnabled(true);
    emit discoveryFinished();
}

// any tells no selection (false) apart from a selected entry whose text is empty (true).
QString IpPickerPane::SelectedEntry(bool* any) const
{
    const int index = ui->PrinterIP->currentIndex();
    *any = index >= 0;
    return *any ? ui->PrinterIP->itemText(index) : QString();
}

int IpPickerPane::SelectedColumn() const
{
    const int column = m_printerModel->checkedId();
    // checkedId is -1 while no button is checked; that counts as the first model.
    return column >= 0 ? column : 0;
}

void IpPickerPane::SetModelColumn(int column)
{
    if (QAbstractButton* cell = m_printerModel->button(column))
        cell->setChecked(true);
}

void IpPickerPane::SetAddressField(bool usable)
{
    ui->IPAddressText->setReadOnly(!usable);
    ui->IPAddressText->setEnabled(usable);
}

// The manual entry, known by its leading "Enter", opens address and model for input. A found
// printer locks both, since its entry supplies the values.
void IpPickerPane::didSelectIP()
{
    hDebugPrint("didSelectIP Event Called\n");
    bool any = false;
    const QString entry = SelectedEntry(&any);
    if (!any)
        return;
    if (entry.isEmpty()) {
        SetAddressField(false);
        return;
    }
    if (entry.startsWith(QStringLiteral("Enter"))) {
        ui->IPAddressText->clear();
        SetAddressField(true);
        ui->radiobtnPrinterModel->setEnabled(true);
        SetModelColumn(0);
        return;
    }
    SetAddressField(false);
    ui->radiobtnPrinterModel->setEnabled(false);
    g_ChangeTextBoxText = true;
    ChangePrinterModelRadioButton(entry);
}

void IpPickerPane::ChangePrinterModelRadioButton(const QString& entry)
{
    if (g_ChangeTextBoxText)
        ui->IPAddressText->setText(AddressOf(entry));
    for (int column = 0; column < kModelCount; ++column) {
        if (containsString(entry, QString::fromLatin1(kModelNames[column]))) {
            SetModelColumn(column);
            g_SelectedCell = column;
            return;
        }
    }
}

// Returning false keeps the user on the page. Going back needs no checks; going forward with a
// network printer needs an address, a valid form, a model that agrees with discovery and no
// existing queue, in that order.
bool IpPickerPane::shouldExitPane(int direction)
{
    hDebugPrint("shouldExitPane\n");
    // Leaving while discovery runs stops it rather than wait for it; the list
    // keeps what it found so far.
    StopDiscovery();
    if (direction != InstallerDirectionForward)
        return true;
    hDebugPrint("shouldExitPane  :: InstallerDirectionForward\n");
    const int row = m_printerType->checkedId();
    const QString model = ModelName(SelectedColumn());
    if (row != 1) {
        CheckExistingVersion();
        hDebugPrint("shouldExitPane  :: Return\n");
        return true;
    }

    bool any = false;
    const QString entry = SelectedEntry(&any);
    const QString text = ui->IPAddressText->text();
    const bool discovered = any && !entry.isEmpty() && !entry.startsWith(QStringLiteral("Enter"));
    if (!discovered && text.isEmpty()) {
        Alert(QString::fromLatin1(kAlertTitle),
              QStringLiteral("Please choose Printer IP or Enter the IP Address to configure"));
        return false;
    }
    // The field holds the address in both cases, as didSelectIP copied it there for a found
    // printer.
    if (!m_addressValidator.validate(&text)) {
        IpSystem::Beep();
        Alert(QString::fromLatin1(kAlertTitle), QStringLiteral("Invalid IP"));
        ui->IPAddressText->clear();
        return false;
    }
    if (!ValidateSelectedIPAndModel())
        return false;

    hDebugPrint("Validating\n");
    QString address;
    QString line;
    if (discovered) {
        address = AddressOf(entry);
        line = model + QLatin1Char(' ') + address;
        hDebugPrint("###IP2Configure %s\n", line.toLocal8Bit().constData());
    } else {
        address = text;
        line = model + QLatin1Char(' ') + text;
    }
    g_ModelName = QStringLiteral("Halvo-%1-Ethernet-Printer-IP=%2").arg(model, address).toStdString();
    GetInstalledPrinterList();
    if (g_PrinterAlreadyInstalled) {
        Alert(QString::fromLatin1(kAlertTitle),
              QStringLiteral("A Printer with this IP Address is already Installed, Please choose another Ethernet "
                             "Printer"));
        return false;
    }
    // Reached only after every check has passed, so a refused choice does not get into RK.txt.
    writeToTextFile(line);
    CheckExistingVersion();
    hDebugPrint("shouldExitPane  :: Return\n");
    return true;
}

bool IpPickerPane::ValidateSelectedIPAndModel()
{
    const int column = SelectedColumn();
    const QString address = ui->IPAddressText->text();
    bool any = false;
    const QString entry = SelectedEntry(&any);
    QString model;
    if (any && entry.startsWith(QStringLiteral("Enter"))) {
        // Called for its side effect: a hit stores the found model in g_selectedPrinterModel.
        // After a miss the earlier value stays, but the lookup below misses too and the check
        // passes.
        IsIPAvalaibleInList(address);
        model = g_selectedPrinterModel;
    } else if (any) {
        model = entry.split(QLatin1Char(' ')).value(1);
    }
    g_selectedPrinterModel = model;
    if (model.isEmpty())
        return true;
    if (IsIPAvalaibleInList(address) && PrinterModelToColumnNo(model) != column) {
        Alert(QString::fromLatin1(kAlertTitle), QStringLiteral("Selected Printer model is ") + model);
        g_ChangeTextBoxText = false;
        g_deSelectCell = true;
        return false;
    }
    return true;
}

bool IpPickerPane::IsIPAvalaibleInList(const QString& address)
{
    for (const QString& piece : ListPieces()) {
        if (piece.contains(QLatin1Char('@')) && AddressOf(piece) == address) {
            g_selectedPrinterModel = piece.split(QLatin1Char(' ')).value(1);
            return true;
        }
    }
    return false;
}

// The last matching name wins, and no match gives 0, the same result as RK410.
int IpPickerPane::PrinterModelToColumnNo(const QString& model)
{
    int column = 0;
    for (int i = 0; i < kModelCount; ++i) {
        if (containsString(model, QString::fromLatin1(kModelNames[i])))
            column = i;
    }
    return column;
}

// Informs without holding the user back. A folder whose Version file is missing or unreadable
// yields an empty version and so counts as a previous one.
void IpPickerPane::CheckExistingVersion()
{
    const QString folder = IpSystem::VersionFolder();
    const bool exists = QFileInfo::exists(folder);
    const QString version = GetFileData(folder + QStringLiteral("/Version")).trimmed();
    if (exists && version != QStringLiteral("00.00.03")) {
        Alert(QStringLiteral("Previous version found!"),
              QStringLiteral("Previous version of Halvo RK Printer Mac Driver has been found in this machine.\n"
                             "This installation will uninstall the previous version and install the new version."));
    }
}

QString IpPickerPane::GetFileData(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QStringLiteral("");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void IpPickerPane::RemoveFile()
{
    hDebugPrint("Inside RemoveFile\n");
    const QString path = RkTextPath();
    // A file that does not exist is the normal case here, so ENOENT is not logged.
    if (!path.isEmpty() && remove(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        syslog(LOG_WARNING, "IpPicker: cannot remove RK.txt: %s", strerror(errno));
    hDebugPrint("Return from RemoveFile\n");
}

void IpPickerPane::writeToTextFile(const QString& line)
{
    hDebugPrint("Writing to Text File\n");
    const QString path = RkTextPath();
    if (path.isEmpty()) {
        hDebugPrint("writeToTextFile failed\n");
        return;
    }
    hDebugPrint("writeToTextFile %s\n", line.toLocal8Bit().constData());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(line.toLatin1());
    hDebugPrint("writeToTextFile END\n");
}

void IpPickerPane::Alert(const QString& message, const QString& informative)
{
    QMessageBox box(widget());
    box.setText(message);
    box.setInformativeText(informative);
    box.addButton(QStringLiteral("Ok"), QMessageBox::AcceptRole);
    // exec blocks until the box is closed, so the callers' next steps wait for the user.
    box.exec();
}

InstallerPane* IpPickerCreatePane(InstallerHost* host)
{
    return new IpPickerPane(host);
}
