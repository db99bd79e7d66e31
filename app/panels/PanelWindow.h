// What every panel dialog does alike: it is opened by the properties window
// without parent and learns its card side only from the title that window gives
// it ("Front ..." / "Back ...").
#ifndef DV_PANELWINDOW_H
#define DV_PANELWINDOW_H

#include <QDialog>
#include <QString>

// Keeps the title bar to what the window manager needs and the dialog at the
// size the form was designed for.
inline void FixPanelDialogWindow(QDialog& dialog)
{
    dialog.setWindowFlags(dialog.windowFlags() | Qt::CustomizeWindowHint);
    dialog.setFixedSize(dialog.width(), dialog.height());
}

// The back side is edited when the title says "Back", exact case, anywhere.
inline bool PanelTitleNamesBack(const QString& title)
{
    return title.contains(QStringLiteral("Back"), Qt::CaseSensitive);
}

#endif
