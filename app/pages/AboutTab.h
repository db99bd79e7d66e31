// The About page of the properties window: the driver banner.
#ifndef DV_ABOUTTAB_H
#define DV_ABOUTTAB_H

#include <QString>

namespace Ui {
class DvPrinterProperties;
}

// The driver version shown on the About and Device Info pages.
extern const char kDvDriverVersion[];

class AboutTab {
public:
    // Writes the banner into lblAbout and hides the unused system frame.
    explicit AboutTab(Ui::DvPrinterProperties& form);

    // The banner text, six lines each ended by a line feed.
    static QString Banner();

    Ui::DvPrinterProperties* ui;
};

#endif
