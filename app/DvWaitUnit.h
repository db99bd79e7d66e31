#ifndef DVWAITUNIT_H
#define DVWAITUNIT_H

// The length of a second in the program's timers and status polls: the
// status and job-watch refresh, the sensor refresh and the Tools threads'
// waits. DV_SLEEP_UNIT_MS (1 to 1000 milliseconds, read on first use) makes a
// second shorter; anything else keeps whole seconds.
int DvWaitMs(int seconds);

// The unit in milliseconds (1 to 1000; another value: whole seconds); 0 reads
// DV_SLEEP_UNIT_MS again at the next use. Tests shorten the waits with it.
void DvSetWaitUnitMs(int milliseconds);

#endif
