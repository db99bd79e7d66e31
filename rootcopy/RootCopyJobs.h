// What the service installs: a queue's PPD, handed to the CUPS scheduler,
// and user panel bitmaps in the driver's images folder.
#ifndef ROOTCOPYJOBS_H
#define ROOTCOPYJOBS_H

#include <cstddef>
#include <string>
#include <vector>

enum class DvDestinationKind { None, QueuePPD, PanelBitmap };

struct DvDestination {
    DvDestinationKind kind = DvDestinationKind::None;
    std::string path;
    std::string name;  // file name in its folder
    std::string queue; // QueuePPD only
};

// Exactly <PPD folder><queue>.ppd for a usable queue name, or exactly
// <images folder><name> for a name the panel bitmap rule takes; anything
// else (another folder, "..", doubled '/') is None.
DvDestination DvClassifyDestination(const std::string& path);

// "" when bytes are a BMP file the filter reads as a panel bitmap (1 or 24
// bits per pixel), else why not.
std::string DvCheckPanelBitmap(const std::vector<unsigned char>& bytes);

// Writes bytes as a new file in the images folder (mode 0644) and renames it
// over the destination, so a link there is replaced, never followed. "" on
// success, else why not; nothing is left behind on failure.
std::string DvInstallPanelBitmap(const DvDestination& destination, const std::vector<unsigned char>& bytes);

struct DvSchedulerLimits {
    std::string privateDir; // folder of the private copies, the service's own
    double seconds = 20;    // for the whole exchange with the scheduler
};

// Checks the queue (listed under exactly that name, its PPD one of the
// driver's, not printing) and the new PPD (opens as a PPD, same PCFileName,
// same *cupsFilter and *cupsFilter2 lines), then sends a private copy to the
// scheduler as the queue's PPD. "" on success, else why not.
std::string DvInstallQueuePPD(const DvDestination& destination, const std::vector<unsigned char>& bytes,
                              const DvSchedulerLimits& limits);

#endif
