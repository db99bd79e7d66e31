// The number a setting's text begins with, read like atoi but never
// overflowing: shared by the PPD reader and the job document reader.
#ifndef DV_DVLEADINGINT_H
#define DV_DVLEADINGINT_H

// Leading white space and one sign allowed, 0 without digits. Values
// beyond int are clamped to INT_MIN or INT_MAX.
int DvLeadingInt(const char* text);

#endif
