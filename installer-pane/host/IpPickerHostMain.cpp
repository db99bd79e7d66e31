// ipicker-host [PLUGIN]: shows the network-printer pane between an intro and
// a last step. PLUGIN defaults to libIpPicker.so beside the program (the
// build tree), else in the installed library folder relative to it.
#include "IpPickerHostMain.h"

#include "DesktopTextSize.h"
#include "IpPickerHost.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

QString DefaultPlugin()
{
    const QDir here(QCoreApplication::applicationDirPath());
    const QString name = QStringLiteral("libIpPicker.so");
    for (const QString& dir : {QStringLiteral("."), QStringLiteral(IPICKER_PLUGIN_DIR)}) {
        const QString path = QDir::cleanPath(here.filePath(dir + QLatin1Char('/') + name));
        if (QFileInfo::exists(path))
            return path;
    }
    // The loader's own search.
    return QStringLiteral("IpPicker");
}

} // namespace

int IpPickerHostMain(int argc, char** argv)
{
    FollowDesktopTextSize();
    QApplication app(argc, argv);
    TakeFormsFontSize();
    const QString plugin = argc > 1 ? QString::fromLocal8Bit(argv[1]) : DefaultPlugin();
    IpPickerHost host(plugin);
    if (host.Failed()) {
        fprintf(stderr, "ipicker-host: %s\n", host.Error().toLocal8Bit().constData());
        return 1;
    }
    QObject::connect(&host, &IpPickerHost::finished, &app, &QApplication::exit);
    PlaceWindow(host);
    host.show();
    return app.exec();
}
