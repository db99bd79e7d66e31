/*
 * dvmagwrite: an example writer of the stripe-data segment that rastertoDv
 * reads. It fills the tracks of one job's pages; run it before that job is
 * submitted, once for each job. It shows the writer's side of the contract
 * (README, "Stripe data"); a real writer may be any program that keeps it.
 *
 *   dvmagwrite [--key KEY] [--group GROUP] [--replace] PAGE TRACK1 TRACK2 TRACK3 [PAGE ...]
 *
 * Each page comes as four arguments: its page number in the job (1 to 131)
 * and its three track texts, an empty argument for a track without data
 * (at most 254 characters each). The segment: key ftok("/dev/null", 'G') or
 * --key / DV_MAGWRITER_KEY (decimal, or hexadecimal with 0x), 102400 bytes,
 * owned by this user, mode 0660 with the group of the filter's user
 * (--group, default lp), so the filter can read and clear it. Record N, at
 * N x 772 bytes: int32 page number N, then three 256-byte NUL-terminated
 * texts, each led by a marker character ('%') that is not track data. The
 * whole segment is rewritten: pages not given have no record.
 *
 * Records of an earlier job that no filter has taken yet are not
 * overwritten unless --replace is given (that job would print with these
 * tracks otherwise). --replace without pages just discards them.
 *
 * Exit status: 0 written, 1 wrong arguments, 2 the segment could not be
 * written, 3 an earlier job's records are still waiting.
 */
#include <errno.h>
#include <grp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

enum {
    SEGMENT_SIZE = 102400,
    RECORD_SIZE = 772,
    RECORD_COUNT = SEGMENT_SIZE / RECORD_SIZE, /* 132: pages 1 to 131 */
    TRACK_SIZE = 256,
    TRACK_MAX = TRACK_SIZE - 2 /* marker and terminator */
};

static const char MARKER = '%';

static void usage(void)
{
    fprintf(stderr, "usage: dvmagwrite [--key KEY] [--group GROUP] [--replace] "
                    "PAGE TRACK1 TRACK2 TRACK3 [PAGE TRACK1 TRACK2 TRACK3 ...]\n");
}

/* The key: KEY given, else DV_MAGWRITER_KEY, else the driver's own. */
static int parse_key(const char *text, key_t *key)
{
    char *end = NULL;
    errno = 0;
    long long value = strtoll(text, &end, 0);
    if (errno != 0 || *end != '\0' || value <= 0 || value > 0x7FFFFFFF)
        return 0;
    *key = (key_t)value;
    return 1;
}

static int parse_page(const char *text, int *page)
{
    char *end = NULL;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 1 || value >= RECORD_COUNT)
        return 0;
    *page = (int)value;
    return 1;
}

/* Records that a filter has not taken: a filter zeroes them when it starts. */
static int waiting_records(const char *base)
{
    int waiting = 0;
    for (int n = 1; n < RECORD_COUNT; ++n) {
        int32_t number;
        memcpy(&number, base + (size_t)n * RECORD_SIZE, sizeof(number));
        if (number == n)
            ++waiting;
    }
    return waiting;
}

int main(int argc, char **argv)
{
    const char *keyText = getenv("DV_MAGWRITER_KEY");
    const char *group = "lp";
    int replace = 0;
    int arg = 1;
    for (; arg < argc && strncmp(argv[arg], "--", 2) == 0; ++arg) {
        if (strcmp(argv[arg], "--replace") == 0) {
            replace = 1;
        } else if (strcmp(argv[arg], "--key") == 0 && arg + 1 < argc) {
            keyText = argv[++arg];
        } else if (strcmp(argv[arg], "--group") == 0 && arg + 1 < argc) {
            group = argv[++arg];
        } else if (strcmp(argv[arg], "--") == 0) {
            ++arg;
            break;
        } else {
            usage();
            return 1;
        }
    }

    key_t key;
    if (keyText != NULL && keyText[0] != '\0') {
        if (!parse_key(keyText, &key)) {
            fprintf(stderr, "dvmagwrite: %s is not a key\n", keyText);
            return 1;
        }
    } else if ((key = ftok("/dev/null", 'G')) == (key_t)-1) {
        perror("dvmagwrite: ftok");
        return 2;
    }
    struct group *gr = getgrnam(group);
    if (gr == NULL) {
        fprintf(stderr, "dvmagwrite: no group %s\n", group);
        return 1;
    }
    const gid_t gid = gr->gr_gid;

    /* Every argument is checked before the segment is touched. */
    const int pages = (argc - arg) / 4;
    if ((argc - arg) % 4 != 0 || (pages == 0 && !replace)) {
        usage();
        return 1;
    }
    for (int p = 0; p < pages; ++p) {
        char **a = argv + arg + 4 * p;
        int page;
        if (!parse_page(a[0], &page)) {
            fprintf(stderr, "dvmagwrite: page %s is not 1 to %d\n", a[0], RECORD_COUNT - 1);
            return 1;
        }
        for (int t = 1; t <= 3; ++t) {
            if (strlen(a[t]) > TRACK_MAX) {
                fprintf(stderr, "dvmagwrite: page %d track %d is longer than %d characters\n", page, t, TRACK_MAX);
                return 1;
            }
        }
    }

    /* Created by this user, for this user only until the group is set. */
    int id = shmget(key, SEGMENT_SIZE, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0 && errno == EEXIST)
        id = shmget(key, 0, 0);
    if (id < 0) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x: %s\n", (unsigned)key, strerror(errno));
        return 2;
    }
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0 || ds.shm_perm.uid != geteuid()) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x belongs to another user; remove it "
                        "(ipcrm -M 0x%08x) or write as that user\n", (unsigned)key, (unsigned)key);
        return 2;
    }
    if (ds.shm_segsz < SEGMENT_SIZE) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x is smaller than %d bytes; remove it (ipcrm -M 0x%08x)\n",
                (unsigned)key, SEGMENT_SIZE, (unsigned)key);
        return 2;
    }
    /* The filter's user reads the records and clears them. */
    ds.shm_perm.gid = gid;
    ds.shm_perm.mode = 0660;
    if (shmctl(id, IPC_SET, &ds) != 0) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x: %s\n", (unsigned)key, strerror(errno));
        return 2;
    }
    char *base = shmat(id, NULL, 0);
    if (base == (char *)-1) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x: %s\n", (unsigned)key, strerror(errno));
        return 2;
    }

    const int waiting = waiting_records(base);
    if (waiting > 0 && !replace) {
        fprintf(stderr, "dvmagwrite: %d record(s) of an earlier job have not been taken by the filter; "
                        "nothing written (--replace discards them)\n", waiting);
        shmdt(base);
        return 3;
    }

    memset(base, 0, SEGMENT_SIZE);
    for (int p = 0; p < pages; ++p) {
        char **a = argv + arg + 4 * p;
        int page;
        parse_page(a[0], &page);
        char *record = base + (size_t)page * RECORD_SIZE;
        memset(record, 0, RECORD_SIZE);
        for (int t = 1; t <= 3; ++t) {
            if (a[t][0] == '\0')
                continue;
            char *text = record + 4 + (size_t)(t - 1) * TRACK_SIZE;
            text[0] = MARKER;
            memcpy(text + 1, a[t], strlen(a[t]));
        }
        /* The page number last: it makes the record valid. */
        const int32_t number = page;
        memcpy(record, &number, sizeof(number));
    }
    shmdt(base);
    printf("dvmagwrite: %d page(s) written to segment 0x%08x\n", pages, (unsigned)key);
    return 0;
}
