#ifndef DV_TEST_MODELPPDS_H
#define DV_TEST_MODELPPDS_H

// The shipped model PPDs and variants of them for the settings program's
// tests. Header only: it needs DV_FIXTURES of the test program.

#include <fstream>
#include <string>

#include "Files.h"

namespace dvtest {

// A shipped model PPD ("RK410" ...).
inline std::string ModelPPD(const std::string& model)
{
    return std::string(DV_FIXTURES) + "/../../ppd/" + model + ".ppd";
}

// Writes dir/file: RK410.ppd with its PCFileName line naming pcFileName.
inline std::string WritePPDNamed(const std::string& dir, const std::string& file, const std::string& pcFileName)
{
    std::string text = ReadFile(ModelPPD("RK410"));
    const std::string line = "*PCFileName: \"RK410.PPD\"";
    const size_t at = text.find(line);
    if (at != std::string::npos)
        text.replace(at, line.size(), "*PCFileName: \"" + pcFileName + "\"");
    const std::string path = dir + "/" + file;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

} // namespace dvtest

#endif
