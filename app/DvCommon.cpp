/*
 * Each public message-box call ends in ShowBox, which picks Qt's static box by icon kind and the
 * buttons by one flag, so the overloads differ only in parent, title and flag. The boxes are
 * modal: a call returns once the user has closed the box. The PPD reader opens a file just long
 * enough to map its PCFileName to a model number.
 */
#include "DvCommon.h"

#include <QMainWindow>

#include <cups/ppd.h>

#include <cstring>

#include "DvPPDConfig.h"
#include "SKDSetConfig.h"

// The PPD API is deprecated in current CUPS but is the reader the program uses.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

const char* const kDvAppTitle = "Halvo RK Card Printer Properties";
const char* const kDvNoAnswerText = "The printer did not answer.";

namespace {

// Takes the text before the title, while Qt's functions take the title first. NoButton as the
// default button lets Qt choose one.
QMessageBox::StandardButton ShowBox(QWidget* parent, const QString& text, const QString& title,
                                    QMessageBox::Icon kind, bool okCancel)
{
    const QMessageBox::StandardButtons okOnly = QMessageBox::Ok;
    const QMessageBox::StandardButtons both = QMessageBox::Ok | QMessageBox::Cancel;
    switch (kind) {
    case QMessageBox::Warning:
        return QMessageBox::warning(parent, title, text, okCancel ? both : okOnly, QMessageBox::NoButton);
    case QMessageBox::Critical:
        return QMessageBox::critical(parent, title, text, okCancel ? both : okOnly, QMessageBox::NoButton);
    case QMessageBox::Question:
        // Without okCancel the answer is Yes or No, so a caller that compares it with Ok never
        // sees a match.
        return QMessageBox::question(parent, title, text,
                                     okCancel ? both : QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::NoButton);
    default:
        return QMessageBox::information(parent, title, text, okCancel ? both : okOnly, QMessageBox::NoButton);
    }
}

} // namespace

QMessageBox::StandardButton ShowMessageBox(QString text, QString title, QMessageBox::Icon kind)
{
    return ShowBox(nullptr, text, title, kind, false);
}

QMessageBox::StandardButton ShowMessageBox(QString text, QMessageBox::Icon kind)
{
    return ShowMessageBox(text, QString::fromUtf8(kDvAppTitle), kind);
}

QMessageBox::StandardButton ShowMessageBox(QMainWindow* window, QString text, QMessageBox::Icon kind)
{
    return ShowBox(window, text, QString::fromUtf8(kDvAppTitle), kind, false);
}

QMessageBox::StandardButton ShowMessageBoxWithOKCancel(QString text, QString title, QMessageBox::Icon kind)
{
    return ShowBox(nullptr, text, title, kind, true);
}

int GetModelNameFromPPD(QString path)
{
    const QByteArray file = path.toUtf8();
    ppd_file_t* ppd = ppdOpenFile(file.constData());
    if (ppd == nullptr)
        return -1;
    // The model is worked out before ppdClose, which frees the string pcfilename points to.
    const int model = DvDriverModelFromPCFileName(ppd->pcfilename);
    ppdClose(ppd);
    return model;
}

QString DvNotReportedText(long sections)
{
    return QStringLiteral("Not sent to the printer: %1 (the printer did not report them).")
        .arg(QString::fromStdString(Serak::SKConfigSectionNames(sections)));
}
