// The root copy service's judgement of a request, before any source is read:
// any local user sends these bytes to a root process. Besides crashes, an
// accepted destination outside the two folders is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "DvBitmaputil.h"
#include "PrinterContext.h"
#include "RootCopyService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4 * kDvRootCopyMaxRequest)
        return -1;
    const std::string request(reinterpret_cast<const char*>(data), size);
    const DvRequest judged = DvJudgeRequest(request);
    if (!judged.refusal.empty())
        return 0;
    const DvDestination& d = judged.destination;
    const size_t bar = request.find('|');
    const bool ppd = d.kind == DvDestinationKind::QueuePPD;
    const bool inFolder = ppd ? d.path == QueuePPDPath(d.queue) : d.path == DvImagesDir() + d.name;
    // The images folder's temporary files start with '.'; the scheduler
    // names queue files itself.
    const bool hidden = !ppd && !d.name.empty() && d.name[0] == '.';
    if (size > kDvRootCopyMaxRequest || judged.source.empty() || judged.source[0] != '/'
        || judged.source.find('\0') != std::string::npos || bar == std::string::npos
        || request.find('|', bar + 1) != std::string::npos || d.path != request.substr(bar + 1)
        || d.name.empty() || hidden
        || d.name.find('/') != std::string::npos || d.path.find("/../") != std::string::npos
        || d.path.find("//") != std::string::npos || !inFolder)
        abort();
    return 0;
}
