/* Preloaded into the program a benchmark runs: notes its resident memory
 * when it starts (before main) and its peak when it ends, and appends
 * "start_kB peak_kB" to the file that DV_RSS_PROBE_FILE names. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static long g_startKb = -1;

static long StatusKb(const char* field)
{
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    size_t n = strlen(field);
    if (f == NULL)
        return -1;
    while (fgets(line, sizeof line, f) != NULL)
        if (strncmp(line, field, n) == 0) {
            kb = strtol(line + n, NULL, 10);
            break;
        }
    fclose(f);
    return kb;
}

__attribute__((constructor)) static void AtStart(void)
{
    g_startKb = StatusKb("VmRSS:");
}

__attribute__((destructor)) static void AtEnd(void)
{
    const char* path = getenv("DV_RSS_PROBE_FILE");
    FILE* f;
    if (path == NULL || path[0] == '\0')
        return;
    f = fopen(path, "a");
    if (f == NULL)
        return;
    fprintf(f, "%ld %ld\n", g_startKb, StatusKb("VmHWM:"));
    fclose(f);
}
