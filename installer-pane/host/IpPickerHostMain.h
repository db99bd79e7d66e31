// ipicker-host's program: its main is this call, which tests make in-process.
#ifndef IPPICKERHOSTMAIN_H
#define IPPICKERHOSTMAIN_H

// ipicker-host [PLUGIN]: makes the QApplication, shows the host window with
// the plug-in's pane and runs until it ends; the exit status.
int IpPickerHostMain(int argc, char** argv);

#endif
