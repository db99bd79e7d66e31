/*
 * Hands the command line to DvPrinterPropertiesMain and returns its result as exit status.
 */
#include "DvStartup.h"

int main(int argc, char** argv)
{
    return DvPrinterPropertiesMain(argc, argv);
}
