// Helpers for the bitmap panel dialog tests: BMP files of any depth, a test
// driver folder, the printer configuration with an intensity range, and the
// preview picture.
#ifndef DV_TEST_BITMAPPANELTEST_H
#define DV_TEST_BITMAPPANELTEST_H

#include <sys/stat.h>

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BmpFile.h"
#include "DvPaths.h"
#include "SKConfiguration.h"
#include "TempDir.h"

namespace dvtest {

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A driver folder of our own with its images folder, for one test.
class DriverFolder {
public:
    DriverFolder() : saved_(DvPaths::DriverDir())
    {
        DvPaths::SetDriverDir(dir_.Path() + "/driver/");
        ::mkdir((dir_.Path() + "/driver").c_str(), 0755);
        ::mkdir(Images().c_str(), 0755);
    }
    ~DriverFolder() { DvPaths::SetDriverDir(saved_); }
    std::string Images() const { return dir_.Path() + "/driver/images"; }
    const TempDir& Temp() const { return dir_; }

private:
    TempDir dir_;
    std::string saved_;
};

inline Serak::_SKConfiguration ConfigWith(int min, int max, int overlay, int xResin)
{
    Serak::_SKConfiguration config;
    std::memset(&config, 0, sizeof config);
    config.imaging_parameters.user_power_adjustments.overlay = {min, max, overlay};
    config.imaging_parameters.user_power_adjustments.x_resin = {min, max, xResin};
    return config;
}

inline QImage Shown(QLabel* preview)
{
    return preview->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace dvtest

#endif
