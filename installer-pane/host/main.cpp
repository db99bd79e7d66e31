// ipicker-host [PLUGIN]: shows the network-printer pane between an intro and
// a last step. PLUGIN defaults to libIpPicker.so beside the program.
#include "IpPickerHost.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString plugin = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libIpPicker.so"));
    if (argc > 1)
        plugin = QString::fromLocal8Bit(argv[1]);
    else if (!QFileInfo::exists(plugin))
        plugin = QStringLiteral("IpPicker");
    IpPickerHost host(plugin);
    if (host.Failed()) {
        fprintf(stderr, "ipicker-host: %s\n", host.Error().toLocal8Bit().constData());
        return 1;
    }
    QObject::connect(&host, &IpPickerHost::finished, &app, &QApplication::exit);
    host.show();
    return app.exec();
}
