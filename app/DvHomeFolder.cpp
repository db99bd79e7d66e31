/*
 * Chooses the folder a file dialog starts in, and asks for a file through Qt's dialog unless
 * SetFileChooser has installed a replacement.
 */
#include "DvHomeFolder.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <cstdlib>

QString DvStartFolder()
{
    const char* logname = std::getenv("LOGNAME");
    if (logname != nullptr && logname[0] != '\0') {
        const QString name = QString::fromLocal8Bit(logname);
        // A name with a slash, "." or ".." would lead somewhere else.
        if (!name.contains(QLatin1Char('/')) && name != QLatin1String(".") && name != QLatin1String("..")) {
            // LOGNAME "user1" gives "/home/user1/"; if that is not a directory, the home path Qt
            // reports is used.
            const QString folder = QStringLiteral("/home/%1/").arg(name);
            if (QFileInfo(folder).isDir())
                return folder;
        }
    }
    return QDir::homePath();
}

namespace {

DvFileChooser& Chooser()
{
    static DvFileChooser chooser;
    return chooser;
}

} // namespace

void SetFileChooser(DvFileChooser chooser)
{
    Chooser() = std::move(chooser);
}

QString DvChooseFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    // A chooser that tests false, as after installing an empty one, brings back Qt's dialog, which
    // returns a null string on cancel.
    if (Chooser())
        return Chooser()(parent, caption, folder, filter);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}
