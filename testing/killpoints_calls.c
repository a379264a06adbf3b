/* The system calls a kill point watches (testing/killpoints.h): each one is
 * passed on to the system's own, and in a process started with MOSVEL_KILL_AT
 * the process is killed with SIGKILL once the chosen call has been made. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

/* MODE_UNREAD only means the environment is not read yet; the first plan() call swaps it for one
   of the other three for good. */
enum mode { MODE_UNREAD, MODE_OFF, MODE_CHANGE, MODE_JOURNAL };

static enum mode g_mode = MODE_UNREAD;
/* For change, the ordinal of the name change to kill after; for journal, the ordinal of the write
   into the armed file. */
static long g_target;
static long g_changes;
/* Counts writes into whichever file is armed, and is not reset when a later sync re-arms. */
static long g_writes;
/* Guards every g_ variable, since the wrapped calls may come from any thread. */
static pthread_mutex_t g_mutex = PTHREAD_MUTEX_INITIALIZER;
/* The database file whose journal was synced: its next write is the last. */
static char g_armed[4096];

/* Reads MOSVEL_KILL_AT once, under the mutex, so threads racing on the first call agree. For
   example, "change:3" gives MODE_CHANGE with target 3, "journal" gives target 1, "journal:2" gives
   target 2, and an unset or other value gives MODE_OFF. */
static enum mode plan(void)
{
    pthread_mutex_lock(&g_mutex);
    if (g_mode == MODE_UNREAD) {
        const char *v = getenv("MOSVEL_KILL_AT");
        g_mode = MODE_OFF;
        if (v && strncmp(v, "change:", 7) == 0) {
            g_mode = MODE_CHANGE;
            g_target = atol(v + 7);
        } else if (v && strncmp(v, "journal", 7) == 0) {
            g_mode = MODE_JOURNAL;
            g_target = v[7] == ':' ? atol(v + 8) : 1;
        }
    }
    const enum mode m = g_mode;
    pthread_mutex_unlock(&g_mutex);
    return m;
}

/* The system's own function of that name, looked up once per call site. */
#define NEXT(type, name) \
    ({ \
        static __typeof__(type) real_; \
        if (!real_) \
            real_ = (__typeof__(type))dlsym(RTLD_NEXT, name); \
        real_; \
    })

/* The path an open descriptor names, "" when it cannot be read. */
static void pathOf(int fd, char *buf, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    /* readlink does not add a terminator, so one byte is held back for it. On failure n is -1 and
       the path comes out empty, which matches no journal and no armed file. */
    const ssize_t n = readlink(link, buf, size - 1);
    buf[n > 0 ? n : 0] = '\0';
}

static void afterChange(int result)
{
    /* Only successful changes count, so a failed unlink or rename does not move the count toward
       the target. */
    if (result != 0 || plan() != MODE_CHANGE)
        return;
    pthread_mutex_lock(&g_mutex);
    /* The increment and compare happen under one lock, so only one call can see the target
       reached. */
    const int last = ++g_changes == g_target;
    pthread_mutex_unlock(&g_mutex);
    /* The kill comes after the real call returned, so the chosen change has already been made when
       the process dies. */
    if (last)
        raise(SIGKILL);
}

static void afterSync(int fd, int result)
{
    if (result != 0 || plan() != MODE_JOURNAL)
        return;
    char path[sizeof g_armed];
    pathOf(fd, path, sizeof path);
    static const char suffix[] = "-journal";
    /* Only a synced path ending in -journal arms. For example, /d/a.db-journal has len 15 and slen
       8, so it arms /d/a.db. */
    const size_t len = strlen(path), slen = sizeof suffix - 1;
    if (len <= slen || strcmp(path + len - slen, suffix) != 0)
        return;
    pthread_mutex_lock(&g_mutex);
    /* A later journal sync replaces the armed file. */
    memcpy(g_armed, path, len - slen);
    g_armed[len - slen] = '\0';
    pthread_mutex_unlock(&g_mutex);
}

static void afterWrite(int fd, ssize_t result)
{
    if (result <= 0 || plan() != MODE_JOURNAL)
        return;
    pthread_mutex_lock(&g_mutex);
    /* A quick check under the lock skips resolving the descriptor's path on every write made
       before any journal was synced. */
    const int armed = g_armed[0] != '\0';
    pthread_mutex_unlock(&g_mutex);
    if (!armed)
        return;
    char path[sizeof g_armed];
    pathOf(fd, path, sizeof path);
    /* Writes to any other file, the journal included, leave the count alone. */
    if (strcmp(path, g_armed) != 0)
        return;
    pthread_mutex_lock(&g_mutex);
    const int last = ++g_writes == g_target;
    pthread_mutex_unlock(&g_mutex);
    if (last)
        raise(SIGKILL);
}

/* Each wrapper calls the next definition of its name first, then lets its hook look at the result;
   the caller gets that result unchanged. */
int rename(const char *from, const char *to)
{
    const int r = NEXT(int (*)(const char *, const char *), "rename")(from, to);
    afterChange(r);
    return r;
}

int renameat(int fromDir, const char *from, int toDir, const char *to)
{
    const int r = NEXT(int (*)(int, const char *, int, const char *), "renameat")(fromDir, from, toDir, to);
    afterChange(r);
    return r;
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags)
{
    const int r = NEXT(int (*)(int, const char *, int, const char *, unsigned int), "renameat2")(fromDir, from, toDir,
                                                                                              to, flags);
    afterChange(r);
    return r;
}

int link(const char *from, const char *to)
{
    const int r = NEXT(int (*)(const char *, const char *), "link")(from, to);
    afterChange(r);
    return r;
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags)
{
    const int r = NEXT(int (*)(int, const char *, int, const char *, int), "linkat")(fromDir, from, toDir, to, flags);
    afterChange(r);
    return r;
}

int unlink(const char *path)
{
    const int r = NEXT(int (*)(const char *), "unlink")(path);
    afterChange(r);
    return r;
}

int unlinkat(int dir, const char *path, int flags)
{
    const int r = NEXT(int (*)(int, const char *, int), "unlinkat")(dir, path, flags);
    afterChange(r);
    return r;
}

/* Either sync form can arm the journal mode. */
int fsync(int fd)
{
    const int r = NEXT(int (*)(int), "fsync")(fd);
    afterSync(fd, r);
    return r;
}

int fdatasync(int fd)
{
    const int r = NEXT(int (*)(int), "fdatasync")(fd);
    afterSync(fd, r);
    return r;
}

/* All three write forms feed one count, so k counts writes whichever form the engine uses. */
ssize_t write(int fd, const void *data, size_t size)
{
    const ssize_t r = NEXT(ssize_t(*)(int, const void *, size_t), "write")(fd, data, size);
    afterWrite(fd, r);
    return r;
}

ssize_t pwrite(int fd, const void *data, size_t size, off_t at)
{
    const ssize_t r = NEXT(ssize_t(*)(int, const void *, size_t, off_t), "pwrite")(fd, data, size, at);
    afterWrite(fd, r);
    return r;
}

ssize_t pwrite64(int fd, const void *data, size_t size, off64_t at)
{
    const ssize_t r = NEXT(ssize_t(*)(int, const void *, size_t, off64_t), "pwrite64")(fd, data, size, at);
    afterWrite(fd, r);
    return r;
}
