/* Loaded with LD_PRELOAD into an Octave process by the kill test, so that
 * SIGKILL can fall at exact moments of a checkpoint write, which no cost
 * function can reach:
 *   TARVOMEX_KILL_WRITE=n   the n-th write(2) into a file whose name ends in
 *                           ".part" writes only the first half of its bytes,
 *                           then the process group is killed
 *   TARVOMEX_KILL_RENAME=n  the n-th rename(2) of a ".part" file is never
 *                           made: the process group is killed on entry
 *   TARVOMEX_KILL_RENAMED=n the n-th rename(2) of a ".part" file is made,
 *                           then the process group is killed
 *   TARVOMEX_SHIM_LOG=file  each write and rename of a ".part" file adds a
 *                           line "write <pid>" or "rename <pid>" to the
 *                           file, so that a call's count of them is known
 *   TARVOMEX_KILL_SESSION_ONLY=1  only the process that loads the shim first
 *                           (Octave's session) kills and counts; parallel
 *                           workers started from it do neither
 * The whole group dies (the test starts each Octave in a group of its own),
 * as with a machine going down: helpers such as a spawned mv die with it.
 * Nothing else is changed. */
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum { TRACKED_DESCRIPTORS = 4096 };

/* Which descriptors are open on a ".part" file. */
unsigned char is_part[TRACKED_DESCRIPTORS];
long part_writes;
long part_renames;

long setting(const char* name) {
    const char* text = getenv(name);
    return text && *text ? strtol(text, nullptr, 10) : 0;
}

int ends_in_part(const char* path) {
    size_t length = path ? strlen(path) : 0;
    return length >= 5 && strcmp(path + length - 5, ".part") == 0;
}

void die_now(void) {
    kill(0, SIGKILL);
    /* Not reached unless the group could not be signalled. */
    raise(SIGKILL);
}

void *next(const char* name);

/* The session's process id, once a process has taken it: set in the
 * environment, which every process started from the session inherits. */
const char* const SESSION_VARIABLE = "TARVOMEX_KILL_SESSION";

int counts_here(void) {
    const char* only = getenv("TARVOMEX_KILL_SESSION_ONLY");
    if (!only || strcmp(only, "1") != 0) return 1;
    const char* session = getenv(SESSION_VARIABLE);
    return session && strtol(session, nullptr, 10) == (long)getpid();
}

__attribute__((constructor)) void take_session(void) {
    const char* only = getenv("TARVOMEX_KILL_SESSION_ONLY");
    if (!only || strcmp(only, "1") != 0 || getenv(SESSION_VARIABLE)) return;
    char text[32];
    snprintf(text, sizeof text, "%ld", (long)getpid());
    setenv(SESSION_VARIABLE, text, 1);
}

void note_event(const char* what) {
    const char* log = getenv("TARVOMEX_SHIM_LOG");
    if (!log || !*log) return;
    static int (*real_open)(const char*, int, ...);
    static ssize_t (*real_write)(int, const void*, size_t);
    static int (*real_close)(int);
    if (!real_open) {
        real_open = (int (*)(const char*, int, ...))next("open");
        real_write = (ssize_t (*)(int, const void*, size_t))next("write");
        real_close = (int (*)(int))next("close");
    }
    int fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd < 0) return;
    char line[64];
    int length = snprintf(line, sizeof line, "%s %ld\n", what, (long)getpid());
    if (length > 0 && real_write(fd, line, (size_t)length) < 0) {}
    real_close(fd);
}

void *next(const char* name) {
    void *found = dlsym(RTLD_NEXT, name);
    if (!found) {
        static const char text[] = "kill_shim: a libc function is missing\n";
        if (write(2, text, sizeof text - 1) < 0) {}
        abort();
    }
    return found;
}

void note_open(int fd, const char* path) {
    if (fd >= 0 && fd < TRACKED_DESCRIPTORS) is_part[fd] = (unsigned char)ends_in_part(path);
}

mode_t mode_of(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    static int (*real)(const char*, int, ...);
    if (!real) real = (int (*)(const char*, int, ...))next("open");
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    int fd = real(path, flags, mode);
    note_open(fd, path);
    return fd;
}

int open64(const char* path, int flags, ...) {
    static int (*real)(const char*, int, ...);
    if (!real) real = (int (*)(const char*, int, ...))next("open64");
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    int fd = real(path, flags, mode);
    note_open(fd, path);
    return fd;
}

int openat(int dir, const char* path, int flags, ...) {
    static int (*real)(int, const char*, int, ...);
    if (!real) real = (int (*)(int, const char*, int, ...))next("openat");
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    int fd = real(dir, path, flags, mode);
    note_open(fd, path);
    return fd;
}

int openat64(int dir, const char* path, int flags, ...) {
    static int (*real)(int, const char*, int, ...);
    if (!real) real = (int (*)(int, const char*, int, ...))next("openat64");
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    int fd = real(dir, path, flags, mode);
    note_open(fd, path);
    return fd;
}

/* The C library's own fopen opens through internal calls that LD_PRELOAD
 * cannot see, so the stream's descriptor is noted here. */
FILE* fopen(const char* path, const char* mode) {
    static FILE* (*real)(const char*, const char*);
    if (!real) real = (FILE* (*)(const char*, const char*))next("fopen");
    FILE* stream = real(path, mode);
    if (stream) note_open(fileno(stream), path);
    return stream;
}

FILE* fopen64(const char* path, const char* mode) {
    static FILE* (*real)(const char*, const char*);
    if (!real) real = (FILE* (*)(const char*, const char*))next("fopen64");
    FILE* stream = real(path, mode);
    if (stream) note_open(fileno(stream), path);
    return stream;
}

int close(int fd) {
    static int (*real)(int);
    if (!real) real = (int (*)(int))next("close");
    if (fd >= 0 && fd < TRACKED_DESCRIPTORS) is_part[fd] = 0;
    return real(fd);
}

ssize_t write(int fd, const void* bytes, size_t count) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = (ssize_t (*)(int, const void*, size_t))next("write");
    if (fd >= 0 && fd < TRACKED_DESCRIPTORS && is_part[fd] && count > 0 && counts_here()) {
        note_event("write");
        long wanted = setting("TARVOMEX_KILL_WRITE");
        if (++part_writes == wanted) {
            if (real(fd, bytes, count / 2) < 0) {}
            die_now();
        }
    }
    return real(fd, bytes, count);
}

/* stdio writes a stream's buffer with the C library's internal write, out
 * of LD_PRELOAD's sight; a stream that fwrite fills reaches the file here. */
size_t fwrite(const void* bytes, size_t size, size_t items, FILE* stream) {
    static size_t (*real)(const void*, size_t, size_t, FILE*);
    if (!real) real = (size_t (*)(const void*, size_t, size_t, FILE*))next("fwrite");
    int fd = fileno(stream);
    size_t count = size * items;
    if (fd >= 0 && fd < TRACKED_DESCRIPTORS && is_part[fd] && count > 0 && counts_here()) {
        note_event("write");
        long wanted = setting("TARVOMEX_KILL_WRITE");
        if (++part_writes == wanted) {
            real(bytes, 1, count / 2, stream);
            fflush(stream);
            die_now();
        }
    }
    return real(bytes, size, items, stream);
}

int rename(const char* from, const char* to) {
    static int (*real)(const char*, const char*);
    if (!real) real = (int (*)(const char*, const char*))next("rename");
    if (!ends_in_part(from) || !counts_here()) return real(from, to);
    ++part_renames;
    note_event("rename");
    if (part_renames == setting("TARVOMEX_KILL_RENAME")) die_now();
    int result = real(from, to);
    if (part_renames == setting("TARVOMEX_KILL_RENAMED")) die_now();
    return result;
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static int (*real)(int, const char*, int, const char*);
    if (!real) real = (int (*)(int, const char*, int, const char*))next("renameat");
    if (!ends_in_part(from) || !counts_here()) return real(from_dir, from, to_dir, to);
    ++part_renames;
    note_event("rename");
    if (part_renames == setting("TARVOMEX_KILL_RENAME")) die_now();
    int result = real(from_dir, from, to_dir, to);
    if (part_renames == setting("TARVOMEX_KILL_RENAMED")) die_now();
    return result;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
    static int (*real)(int, const char*, int, const char*, unsigned int);
    if (!real) real = (int (*)(int, const char*, int, const char*, unsigned int))next("renameat2");
    if (!ends_in_part(from) || !counts_here()) return real(from_dir, from, to_dir, to, flags);
    ++part_renames;
    note_event("rename");
    if (part_renames == setting("TARVOMEX_KILL_RENAME")) die_now();
    int result = real(from_dir, from, to_dir, to, flags);
    if (part_renames == setting("TARVOMEX_KILL_RENAMED")) die_now();
    return result;
}

}  // extern "C"
