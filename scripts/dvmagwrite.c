/*
 * dvmagwrite: an example writer of the stripe-data segment that rastertoDv
 * reads. It fills the tracks of one job's pages for the next job that starts
 * on any of the driver's queues; submit that job held, write, then release
 * it (README, "Stripe data"). It shows the writer's side of the contract; a
 * real writer may be any program that keeps it.
 *
 *   dvmagwrite [--key KEY] [--group GROUP] [--replace] [--ignore-jobs]
 *              PAGE TRACK1 TRACK2 TRACK3 [PAGE ...]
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
 * One writer at a time: every writer of the key holds the System V
 * semaphore of the same key (this user's, mode 0600; the kernel lets it go
 * when the writer ends, however it ends) from its look at the segment to its
 * last write, so two writers never mix their records.
 *
 * Records of an earlier job that no filter has taken yet are not
 * overwritten unless --replace is given (that job would print with these
 * tracks otherwise). --replace without pages just discards them.
 *
 * Nothing is written while a job of the driver's queues (a queue whose PPD
 * names one of the driver's four models) is pending or processing at the
 * local scheduler (CUPS_SERVER, as every CUPS client): that job would take
 * the records. Each is named with what to do: a pending job can be held, a
 * processing one must not be (held mid-job, its release prints it again
 * from its first card). A held job does not start, so it does not count;
 * the caller's own held jobs are named apart, to release after the write. Where no
 * scheduler answers, no job can start, and the writer says so and writes.
 * --ignore-jobs writes without asking. The whole run, waiting for another
 * writer and for the scheduler's answers, takes at most 30 s.
 *
 * Exit status: 0 written, 1 wrong arguments, 2 the segment could not be
 * written (or another writer held it for the whole 30 s), 3 an earlier job's
 * records are still waiting, 4 a job of the driver's queues may start first,
 * or the scheduler's answer did not tell.
 */
#define _GNU_SOURCE /* semtimedop */
#include <errno.h>
#include <grp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

/* The queue's PPD is read through CUPS's PPD calls, deprecated but the only
 * reader of its PCFileName. */
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/cups.h>
#include <cups/ppd.h>

enum {
    SEGMENT_SIZE = 102400,
    RECORD_SIZE = 772,
    RECORD_COUNT = SEGMENT_SIZE / RECORD_SIZE, /* 132: pages 1 to 131 */
    TRACK_SIZE = 256,
    TRACK_MAX = TRACK_SIZE - 2, /* marker and terminator */
    RUN_SECONDS = 30           /* the whole run: the lock and the scheduler */
};

enum { WRITTEN = 0, WRONG_ARGUMENTS = 1, NOT_WRITTEN = 2, RECORDS_WAITING = 3, JOB_MAY_START = 4 };

static const char MARKER = '%';

static void usage(void)
{
    fprintf(stderr, "usage: dvmagwrite [--key KEY] [--group GROUP] [--replace] [--ignore-jobs] "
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

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Waits, until the deadline at most, for the writers' lock: the semaphore of
 * the segment's key, 0 when free. Waiting for 0 and taking it are one step;
 * SEM_UNDO gives it back when this process ends. 1 held, 0 not. */
static int lock_writers(key_t key, double deadline)
{
    int id = semget(key, 1, IPC_CREAT | 0600);
    if (id < 0) {
        if (errno == EACCES)
            fprintf(stderr, "dvmagwrite: the writers' lock (semaphore 0x%08x) belongs to another user; remove it "
                            "(ipcrm -S 0x%08x) or write as that user\n", (unsigned)key, (unsigned)key);
        else
            fprintf(stderr, "dvmagwrite: the writers' lock (semaphore 0x%08x): %s\n", (unsigned)key, strerror(errno));
        return 0;
    }
    struct sembuf take[2] = {{0, 0, 0}, {0, 1, SEM_UNDO}};
    for (;;) {
        const double left = deadline - now();
        if (left <= 0) {
            errno = EAGAIN;
            break;
        }
        struct timespec wait = {(time_t)left, (long)((left - (double)(time_t)left) * 1e9)};
        if (semtimedop(id, take, 2, &wait) == 0)
            return 1;
        if (errno != EINTR)
            break;
    }
    if (errno == EAGAIN)
        fprintf(stderr, "dvmagwrite: another writer held the segment 0x%08x for %d s; nothing written\n",
                (unsigned)key, RUN_SECONDS);
    else
        fprintf(stderr, "dvmagwrite: the writers' lock (semaphore 0x%08x): %s\n", (unsigned)key, strerror(errno));
    return 0;
}

/* The scheduler's waits end at the run's deadline. */
static int still_in_time(http_t *http, void *deadline)
{
    (void)http;
    return now() < *(const double *)deadline;
}

static const char *const DRIVER_PPDS[] = {"RK410.PPD", "RK460.PPD", "RK710.PPD", "RK760.PPD"};

/* Whether queue's PPD names one of the driver's models: 1 yes, 0 no (or no
 * PPD, as a raw queue), -1 not known. */
static int driver_queue(http_t *http, const char *queue)
{
    /* The name as the scheduler gave it, escaped for the path. */
    char resource[1024] = "/printers/";
    size_t at = strlen(resource);
    if (queue == NULL || queue[0] == '\0')
        return -1;
    for (const unsigned char *c = (const unsigned char *)queue; *c != '\0'; ++c) {
        if (at + 8 >= sizeof resource)
            return -1;
        if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') || strchr("-._~", *c))
            resource[at++] = (char)*c;
        else
            at += (size_t)sprintf(resource + at, "%%%02X", *c);
    }
    memcpy(resource + at, ".ppd", 5);
    FILE *file = tmpfile();
    if (file == NULL)
        return -1;
    const http_status_t got = cupsGetFd(http, resource, fileno(file));
    int found = -1;
    if (got == HTTP_STATUS_NOT_FOUND) {
        found = 0;
    } else if (got == HTTP_STATUS_OK && lseek(fileno(file), 0, SEEK_SET) == 0) {
        /* ppdOpenFd closes the descriptor it reads. */
        ppd_file_t *ppd = ppdOpenFd(dup(fileno(file)));
        if (ppd != NULL) {
            found = 0;
            for (size_t i = 0; i < sizeof DRIVER_PPDS / sizeof DRIVER_PPDS[0]; ++i) {
                if (ppd->pcfilename != NULL && strcmp(ppd->pcfilename, DRIVER_PPDS[i]) == 0)
                    found = 1;
            }
            ppdClose(ppd);
        }
    }
    fclose(file);
    return found;
}

/* What a job of the driver's queues is to the records, by its state. */
enum job_role { JOB_IGNORED, JOB_PENDING, JOB_PROCESSING, JOB_HELD };

static enum job_role role_of(ipp_jstate_t state)
{
    switch (state) {
    case IPP_JSTATE_PENDING:
        return JOB_PENDING;     /* starts next and takes them */
    case IPP_JSTATE_PROCESSING:
        return JOB_PROCESSING;  /* has started: the records are not its */
    case IPP_JSTATE_HELD:
        return JOB_HELD;        /* starts only when released */
    default:
        return JOB_IGNORED;     /* stopped ones start only when someone restarts them */
    }
}

/* Advice for a job that blocks the write. Holding a processing job stops
 * it mid-card, and its release prints it again from its first card: a
 * processing job is never to be held. */
static void say_blocking(const char *request, const char *queue, enum job_role role, int unreadPpd)
{
    const char *unread = unreadPpd ? " (on a queue whose PPD could not be read)" : "";
    if (role == JOB_PENDING)
        fprintf(stderr, "dvmagwrite: job %s is pending%s: it would start first and take the records. If they "
                        "are for it, hold it (lp -i %s -H hold) and write again; otherwise wait until it has "
                        "ended\n", request, unread, request);
    else
        fprintf(stderr, "dvmagwrite: job %s is processing%s: it has started, so it cannot be given the records "
                        "any more. If they were for it, let it end or cancel it (cancel %s), then send it "
                        "again held (lp -d %s -H hold FILE); do not hold it now: held while processing, it "
                        "prints again from its first card. Otherwise wait until it has ended\n",
                request, unread, request, queue);
}

/* Asks the local scheduler for the jobs that may start and take the
 * records: those pending or processing on the driver's queues. The
 * caller's own held jobs there are named apart: they wait for the records.
 * 1 none may start (or no scheduler answers), 0 some or not known; it says
 * which. */
static int no_job_may_start(double deadline)
{
    const char *server = cupsServer();
    const double left = deadline - now();
    http_t *http = left > 0 ? httpConnect2(server, ippPort(), NULL, AF_UNSPEC, cupsEncryption(), 1,
                                           (int)(left * 1000), NULL)
                            : NULL;
    if (http == NULL) {
        fprintf(stderr, "dvmagwrite: no scheduler answers at %s, so no job can start now; writing\n", server);
        return 1;
    }
    httpSetTimeout(http, 0.5, still_in_time, &deadline);
    cups_job_t *jobs = NULL;
    const int count = cupsGetJobs2(http, &jobs, NULL, 0, CUPS_WHICHJOBS_ACTIVE);
    if (count < 0) {
        fprintf(stderr, "dvmagwrite: the scheduler at %s did not list its jobs (%s); nothing written "
                        "(--ignore-jobs writes anyway)\n", server, cupsLastErrorString());
        httpClose(http);
        return 0;
    }
    const char *me = cupsUser();
    int blocking = 0;
    int held = 0;
    /* Blocking jobs first, then the caller's held ones. */
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < count; ++i) {
            const enum job_role role = role_of(jobs[i].state);
            if (role == JOB_IGNORED || (role == JOB_HELD) != (pass == 1))
                continue;
            /* Another user's held job is theirs to release. */
            if (role == JOB_HELD && (jobs[i].user == NULL || me == NULL || strcmp(jobs[i].user, me) != 0))
                continue;
            const int ours = driver_queue(http, jobs[i].dest);
            if (ours == 0 || (role == JOB_HELD && ours < 0))
                continue;
            const char *queue = jobs[i].dest != NULL ? jobs[i].dest : "(no queue)";
            char request[512];
            snprintf(request, sizeof request, "%s-%d", queue, jobs[i].id);
            if (role == JOB_HELD) {
                ++held;
                fprintf(stderr, "dvmagwrite: your job %s is held: it does not start, so it does not count; "
                                "release it after writing (lp -i %s -H resume) if the records are for it\n",
                        request, request);
            } else {
                ++blocking;
                say_blocking(request, queue, role, ours < 0);
            }
        }
    }
    cupsFreeJobs(count, jobs);
    httpClose(http);
    /* Waiting alone is no remedy: the next job to start takes the records,
     * whichever job they were for. */
    if (blocking > 0)
        fprintf(stderr, "dvmagwrite: nothing written: the next job to start on a driver queue takes the "
                        "records, whatever job they are for. Write again once the %d pending or processing "
                        "job(s) named above have ended or been held%s; then release the held job they are "
                        "for with lp -i ID -H resume (--ignore-jobs writes anyway)\n",
                blocking, held > 0 ? " (your held jobs do not count)" : "");
    return blocking == 0;
}

int main(int argc, char **argv)
{
    const char *keyText = getenv("DV_MAGWRITER_KEY");
    const char *group = "lp";
    int replace = 0;
    int askScheduler = 1;
    int arg = 1;
    const double deadline = now() + RUN_SECONDS;
    for (; arg < argc && strncmp(argv[arg], "--", 2) == 0; ++arg) {
        if (strcmp(argv[arg], "--replace") == 0) {
            replace = 1;
        } else if (strcmp(argv[arg], "--ignore-jobs") == 0) {
            askScheduler = 0;
        } else if (strcmp(argv[arg], "--key") == 0 && arg + 1 < argc) {
            keyText = argv[++arg];
        } else if (strcmp(argv[arg], "--group") == 0 && arg + 1 < argc) {
            group = argv[++arg];
        } else if (strcmp(argv[arg], "--") == 0) {
            ++arg;
            break;
        } else {
            usage();
            return WRONG_ARGUMENTS;
        }
    }

    key_t key;
    if (keyText != NULL && keyText[0] != '\0') {
        if (!parse_key(keyText, &key)) {
            fprintf(stderr, "dvmagwrite: %s is not a key\n", keyText);
            return WRONG_ARGUMENTS;
        }
    } else if ((key = ftok("/dev/null", 'G')) == (key_t)-1) {
        perror("dvmagwrite: ftok");
        return NOT_WRITTEN;
    }
    struct group *gr = getgrnam(group);
    if (gr == NULL) {
        fprintf(stderr, "dvmagwrite: no group %s\n", group);
        return WRONG_ARGUMENTS;
    }
    const gid_t gid = gr->gr_gid;

    /* Every argument is checked before the segment is touched. */
    const int pages = (argc - arg) / 4;
    if ((argc - arg) % 4 != 0 || (pages == 0 && !replace)) {
        usage();
        return WRONG_ARGUMENTS;
    }
    for (int p = 0; p < pages; ++p) {
        char **a = argv + arg + 4 * p;
        int page;
        if (!parse_page(a[0], &page)) {
            fprintf(stderr, "dvmagwrite: page %s is not 1 to %d\n", a[0], RECORD_COUNT - 1);
            return WRONG_ARGUMENTS;
        }
        for (int t = 1; t <= 3; ++t) {
            if (strlen(a[t]) > TRACK_MAX) {
                fprintf(stderr, "dvmagwrite: page %d track %d is longer than %d characters\n", page, t, TRACK_MAX);
                return WRONG_ARGUMENTS;
            }
        }
    }

    /* Held from here to the last write; the kernel lets it go at exit. */
    if (!lock_writers(key, deadline))
        return NOT_WRITTEN;

    /* Created by this user, for this user only until the group is set. */
    int id = shmget(key, SEGMENT_SIZE, IPC_CREAT | IPC_EXCL | 0600);
    if (id < 0 && errno == EEXIST)
        id = shmget(key, 0, 0);
    if (id < 0) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x: %s\n", (unsigned)key, strerror(errno));
        return NOT_WRITTEN;
    }
    struct shmid_ds ds;
    if (shmctl(id, IPC_STAT, &ds) != 0 || ds.shm_perm.uid != geteuid()) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x belongs to another user; remove it "
                        "(ipcrm -M 0x%08x) or write as that user\n", (unsigned)key, (unsigned)key);
        return NOT_WRITTEN;
    }
    if (ds.shm_segsz < SEGMENT_SIZE) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x is smaller than %d bytes; remove it (ipcrm -M 0x%08x)\n",
                (unsigned)key, SEGMENT_SIZE, (unsigned)key);
        return NOT_WRITTEN;
    }
    /* The filter's user reads the records and clears them. */
    ds.shm_perm.gid = gid;
    ds.shm_perm.mode = 0660;
    if (shmctl(id, IPC_SET, &ds) != 0) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x: %s\n", (unsigned)key, strerror(errno));
        return NOT_WRITTEN;
    }
    char *base = shmat(id, NULL, 0);
    if (base == (char *)-1) {
        fprintf(stderr, "dvmagwrite: segment 0x%08x: %s\n", (unsigned)key, strerror(errno));
        return NOT_WRITTEN;
    }

    const int waiting = waiting_records(base);
    if (waiting > 0 && !replace) {
        fprintf(stderr, "dvmagwrite: %d record(s) of an earlier job have not been taken by the filter; "
                        "nothing written (--replace discards them)\n", waiting);
        shmdt(base);
        return RECORDS_WAITING;
    }
    /* Discarding alone gives no job anything. */
    if (askScheduler && pages > 0 && !no_job_may_start(deadline)) {
        shmdt(base);
        return JOB_MAY_START;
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
    /* The lock goes with the process. */
    printf("dvmagwrite: %d page(s) written to segment 0x%08x\n", pages, (unsigned)key);
    return WRITTEN;
}
