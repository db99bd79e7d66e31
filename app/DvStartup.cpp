/*
 * Runs the settings program from the application object to the end of its event loop, and holds a
 * log writer and signal handling that work apart from that path. The signal handler acts through
 * the program-wide sharedMemory.
 */
#include "DvStartup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <QApplication>

#include "CleaningThread.h"
#include "DesktopTextSize.h"
#include "DvPaths.h"
#include "DvSelectPrinter.h"

QSharedMemory sharedMemory;

int DvPrinterPropertiesMain(int argc, char** argv)
{
    FollowDesktopTextSize();
    QApplication app(argc, argv);
    TakeFormsFontSize();
    {
        // The inner block destroys the window before the wait below, while the application object
        // still exists.
        DvSelectPrinter window(nullptr);
        window.MakeApplicationCenterToTheScreen();
        window.show();
        app.exec();
    }
    // A cleaning dialog closed just before holds its last read until its deadline.
    CleaningThread::WaitForReleased();
    return 0;
}

void myMessageOutput(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        abort();
    const std::string path = DvPaths::Join(DvPaths::TmpDir(), "DvPrinterProperties.log");
    // The mode counts only when the file is created; an existing log keeps its own.
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const QByteArray line = message.toLocal8Bit() + '\n';
    const char* at = line.constData();
    int left = line.size();
    while (left > 0) {
        // write may take only part of the line, so the loop goes on from there.
        const ssize_t n = write(fd, at, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
        left -= n;
    }
    close(fd);
}

void signalhandler(int)
{
    if (sharedMemory.isAttached()) {
        sharedMemory.detach();
        // _exit skips static destructors and exit handlers, which must not run inside a signal
        // handler.
        _exit(0);
    }
}

void CatchUnixSignals()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        signal(sig, signalhandler);
}
