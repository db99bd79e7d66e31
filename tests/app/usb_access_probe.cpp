// Opens the settings program's link to a printer on a virtual USB bus whose
// device node has the mode given as the argument (octal), and prints what the
// user would be told. Run by test_usb_access as another user (setpriv), under
// run-on-virtual-usb; its debug log goes to standard error.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DeviceCommunication.h"
#include "DvOfflineText.h"
#include "SKCProtocol.h"
#include "VirtualUsbPrinter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: usb_access_probe MODE\n");
        return 2;
    }
    usbpeer::Bus bus;
    if (!usbpeer::Bus::Available()) {
        fprintf(stderr, "no virtual USB bus: umockdev's preload library did not load\n");
        return 2;
    }
    usbpeer::Identity id;
    id.vendorId = 0x1A2B;
    id.serial = "K9000002";
    id.nodeMode = static_cast<unsigned>(strtoul(argv[1], nullptr, 8));
    usbpeer::Printer& printer = bus.Add(id);
    printer.SetAnswer(0xAB, -1, usbpeer::Answer{"<printer_id/>"});
    setenv("DV_USB_VENDOR_ID", "0x1a2b", 1);
    DeviceCommunication::SetDeviceURILookup(
        [](const std::string&) { return std::string("usb://Maker/RK460?serial=K9000002"); });

    int state = 0;
    LinkOpenFailure why = LinkOpenFailure::kNone;
    {
        // As the properties window opens its link.
        SKCProtocol link("queue", true);
        state = link.GetDeviceStatus();
        why = link.OpenFailure();
    }
    printf("uid=%d\nnode=%s\nstate=%d\nfailure=%d\nwords=%s\n", static_cast<int>(getuid()), printer.DevNode().c_str(),
        state, static_cast<int>(why), OfflineText(why));
    return 0;
}
