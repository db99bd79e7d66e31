#ifndef DV_HOMEFOLDER_H
#define DV_HOMEFOLDER_H

#include <QString>

#include <functional>

class QWidget;

// Where the program's file choosers start: "/home/<LOGNAME>/" when LOGNAME is
// set, holds no '/' and names an existing folder there; else the user's home.
QString DvStartFolder();

// The program's file chooser: (parent, caption, start folder, filter) to the
// chosen path, empty when nothing was chosen. Tests hand in their own; an
// empty function restores QFileDialog::getOpenFileName.
using DvFileChooser =
    std::function<QString(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)>;
void SetFileChooser(DvFileChooser chooser);
QString DvChooseFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

#endif
