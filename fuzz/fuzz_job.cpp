// The settings program's reader of a card job document. Each input is read
// by a fresh reader and then by one that keeps its record across inputs, as
// the reader's record outlives a document; every text field must stay
// terminated within its size.
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzText.h"
#include "JobParser.h"

namespace {

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

template <size_t N>
void MustEnd(const char (&field)[N])
{
    if (memchr(field, '\0', N) == nullptr)
        abort();
}

void Check(const _PRNCardInfo& info)
{
    MustEnd(info.FrontOrientation);
    MustEnd(info.BackOrientation);
    MustEnd(info.FrontSharpness);
    MustEnd(info.BackSharpness);
    MustEnd(info.Delete);
    MustEnd(info.Destination);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return -1;
    // Exactly the text and its terminator, so a read behind them shows.
    std::vector<char> text = fuzztext::Narrow(data, size);
    _PRNCardInfo info;
    JobParser fresh;
    fresh.GetPrnJobInfo(text.data(), info);
    Check(info);
    static JobParser* kept = new JobParser;
    kept->GetPrnJobInfo(text.data(), info);
    Check(info);
    return 0;
}
