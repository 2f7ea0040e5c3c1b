#include "tarvomin_lock.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

#include "error_ids.h"
#include "host_checks.h"
#include "tarvomin_checkpoint.h"
#include "tarvomin_inputs.h"

namespace {

// Who holds a lock, as its file says.
struct Holder {
    std::string host;
    long long pid = 0;
};

std::string this_host() {
#if defined(_WIN32)
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameA(name, &size) || name[0] == '\0') return "unknown-host";
#else
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "unknown-host";
#endif
    return name;
}

long long this_pid() {
#if defined(_WIN32)
    return static_cast<long long>(GetCurrentProcessId());
#else
    return static_cast<long long>(getpid());
#endif
}

std::string text_of_holder(const Holder& holder) {
    return holder.host + " " + std::to_string(holder.pid) + "\n";
}

// "<host> <pid>\n", whole; false for anything else (a lock being written,
// or one that a process killed while writing it left short).
bool read_holder(const std::string& text, Holder* holder) {
    const std::size_t space = text.rfind(' ');
    if (space == std::string::npos || space == 0 || text.back() != '\n') return false;
    char* end = nullptr;
    const long long pid = std::strtoll(text.c_str() + space + 1, &end, 10);
    if (pid <= 0 || *end != '\n') return false;
    holder->host = text.substr(0, space);
    holder->pid = pid;
    return true;
}

enum class Creation { made, exists, failed };

// The lock file made, only if there was none, holding text.
Creation create_exclusive(const std::string& lock, const std::string& text, int* error) {
#if defined(_WIN32)
    const int handle = _open(lock.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                             _S_IREAD | _S_IWRITE);
#else
    const int handle = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
#endif
    if (handle < 0) {
        *error = errno;
        return *error == EEXIST ? Creation::exists : Creation::failed;
    }
#if defined(_WIN32)
    const bool written = _write(handle, text.data(), static_cast<unsigned>(text.size())) ==
                         static_cast<int>(text.size());
    *error = errno;
    const bool closed = _close(handle) == 0;
#else
    const bool written = write(handle, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    *error = errno;
    const bool closed = close(handle) == 0;
#endif
    if (written && closed) return Creation::made;
    std::remove(lock.c_str());
    return Creation::failed;
}

// The file's first bytes; false when it cannot be opened (gone since).
bool read_file(const std::string& name, std::string* text) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[600];
    const std::size_t size = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    text->assign(buffer, size);
    return true;
}

#if !defined(_WIN32)
// A process that has ended but was never reaped (its parent killed, under
// an init that leaves zombies) still answers signals: Linux tells it apart.
bool is_zombie(long long pid) {
    std::string stat;
    if (!read_file("/proc/" + std::to_string(pid) + "/stat", &stat)) return false;
    const std::size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() &&
           (stat[name_end + 2] == 'Z' || stat[name_end + 2] == 'X');
}
#endif

// Only a process known to have ended counts as gone: one this process may
// not signal, or not open, is still there.
bool process_gone(long long pid) {
#if defined(_WIN32)
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
#else
    if (pid > 2147483647LL) return false;
    if (kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    return is_zombie(pid);
#endif
}

void pause_briefly() {
#if defined(_WIN32)
    Sleep(20);
#else
    const timespec pause = {0, 20000000L};
    nanosleep(&pause, nullptr);
#endif
}

// A stale lock is moved aside and removed only if it is still the one
// judged stale: a lock that another process took meanwhile goes back.
void take_over(const std::string& lock, const std::string& stale) {
    const std::string aside = lock + ".stale." + std::to_string(this_pid());
    std::remove(aside.c_str());
    if (std::rename(lock.c_str(), aside.c_str()) != 0) return;
    std::string moved;
    if (!read_file(aside, &moved) || moved == stale) {
        std::remove(aside.c_str());
        return;
    }
#if defined(_WIN32)
    if (!MoveFileExA(aside.c_str(), lock.c_str(), 0)) std::remove(aside.c_str());
#else
    // link fails where a third process made a lock since: that one stays,
    // and the holder put aside finds it at its next write.
    if (link(aside.c_str(), lock.c_str()) != 0) {
        // Nothing more to do: the aside copy goes either way.
    }
    unlink(aside.c_str());
#endif
}

enum class Outcome { held, in_use, failed };

// Takes the lock or finds it this process's already; otherwise who holds
// it, or the system's reason why it cannot be made.
Outcome take_lock(const std::string& lock, Holder* holder, std::string* reason) {
    const std::string mine = text_of_holder({this_host(), this_pid()});
    constexpr int ATTEMPTS = 60;
    constexpr int WAITS_FOR_A_SHORT_LOCK = 25;  // half a second
    int short_seen = 0;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        int error = 0;
        const Creation creation = create_exclusive(lock, mine, &error);
        if (creation == Creation::made) return Outcome::held;
        if (creation == Creation::failed) {
            *reason = system_reason(error);
            return Outcome::failed;
        }
        std::string text;
        if (!read_file(lock, &text)) continue;
        if (text == mine) return Outcome::held;
        if (!read_holder(text, holder)) {
            // Being written now; still short after a while, its writer died.
            if (++short_seen < WAITS_FOR_A_SHORT_LOCK) {
                pause_briefly();
            } else {
                take_over(lock, text);
            }
            continue;
        }
        if (holder->host == this_host() && process_gone(holder->pid)) {
            take_over(lock, text);
            continue;
        }
        return Outcome::in_use;
    }
    return Outcome::in_use;
}

void require_file_names(int nrhs, const mxArray* prhs[], const char* const* names) {
    for (int slot = 1; slot < nrhs; ++slot) {
        if (!mxIsClass(prhs[slot], "char") || mxGetM(prhs[slot]) > 1) {
            reject_private_input(names, slot, "a file name, a char row");
        }
    }
}

const char* const LOCK_NAMES[3] = {"form", "lock file", "checkpoint file"};

}  // namespace

bool is_lock_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "lock"); }

void run_lock_call(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 3 || nlhs > 0) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (it takes 3 inputs "
                     "in its lock form and gives no result)");
    }
    require_file_names(nrhs, prhs, LOCK_NAMES);
    // The host's error call may not return through this frame: the text
    // outlives it in a buffer of its own.
    static char message[2048];
    const char* identifier = nullptr;
    {
        const std::string lock = text_of(prhs[1]);
        const std::string file = text_of(prhs[2]);
        Holder holder;
        std::string reason;
        const Outcome outcome = take_lock(lock, &holder, &reason);
        if (outcome == Outcome::in_use) {
            identifier = tarvomin_error_id::CHECKPOINT_IN_USE;
            std::snprintf(message, sizeof message,
                          "checkpoint file '%s' is in use by process %lld on %s, which holds its "
                          "lock %s: a CheckpointFile takes one call at a time; give each call "
                          "a file of its own, or delete the lock if that process has ended",
                          file.c_str(), holder.pid,
                          holder.host.empty() ? "an unknown host" : holder.host.c_str(),
                          lock.c_str());
        } else if (outcome == Outcome::failed) {
            identifier = tarvomin_error_id::CHECKPOINT_UNWRITABLE;
            std::snprintf(message, sizeof message,
                          "cannot write the checkpoint file '%s': cannot make its lock %s: %s",
                          file.c_str(), lock.c_str(), reason.c_str());
        }
    }
    if (identifier != nullptr) report_error(identifier, "%s", message);
}

bool is_unlock_call(int nrhs, const mxArray* prhs[]) { return is_call_form(nrhs, prhs, "unlock"); }

void run_unlock_call(int nlhs, mxArray* /*plhs*/[], int nrhs, const mxArray* prhs[]) {
    if (nrhs != 2 || nlhs > 0) {
        report_error(tarvomin_error_id::PRIVATE_INPUTS,
                     "tarvomin_mex is tarvomin's own: call tarvomin instead (it takes 2 inputs "
                     "in its unlock form and gives no result)");
    }
    require_file_names(nrhs, prhs, LOCK_NAMES);
    const std::string lock = text_of(prhs[1]);
    std::string text;
    if (read_file(lock, &text) && text == text_of_holder({this_host(), this_pid()})) {
        std::remove(lock.c_str());
    }
}
