#ifndef DVSELECTPRINTER_H
#define DVSELECTPRINTER_H

#include <QMainWindow>
#include <QPair>
#include <QString>
#include <QVector>

class DvCups;
class QKeyEvent;
class QTreeWidgetItem;

namespace Ui {
class DvSelectPrinter;
}

// The first window: the CUPS queues of the driver's printers. Choosing one
// closes this window and opens the queue's properties window in its place,
// unless the queue still has active jobs.
class DvSelectPrinter : public QMainWindow {
    Q_OBJECT

public:
    // cups: where the queues come from; null means the system's CUPS.
    explicit DvSelectPrinter(QWidget* parent = nullptr, DvCups* cups = nullptr);
    ~DvSelectPrinter() override;

    // Queue name and device URI of every queue whose PPD names a supported
    // model, once each, in the scheduler's order (by queue name).
    using QueueList = QVector<QPair<QString, QString>>;
    QueueList ListAvailablePrinter();
    void ShowAvailablePrinters(const QueueList& list);
    // True when the chosen queue has at least one active job.
    bool CheckIfPrinterIsBusy();
    // Centres the window on the screen it will show on; called just before
    // it is shown.
    void MakeApplicationCenterToTheScreen();

    // The queue chosen last; empty until a row is chosen.
    const QString& ChosenPrinterName() const { return m_PrinterName; }

public slots:
    void ShowPrinterProperties();
    void ItemClicked(QTreeWidgetItem* item, int column);
    void ItemDoubleClicked(QTreeWidgetItem* item, int column);
    void RefreshPrinterList();
    void keyPressEvent(QKeyEvent* event) override;
    void DestroySharedMemory();

private:
    Ui::DvSelectPrinter* ui;
    DvCups& m_cups;
    QString m_PrinterName;
    QTreeWidgetItem* m_item = nullptr; // the row created last; the tree owns it
};

#endif
