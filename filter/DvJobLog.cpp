/*
 * Puts the record of a print job into one line of text, in two ways that do not call each other.
 * FormatJobLogString joins the switched-on items of a filled record and touches no file.
 * CreateJobLogFile reads its switches and fixed texts from the PPD, then goes through folder, file
 * name, open, line and write in that order; a refused name, an overlong path or a failed open ends
 * it before a line is built. Both take their date and time from GetDate and GetTime, which share
 * one replaceable clock.
 */
#include "DvJobLog.h"

#include "DvPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "DvPPDConfig.h"
#include "DvUtil.h"

const char* const months[12] = { "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC" };

namespace {

const size_t kFieldMax = 255;  // characters of one field text
const size_t kLineMax = 2047;  // characters of the file path and of the line
// Applied with chmod after mkdir, because mkdir alone would take the umask bits away.
const mode_t kDirMode = 0775;
// Applies when open creates the file, less the umask bits; an existing log keeps its mode.
const mode_t kFileMode = 0640;

// Null means the system clock. It is a plain global without a lock, so set it before other threads
// ask for the time.
JobLogClock g_clock = nullptr;

struct tm LocalNow()
{
    std::time_t now = g_clock != nullptr ? g_clock() : std::time(nullptr);
    struct tm local;
    // A time that cannot be converted gives an all-zero record, which GetDate prints as
    // "0-JAN-1900".
    if (localtime_r(&now, &local) == nullptr)
        std::memset(&local, 0, sizeof local);
    return local;
}

bool On(int value) { return value != 0; }

// Cuts by bytes, so a multi-byte character lying across the limit is split.
std::string Field(const std::string& text) { return text.substr(0, kFieldMax); }

// A name part taken from the PPD must stay one plain name inside the log
// folder: no folder separators and no hidden or dot names.
bool SafeNamePart(const std::string& part)
{
    return part.find('/') == std::string::npos && (part.empty() || part[0] != '.');
}

// One write may take part of the text, so the loop goes on from the bytes already taken: if 100 of
// 300 are accepted, the next call offers the 200 from offset 100. On failure the part already
// written stays in the file.
bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // An interrupted call wrote nothing, so the same bytes are offered again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // Counted as failure, since a write that makes no progress could keep the loop running
        // forever.
        if (n == 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void SetJobLogClock(JobLogClock clock) { g_clock = clock; }

const std::string& JobLogDir() { return DvPaths::JobLogDir(); }

void SetJobLogDir(std::string dir) { DvPaths::SetJobLogDir(std::move(dir)); }

void InitJobLog(__JOB_LOG__* log)
{
    if (log == nullptr)
        return;
    log->EnableLog = 0;
    log->EachDayLogFile = 0;
    log->Time = 0;
    log->Date = 0;
    log->ShowStaticText = 0;
    log->ShowExtraText = 0;
    log->MTrack1 = 0;
    log->MTrack2 = 0;
    log->MTrack3 = 0;
    log->UserName = 0;
    log->SerialNumber = 0;
    log->IPAddress = 0;
    log->StaticText.clear();
    log->Separator.clear();
    log->ExtraText1.clear();
    log->IPAddressText.clear();
    log->Track1Text.clear();
    log->Track2Text.clear();
    log->Track3Text.clear();
    log->UserNameText.clear();
    log->SerialNumberText.clear();
    log->FileName = "DvDriver";
}

std::string GetDate()
{
    struct tm now = LocalNow();
    // A month outside 0 to 11 falls back to January, which keeps the index inside the table.
    int month = now.tm_mon >= 0 && now.tm_mon < 12 ? now.tm_mon : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%d-%s-%d", now.tm_mday, months[month], now.tm_year + 1900);
    return text;
}

std::string GetTime()
{
    struct tm now = LocalNow();
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    return text;
}

void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement)
{
    if (pattern.empty())
        return;
    std::string result;
    result.reserve(text.size());
    // The search runs on the old text and output goes to a second one, so a replacement that
    // contains the pattern is not replaced again. With "aa" to "b", "aaa" gives "b" for the first
    // two characters, resumes at 2 and ends as "ba".
    size_t from = 0;
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + pattern.size();
    }
    result.append(text, from, std::string::npos);
    text.swap(result);
}

std::string FormatJobLogString(__JOB_LOG__* log)
{
    if (log == nullptr || !On(log->EnableLog))
        return std::string();
    const std::string& separator = log->Separator;

    struct Item {
        int on;
        std::string text;
    };
    // The order here is the order in the line, and both extra texts hang on one switch. With date
    // and user name on and "|" as separator the line is "7-MAR-2024|bob|": the last item has its
    // separator too, and items switched off leave no gap.
    const Item items[] = {
        { log->Date, log->Date ? GetDate() : std::string() },
        { log->Time, log->Time ? GetTime() : std::string() },
        { log->SerialNumber, log->SerialNumberText },
        { log->ShowStaticText, log->StaticText },
        { log->IPAddress, log->IPAddressText },
        { log->MTrack1, log->Track1Text },
        { log->MTrack2, log->Track2Text },
        { log->MTrack3, log->Track3Text },
        { log->ShowExtraText, log->ExtraText1 },
        { log->UserName, log->UserNameText },
        { log->ShowExtraText, log->ExtraText2 },
    };

    std::string line;
    for (const Item& item : items) {
        if (On(item.on)) {
            line += item.text;
            line += separator;
        }
    }
    // Runs over the joined line, so line feeds in the separator are replaced as well.
    replaceAll(line, "\n", " ");
    return line;
}

void CreateJobLogFile(std::string userName, std::string /*unused*/, std::string jobId,
                      std::string track1, std::string track2, std::string track3,
                      std::string lastText)
{
    DvPPDConfig ppd;
    if (ppd.GetPPDAttributeInt("EnableLog") == 0) {
        hDebugPrint("CreateJobLogFile :: Job Log Disabled\n");
        return;
    }

    const std::string& dir = JobLogDir();
    struct stat st;
    // mkdir makes the last folder of the path alone, so its parent must exist. If it fails, the
    // code still goes on and the open below reports the error.
    if (stat(dir.c_str(), &st) != 0) {
        hDebugPrint("Making log directory\n");
        // The folder gets its mode after creation, so the process umask is
        // never changed under other threads.
        errno = 0;
        int made = mkdir(dir.c_str(), kDirMode);
        hDebugPrint("Status of the mkdir is %s\n", std::strerror(errno));
        if (made == 0)
            chmod(dir.c_str(), kDirMode);
        else
            hDebugPrint("Unable to create the log file directory\n");
    } else {
        hDebugPrint("log directory already exist\n");
    }

    std::string date = GetDate();
    int serialSwitch = ppd.GetPPDAttributeInt("SerialNumber");
    // Read whatever the SerialNumber switch says, because a daily file name contains it; the
    // switch decides about the field in the line.
    std::string printerSerial = Field(ppd.GetPPDAttributeStr("PrinterSerialNo"));
    std::string fileName = Field(ppd.GetPPDAttributeStr("FileName"));
    std::string serial = On(serialSwitch) ? printerSerial : std::string();

    std::string name;
    bool safe = SafeNamePart(fileName);
    if (On(ppd.GetPPDAttributeInt("EachDayLogFile"))) {
        // For example "DvDriver_7-MAR-2024_1234.log". The date needs no name check, being made of
        // numbers, dashes and a month from the table.
        name = fileName + "_" + date + "_" + printerSerial + ".log";
        safe = safe && SafeNamePart(printerSerial);
    } else {
        name = fileName + ".log";
    }
    if (!safe) {
        hDebugPrint("Refused job log file name %s\n", name.c_str());
        return;
    }
    std::string path = dir + "/" + name;
    if (path.size() > kLineMax) {
        hDebugPrint("Job log file path too long\n");
        return;
    }
    hDebugPrint("%s\n", path.c_str());

    // O_APPEND puts each write at the current end of the file, also when another process logs to
    // it. O_NOFOLLOW makes the open fail if the file name itself is a symbolic link, and O_CLOEXEC
    // keeps the descriptor out of programs started later.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kFileMode);
    if (fd < 0) {
        hDebugPrint("Failed to create job Log file %s\n", std::strerror(errno));
        return;
    }
    hDebugPrint("File Opened\n");

    std::string timeText = On(ppd.GetPPDAttributeInt("Time")) ? GetTime() : std::string();
    std::string dateText = On(ppd.GetPPDAttributeInt("Date")) ? GetDate() : std::string();
    std::string staticText = Field(ppd.GetPPDAttributeStr("StaticText"));
    std::string separator = Field(ppd.GetPPDAttributeStr("Separator"));
    if (separator.empty())
        separator = "|";
    hDebugPrint("File Opened\n");
    std::string ipAddress;
    if (DvUtil::IsNetworkPrinter() && On(ppd.GetPPDAttributeInt("IPAddress")))
        ipAddress = Field(ppd.GetPPDAttributeStr("PrinterIPAddress"));
    std::string user = On(ppd.GetPPDAttributeInt("UserName")) ? Field(userName) : std::string();
    std::string job = On(ppd.GetPPDAttributeInt("JobID")) ? Field(jobId) : std::string();
    std::string t1 = On(ppd.GetPPDAttributeInt("MTrack1")) ? Field(track1) : std::string();
    std::string t2 = On(ppd.GetPPDAttributeInt("MTrack2")) ? Field(track2) : std::string();
    std::string t3 = On(ppd.GetPPDAttributeInt("MTrack3")) ? Field(track3) : std::string();

    // A field switched off stays in the line as an empty column, so each value keeps its position:
    // time and date without a serial give "09:05:03 | 7-MAR-2024 |  | ". Ten separators come
    // before the last text.
    const std::string* fields[] = { &timeText, &dateText, &serial, &staticText, &ipAddress,
                                    &user, &job, &t1, &t2, &t3 };
    std::string line;
    for (const std::string* field : fields) {
        line += *field;
        line += ' ';
        line += separator;
        line += ' ';
    }
    line += Field(lastText);
    // A cut line still ends the entry, so the next job starts a line of its own.
    if (line.size() > kLineMax - 1)
        line.resize(kLineMax - 1);
    // After the cut at 2046 characters the line feed brings the entry to 2047 at most.
    line += '\n';

    if (!WriteAll(fd, line))
        hDebugPrint("Failed to write job Log file %s\n", std::strerror(errno));
    ::close(fd);
    hDebugPrint("Return from CreateJobLogFile\n");
}
