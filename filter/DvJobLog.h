// The job log: one line per print job, either formatted from a __JOB_LOG__
// record or appended to a file under the log folder with the switches read
// straight from the queue's PPD.
#ifndef DVJOBLOG_H
#define DVJOBLOG_H

#include <ctime>
#include <string>

#include "CardSetup.h"

// Month names of the date text, January first.
extern const char* const months[12];

// Defaults of the record: every switch 0 but JobID (left as it is), the
// static text, the separator and every job text but the second extra text
// empty, the file name "DvDriver".
void InitJobLog(__JOB_LOG__* log);

// Local date as "7-MAR-2024".
std::string GetDate();
// Local time as "09:05:03".
std::string GetTime();

// The record as one line: each item whose switch is on, followed by the
// separator; line feeds become blanks. Empty when EnableLog is 0.
std::string FormatJobLogString(__JOB_LOG__* log);

// Replaces every occurrence of pattern, scanning on behind each replacement;
// an empty pattern leaves the text as it is.
void replaceAll(std::string& text, const std::string& pattern, const std::string& replacement);

// Appends one line for a job to the log file named by the PPD in the
// environment variable PPD. The second text is not used; the seventh is
// always written as the last field. Failures go to the debug log only.
void CreateJobLogFile(std::string userName, std::string unused, std::string jobId,
                      std::string track1, std::string track2, std::string track3,
                      std::string lastText);

// Source of the current time for the date and time texts; nullptr restores
// the system clock.
using JobLogClock = std::time_t (*)();
void SetJobLogClock(JobLogClock clock);

// Folder of the log files (DvPaths::JobLogDir): "/var/log/DvLog" unless moved (tests only).
const std::string& JobLogDir();
void SetJobLogDir(std::string dir);

#endif
