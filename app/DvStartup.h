#ifndef DVSTARTUP_H
#define DVSTARTUP_H

#include <QSharedMemory>
#include <QString>
#include <QtGlobal>

// Start-up pieces of the settings program that it does not use today: the
// program keeps Qt's own message output (standard error) and the default
// signal dispositions, and any number of copies may run.

// The program: the application from the command line, the selection window,
// the event loop; 0 whatever the loop returned. main only calls this.
int DvPrinterPropertiesMain(int argc, char** argv);

// Program-wide; never given a key, so it guards nothing.
extern QSharedMemory sharedMemory;

// A Qt message handler: aborts on a fatal message, appends any other as one
// line to "DvPrinterProperties.log" in DvPaths::TmpDir() (mode 0600; a link
// there is not followed).
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Detaches sharedMemory and ends the program with status 0 when it is
// attached; otherwise returns.
void signalhandler(int signal);

// Installs signalhandler for SIGINT, SIGTERM, SIGHUP and SIGQUIT. SIGKILL
// cannot be caught, and a handler that returns from SIGSEGV faults again.
void CatchUnixSignals();

#endif
