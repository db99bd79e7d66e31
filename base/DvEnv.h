#ifndef DVENV_H
#define DVENV_H

// The whole number the environment variable `name` holds (decimal, nothing
// after it) when it lies within low..high; else fallback.
long DvEnvWhole(const char* name, long low, long high, long fallback);

#endif
