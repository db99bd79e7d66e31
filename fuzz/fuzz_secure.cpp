// Every entry of the secure-action reader over one document.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzText.h"
#include "SKDSecAction.h"

using namespace Serak;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<wchar_t> wide = fuzztext::Wide(data, size);
    const wchar_t& text = wide[0];
    SKDSecAction parser;

    // Buffers of exactly the documented sizes, on the heap so a write past
    // them is caught.
    std::vector<char> nonce(SEC_NONCE_SIZE, '\0');
    parser.GetNonceValue(text, static_cast<int>(size), nonce.data());

    _tagHostDHKeys keys{};
    parser.ParseHostDHKeyValues(text, size, keys);
    long interim = 0;
    parser.ParsePrinterDHKeyValues(text, size, interim);

    auto directive = std::make_unique<_tagSecDirecXML>();
    parser.ParseSecureDirectiveValues(text, size, *directive);
    auto request = std::make_unique<_tagSecReqXML>();
    parser.ParseSecureRequestValues(wide.data(), size, *request);
    auto secKeys = std::make_unique<_tagSecKeys>();
    parser.ParseSecurityKeys(text, size, *secKeys);
    auto setKeys = std::make_unique<_tagSecSetKeys>();
    parser.ParseSetSecurityKeys(text, size, *setKeys);
    auto passkey = std::make_unique<_tagSecSetKeys>();
    parser.ParseGetSecureActionRequest(text, size, *passkey);
    return 0;
}
