#ifndef DVPROPERTIESOPENER_H
#define DVPROPERTIESOPENER_H

#include <QString>

#include <functional>

class QWidget;

// Builds the properties window of a queue, not yet shown; the window deletes
// itself when closed and ends the event loop with 0. The selection window
// shows what this hands back.
typedef std::function<QWidget*(const QString& queue)> PropertiesOpener;

QWidget* OpenPropertiesWindow(const QString& queue);
// Replaces the opener for the whole program; an empty one restores the default.
void SetPropertiesOpener(PropertiesOpener opener);

#endif
