#ifndef DV_TEST_TESTCARDCHECK_H
#define DV_TEST_TESTCARDCHECK_H

// What pdfinfo (poppler-utils) reads from a test card file.

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "PrivateCups.h" // RunProgram

namespace dvtest {

struct PdfPages {
    int pages = -1;
    double widthPt = 0, heightPt = 0; // of the first page
};

inline PdfPages ReadPdfPages(const std::string& file)
{
    PdfPages info;
    std::string out;
    if (RunProgram({"pdfinfo", file}, &out) != 0)
        return info;
    size_t at = out.find("Pages:");
    if (at != std::string::npos)
        std::sscanf(out.c_str() + at, "Pages: %d", &info.pages);
    at = out.find("Page size:");
    if (at != std::string::npos)
        std::sscanf(out.c_str() + at, "Page size: %lf x %lf", &info.widthPt, &info.heightPt);
    return info;
}

// Width x height of every image on each page, as pdfimages lists them
// (pictures drawn at full size keep their pixel size), by page from 1.
inline std::vector<std::vector<std::string>> ReadPdfImages(const std::string& file)
{
    std::vector<std::vector<std::string>> pages;
    std::string out;
    if (RunProgram({"pdfimages", "-list", file}, &out) != 0)
        return pages;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        int page = 0, num = 0, width = 0, height = 0;
        char type[32] = {0};
        if (std::sscanf(line.c_str(), "%d %d %31s %d %d", &page, &num, type, &width, &height) != 5 || page < 1)
            continue;
        if (pages.size() < static_cast<size_t>(page))
            pages.resize(page);
        if (std::string(type) == "image")
            pages[page - 1].push_back(std::to_string(width) + "x" + std::to_string(height));
    }
    return pages;
}

inline double PointsToMm(double pt)
{
    return pt * 25.4 / 72.0;
}

} // namespace dvtest

#endif
