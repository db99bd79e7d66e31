// The capabilities reader as its callers use it: once with empty lists to
// learn the counts, then again into arrays of exactly those sizes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzText.h"
#include "SKDCapsParser.h"

using namespace Serak;

namespace {

// More entries than this cannot come from an answer of kMaxAnswer bytes.
const int kMaxEntries = 1 << 16;

template <class T>
bool Size(std::vector<T>& array, int count, T*& field)
{
    if (count < 0 || count > kMaxEntries)
        return false;
    array.assign(static_cast<size_t>(count), T{});
    field = count > 0 ? array.data() : nullptr;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > fuzztext::kMaxAnswer)
        return -1;
    std::vector<wchar_t> wide = fuzztext::Wide(data, size);
    const int length = static_cast<int>(size);
    SKDCapsParser parser;

    _Capabilities caps{};
    if (!parser.GetCapabilities(wide[0], length, caps))
        return 0;

    std::vector<_PortCaps> hostPorts, devicePorts;
    std::vector<_InterfaceCaps> interfaces;
    std::vector<_OCPLanguageCaps> languages;
    std::vector<int> formats;
    std::vector<_FontCaps> fonts;
    std::vector<_TemplateCaps> templates, graphics;
    std::vector<_BarCodeCaps> barcodes;
    _Capabilities fill{};
    fill.num_host_ports = caps.num_host_ports;
    fill.num_device_ports = caps.num_device_ports;
    fill.num_sw_interfaces = caps.num_sw_interfaces;
    fill.num_ocp_languages = caps.num_ocp_languages;
    fill.num_graphic_formats = caps.num_graphic_formats;
    fill.num_fonts = caps.num_fonts;
    fill.num_templates = caps.num_templates;
    fill.num_graphics = caps.num_graphics;
    fill.num_barcodes = caps.num_barcodes;
    if (!Size(hostPorts, fill.num_host_ports, fill.host_ports) ||
        !Size(devicePorts, fill.num_device_ports, fill.device_ports) ||
        !Size(interfaces, fill.num_sw_interfaces, fill.sw_interfaces) ||
        !Size(languages, fill.num_ocp_languages, fill.ocp_languages) ||
        !Size(formats, fill.num_graphic_formats, fill.graphic_formats) ||
        !Size(fonts, fill.num_fonts, fill.fonts) ||
        !Size(templates, fill.num_templates, fill.templates) ||
        !Size(graphics, fill.num_graphics, fill.graphics) ||
        !Size(barcodes, fill.num_barcodes, fill.barcodes))
        __builtin_trap(); // a count no answer of this size can hold
    parser.GetCapabilities(wide[0], length, fill);
    return 0;
}
