// The PPD settings reader over a PPD file made of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzFile.h"
#include "DvPPDConfig.h"

namespace {

const size_t kMaxPPD = 1 << 18;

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
    const std::string& path = fuzzfile::ScratchPath("fuzz_ppd_");
    if (!fuzzfile::WriteFile(path, data, size))
        abort();
    DvPPDConfig config(path);
    auto setup = std::make_unique<__CardSetup>();
    config.GetCardSetupSettings(*setup);
    auto log = std::make_unique<__JOB_LOG__>();
    config.GetPPDJobLogDefaultValues(*log);
    return 0;
}
