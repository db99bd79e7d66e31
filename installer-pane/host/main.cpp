/*
 * Program entry; the exit status is what IpPickerHostMain returns.
 */
#include "IpPickerHostMain.h"

int main(int argc, char** argv)
{
    return IpPickerHostMain(argc, argv);
}
