#include "DvSelectPrinter.h"

#include <QApplication>
#include <QEventLoopLocker>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSet>
#include <QTreeWidgetItem>
#include <QtDebug>

#include <cups/cups.h>

#include <vector>

#include "DvCommon.h"
#include "DvCups.h"
#include "DvPropertiesOpener.h"
#include "DvStartup.h"
#include "WindowPlacement.h"
#include "ui_DvSelectPrinter.h"

namespace {
const char* const kDriverVersion = "1.0.0.0";

const char* const kBusyText = "Printer is busy at the moment. Please try again later.";

// Why the queue cannot be opened: busy while a job prints or waits to print;
// a held or stopped job never goes away by waiting, so it is named with what
// to do about it.
QString BlockedQueueText(const QString& queue, const std::vector<DvCups::Job>& jobs)
{
    const DvCups::Job* waiting = nullptr;
    for (const DvCups::Job& job : jobs) {
        if (job.state == IPP_JSTATE_PENDING || job.state == IPP_JSTATE_PROCESSING)
            return QString::fromUtf8(kBusyText);
        if (waiting == nullptr && (job.state == IPP_JSTATE_HELD || job.state == IPP_JSTATE_STOPPED))
            waiting = &job;
    }
    if (waiting == nullptr)
        return QString::fromUtf8(kBusyText);
    const QString name = QStringLiteral("%1-%2").arg(queue).arg(waiting->id);
    if (waiting->state == IPP_JSTATE_HELD)
        return QStringLiteral("Job %1 is held on this printer. Release it to print "
                              "(lp -i %1 -H resume) or cancel it (cancel %1), then choose the printer again.")
            .arg(name);
    return QStringLiteral("Job %1 has stopped on this printer. Cancel it (cancel %1), or release it to print "
                          "all its cards again (lp -i %1 -H restart), then choose the printer again.")
        .arg(name);
}
} // namespace

DvSelectPrinter::DvSelectPrinter(QWidget* parent, DvCups* cups)
    : QMainWindow(parent), ui(new Ui::DvSelectPrinter), m_cups(cups != nullptr ? *cups : DvCups::System())
{
    ui->setupUi(this);
    setMinimumSize(534, 310);
    setMaximumSize(534, 310);
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint);
    setWindowTitle(QString::fromUtf8(kDvAppTitle));
    ui->lblVersion->setText(QString("Version:KWVTR") + kDriverVersion);
    setWindowIcon(QIcon(":/Images/images/Halvo_Logo_Stacked_K.png"));

    ui->SelectPrintertreeWidget->header()->setStretchLastSection(false);
    ui->SelectPrintertreeWidget->header()->setSectionResizeMode(0, QHeaderView::Stretch);

    connect(ui->CancelBtn, SIGNAL(clicked()), this, SLOT(close()));
    connect(ui->SelectBtn, SIGNAL(clicked()), this, SLOT(ShowPrinterProperties()));
    connect(ui->SelectPrintertreeWidget, SIGNAL(itemClicked(QTreeWidgetItem*, int)), this,
            SLOT(ItemClicked(QTreeWidgetItem*, int)));
    connect(ui->SelectPrintertreeWidget, SIGNAL(itemDoubleClicked(QTreeWidgetItem*, int)), this,
            SLOT(ItemDoubleClicked(QTreeWidgetItem*, int)));
    connect(ui->RefreshBtn, SIGNAL(clicked()), this, SLOT(RefreshPrinterList()));

    const QueueList list = ListAvailablePrinter();
    ui->SelectPrintertreeWidget->setFocus(Qt::OtherFocusReason);
    ShowAvailablePrinters(list);
}

DvSelectPrinter::~DvSelectPrinter()
{
    delete ui;
}

void DvSelectPrinter::MakeApplicationCenterToTheScreen()
{
    PlaceWindow(*this);
}

DvSelectPrinter::QueueList DvSelectPrinter::ListAvailablePrinter()
{
    QueueList list;
    QSet<QString> listed;
    for (const DvCups::Destination& dest : m_cups.Destinations()) {
        // The name goes into a path root writes and into the copy request.
        if (!IsUsableQueueName(dest.name)) {
            qDebug("Queue name %s left out", QByteArray::fromStdString(dest.name).toPercentEncoding().constData());
            continue;
        }
        const QueuePPD ppd = m_cups.FetchPPD(dest.name);
        if (ppd.Path().empty())
            continue;
        // A queue's instances come under its one name; the first one counts.
        const QString name = QString::fromStdString(dest.name);
        if (!listed.contains(name) && GetModelNameFromPPD(QString::fromStdString(ppd.Path())) > 0) {
            listed.insert(name);
            list.append(qMakePair(name, QString::fromStdString(dest.deviceUri)));
        }
    }
    return list;
}

void DvSelectPrinter::ShowAvailablePrinters(const QueueList& list)
{
    if (list.isEmpty()) {
        qDebug("No more printers installed in the system\n");
        return;
    }
    QTreeWidget* tree = ui->SelectPrintertreeWidget;
    tree->clear();
    int index = 0;
    for (const QPair<QString, QString>& queue : list) {
        QTreeWidgetItem* item = new QTreeWidgetItem(0);
        item->setText(0, queue.first);
        // A name too long for the column shows both its ends; whole here.
        item->setToolTip(0, queue.first);
        tree->insertTopLevelItem(index++, item);
        m_item = item;
        tree->setVisible(true);
    }
    tree->setCurrentIndex(tree->model()->index(0, 0));
    tree->topLevelItem(0)->setSelected(true);
    // The row at the top of the view; before the window is first laid out
    // the view has no geometry yet and that is the first row as well.
    QTreeWidgetItem* top = tree->itemAt(0, 0);
    ItemClicked(top != nullptr ? top : tree->topLevelItem(0), 0);
}

void DvSelectPrinter::ItemClicked(QTreeWidgetItem* item, int column)
{
    ui->SelectBtn->setEnabled(true);
    if (item != nullptr)
        m_PrinterName = item->text(column);
}

void DvSelectPrinter::ItemDoubleClicked(QTreeWidgetItem* item, int column)
{
    ItemClicked(item, column);
    ShowPrinterProperties();
}

void DvSelectPrinter::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    const QList<QTreeWidgetItem*> selected = ui->SelectPrintertreeWidget->selectedItems();
    qDebug() << "Item Size" << selected.size();
    if (!selected.isEmpty()) {
        ItemClicked(selected.first(), 0);
        ShowPrinterProperties();
    }
}

void DvSelectPrinter::RefreshPrinterList()
{
    ui->SelectBtn->setEnabled(false);
    ShowAvailablePrinters(ListAvailablePrinter());
}

bool DvSelectPrinter::CheckIfPrinterIsBusy()
{
    if (m_PrinterName.isEmpty())
        return false;
    const int active = m_cups.ActiveJobCount(m_PrinterName.toUtf8().toStdString());
    qDebug("Job Completed\n");
    return active > 0;
}

void DvSelectPrinter::ShowPrinterProperties()
{
    if (m_PrinterName.isEmpty())
        return;
    if (CheckIfPrinterIsBusy()) {
        std::vector<DvCups::Job> jobs;
        m_cups.Jobs(m_PrinterName.toUtf8().toStdString(), jobs);
        ShowMessageBox(BlockedQueueText(m_PrinterName, jobs), QString::fromUtf8(kDvAppTitle),
                       QMessageBox::Information);
        return;
    }
    // Between this window's close and the next one's show no window is
    // visible; Qt would end the loop if events were processed in between.
    QEventLoopLocker keepRunning;
    close();
    QWidget* properties = OpenPropertiesWindow(m_PrinterName);
    if (properties != nullptr) {
        PlaceWindow(*properties);
        properties->show();
    }
}

void DvSelectPrinter::DestroySharedMemory()
{
    sharedMemory.detach();
}
