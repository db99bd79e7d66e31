// Calls the plug-in the way the pane does, in a process of its own:
//   ipicker_driver log TEXT...   one log record a text
//   ipicker_driver discover      one discovery; the list goes to standard
//                                output after a line "LIST"
#include "IpPicker.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "log") == 0) {
        for (int i = 2; i < argc; ++i)
            hDebugPrint("%s\n", argv[i]);
        return 0;
    }
    if (argc == 2 && strcmp(argv[1], "discover") == 0) {
        GetHalvoDorvelPrinters();
        printf("LIST\n");
        for (const QString& entry : g_PrinterList)
            fputs(entry.toLatin1().constData(), stdout);
        return 0;
    }
    fprintf(stderr, "usage: ipicker_driver log TEXT... | discover\n");
    return 2;
}
