#include <QApplication>

#include "DvSelectPrinter.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    {
        DvSelectPrinter window(nullptr);
        window.show();
        app.exec();
    }
    return 0;
}
