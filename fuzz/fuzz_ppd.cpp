// The PPD settings reader over a PPD file made of the input.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "DvPPDConfig.h"

namespace {

const size_t kMaxPPD = 1 << 18;

// One scratch file for the whole run, rewritten for every input.
const std::string& ScratchPath()
{
    static std::string path = [] {
        const char* dir = getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_ppd_XXXXXX";
        int fd = mkstemp(&pattern[0]);
        if (fd < 0)
            abort();
        close(fd);
        atexit([] { unlink(ScratchPath().c_str()); });
        return pattern;
    }();
    return path;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == size;
}

} // namespace

// libcups leaks a few bytes of its own when ppdOpenFile gives up on some
// broken files; nothing of ours can free them.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:_ppdOpen\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxPPD)
        return -1;
    const std::string& path = ScratchPath();
    if (!WriteFile(path, data, size))
        abort();
    DvPPDConfig config(path);
    auto setup = std::make_unique<__CardSetup>();
    config.GetCardSetupSettings(*setup);
    auto log = std::make_unique<__JOB_LOG__>();
    config.GetPPDJobLogDefaultValues(*log);
    return 0;
}
