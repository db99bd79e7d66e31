#ifndef DVCOMMON_H
#define DVCOMMON_H

// What every window and dialog of the settings program shares: the modal
// message boxes, the current-printer context (kept with the printer link, which
// sets its network flag) and the small text helpers.

#include <QMessageBox>
#include <QString>

#include <string>

#include "DeviceCommunication.h" // GetSerialNumberFromURI, GetIPAddressFromURI
#include "PrinterContext.h"

class QMainWindow;

// Title of the program's notices.
extern const char* const kDvAppTitle; // "Halvo RK Card Printer Properties"
// Shown where a printer value belongs when the read that carries it failed.
extern const char* const kDvNoAnswerText; // "The printer did not answer."

// Names the configuration sections a write did not send because the printer
// did not report them (SKCProtocol::UnsentSections): "Not sent to the
// printer: the cleaning settings (the printer did not report them)."
QString DvNotReportedText(long sections);

// One modal box without a parent, titled as given: Warning and Critical with
// Ok, Question with Yes and No, any other kind an information box with Ok.
// Returns the button that closed it.
QMessageBox::StandardButton ShowMessageBox(QString text, QString title, QMessageBox::Icon kind);
// The same with the program's title.
QMessageBox::StandardButton ShowMessageBox(QString text, QMessageBox::Icon kind);
// The same with the program's title, as a child of window.
QMessageBox::StandardButton ShowMessageBox(QMainWindow* window, QString text, QMessageBox::Icon kind);
// Boxes chosen by kind as above, always with Ok and Cancel.
QMessageBox::StandardButton ShowMessageBoxWithOKCancel(QString text, QString title, QMessageBox::Icon kind);

// 1 to 4 for a PPD whose PCFileName is "RK410.PPD", "RK460.PPD", "RK710.PPD" or
// "RK760.PPD" (exactly, case included); -1 for any other name or a file that
// cannot be read.
int GetModelNameFromPPD(QString path);

#endif
