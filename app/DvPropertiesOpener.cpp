#include "DvPropertiesOpener.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMainWindow>

namespace {

// Stands in for the properties window: titled like it, and closing it ends
// the program as closing the real one does.
class PropertiesPlaceholder : public QMainWindow {
public:
    explicit PropertiesPlaceholder(const QString& queue)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(queue + " Printer Properties");
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        QCoreApplication::exit(0);
        QMainWindow::closeEvent(event);
    }
};

QWidget* DefaultOpener(const QString& queue)
{
    return new PropertiesPlaceholder(queue);
}

PropertiesOpener& Opener()
{
    static PropertiesOpener opener = DefaultOpener;
    return opener;
}

} // namespace

QWidget* OpenPropertiesWindow(const QString& queue)
{
    return Opener()(queue);
}

void SetPropertiesOpener(PropertiesOpener opener)
{
    Opener() = opener ? std::move(opener) : PropertiesOpener(DefaultOpener);
}
