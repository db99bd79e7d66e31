// The plug-in's log: "DvInstall.log" in the user's Documents folder, started
// afresh by each process, one record per call, opened and closed each time.
#include "IpPicker.h"
#include "IpSystem.h"

#include <syslog.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

std::string GetDocumentPath()
{
    const QString folder = IpSystem::DocumentsFolder();
    if (folder.isEmpty())
        return std::string();
    const std::string path = (folder + QStringLiteral("/DvInstall.log")).toStdString();
    if (remove(path.c_str()) != 0 && errno != ENOENT)
        syslog(LOG_WARNING, "DvInstall.log: cannot remove %s: %s", path.c_str(), strerror(errno));
    return path;
}

void hDebugPrint(const char* format, ...)
{
    // Set once per process; the earlier run's file goes.
    static const std::string InstallerlogFilePath = [] {
        std::string path = GetDocumentPath();
        if (!path.empty())
            remove(path.c_str());
        return path;
    }();
    if (InstallerlogFilePath.empty())
        return;
    FILE* file = fopen(InstallerlogFilePath.c_str(), "ab+");
    if (file == nullptr)
        return;
    fputs(__DATE__, file);
    fputs("\t", file);
    va_list args;
    va_start(args, format);
    vfprintf(file, format, args);
    va_end(args);
    fclose(file);
}
