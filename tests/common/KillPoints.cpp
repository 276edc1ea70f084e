// The file calls of the C library, replaced so that a test can kill the process at one of
// them (KillPoints.h). Each passes on to the C library's own call unchanged until the armed
// point is reached.
#include "common/KillPoints.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

namespace {

// Write counts bytes (write:bytes), WriteCall the calls (write:before, write:after).
enum class TCall { None, Rename, Remove, Write, WriteCall };

// The armed point; the mutex keeps its counting whole when threads make calls at once.
struct TPoint {
    TCall call = TCall::None;
    bool after = false;
    long count = 0;  // the n-th call, or the bytes of the writes
    std::string text;
    bool wholeGroup = false;
    long seen = 0;
};
std::mutex pointLock;
std::atomic<bool> armed{false};

// The point, made at its first use: a call may come from another library's start, before
// this library's own variables are made.
TPoint& ThePoint() {
    static TPoint point;
    return point;
}

bool Parse(const std::string& spec, bool wholeGroup) {
    const size_t a = spec.find(':'), b = spec.find(':', a + 1), c = spec.find(':', b + 1);
    if (c == std::string::npos) return false;
    const std::string call = spec.substr(0, a), when = spec.substr(a + 1, b - a - 1);
    TPoint parsed;
    parsed.call = call == "rename"   ? TCall::Rename
                  : call == "remove" ? TCall::Remove
                  : call == "write"  ? (when == "bytes" ? TCall::Write : TCall::WriteCall)
                                     : TCall::None;
    parsed.after = when == "after";
    parsed.count = atol(spec.substr(b + 1, c - b - 1).c_str());
    parsed.text = spec.substr(c + 1);
    parsed.wholeGroup = wholeGroup;
    if (parsed.call == TCall::None || parsed.count <= 0) return false;
    std::lock_guard<std::mutex> guard(pointLock);
    ThePoint() = parsed;
    armed = true;
    return true;
}

// Whether a point is armed: a program started with one in its environment arms it at its
// first call.
bool Armed() {
    static const bool fromEnvironment = [] {
        const char* spec = getenv("VEMLY_KILL_AT");
        return spec != nullptr && Parse(spec, true);
    }();
    (void)fromEnvironment;
    return armed;
}

// Started from the environment, the process kills its session's leader's group (the program
// the test started in a session of its own) and its own (an archiver that the program started
// in a group of its own).
[[noreturn]] void Die() {
    if (ThePoint().wholeGroup) {
        kill(-getsid(0), SIGKILL);
        kill(0, SIGKILL);
    }
    kill(getpid(), SIGKILL);
    for (;;) pause();
}

template <class TFunction>
TFunction* Next(const char* name) {
    return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, name));
}

// Whether this call on the path is the point: counts it when it matches.
bool Reached(TCall call, bool after, const char* path) {
    if (!Armed() || path == nullptr) return false;
    std::lock_guard<std::mutex> guard(pointLock);
    TPoint& point = ThePoint();
    if (point.call != call || point.after != after || !strstr(path, point.text.c_str()))
        return false;
    return ++point.seen == point.count;
}

// Kills before the call when it is the point, makes it, and kills after it when it is.
template <class TCallIt>
auto Around(TCall call, const char* path, TCallIt make) {
    if (Reached(call, false, path)) Die();
    const auto result = make();
    if (Reached(call, true, path)) Die();
    return result;
}

// The path of the file open as `fd`; empty when it cannot be read.
std::string PathOf(int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// Whether the armed point is of the call.
bool ArmedFor(TCall call) {
    return Armed() && ThePoint().call == call;
}

// How many of `size` bytes to the file may go before the point; `full` when they reach it,
// and the process is to die once they are written.
size_t WriteRoom(int fd, size_t size, bool& full) {
    full = false;
    if (!ArmedFor(TCall::Write) || size == 0) return size;
    const std::string path = PathOf(fd);
    if (path.empty()) return size;
    std::lock_guard<std::mutex> guard(pointLock);
    TPoint& point = ThePoint();
    if (!strstr(path.c_str(), point.text.c_str())) return size;
    const size_t room = static_cast<size_t>(point.count - point.seen);
    full = room <= size;
    const size_t allowed = full ? room : size;
    point.seen += static_cast<long>(allowed);
    return allowed;
}

// The writes that fail (FailWrites): to files whose paths hold the text, with the error.
struct TFailing {
    std::string text;
    int error = 0;
};
std::atomic<bool> failing{false};

TFailing& TheFailing() {
    static TFailing failingWrites;
    return failingWrites;
}

// The error that a write to the file fails with; 0 when it goes on.
int WriteFailure(int fd) {
    if (!failing) return 0;
    const std::string path = PathOf(fd);
    std::lock_guard<std::mutex> guard(pointLock);
    const TFailing& writes = TheFailing();
    return !path.empty() && path.find(writes.text) != std::string::npos ? writes.error : 0;
}

// Writes what may go of a write to the file, and dies when that reached the point, or before
// or after the call when it is the point. A write that is to fail writes nothing: -1, errno
// set.
template <class TWriteIt>
ssize_t Written(int fd, size_t size, TWriteIt write) {
    if (const int error = WriteFailure(fd); error != 0) {
        errno = error;
        return -1;
    }
    const std::string path = ArmedFor(TCall::WriteCall) ? PathOf(fd) : std::string();
    return Around(TCall::WriteCall, path.empty() ? nullptr : path.c_str(), [&] {
        bool full = false;
        const ssize_t written = write(WriteRoom(fd, size, full));
        if (full) Die();
        return written;
    });
}

// The path a call at a folder's handle names, for matching.
std::string AtPath(int dirfd, const char* path) {
    if (path == nullptr || path[0] == '/' || dirfd == AT_FDCWD) return path ? path : "";
    char link[64], folder[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t length = readlink(link, folder, sizeof folder - 1);
    if (length <= 0) return path;
    return std::string(folder, static_cast<size_t>(length)) + "/" + path;
}

}  // namespace

TFailedWrites::TFailedWrites(const std::string& text, int error) {
    std::lock_guard<std::mutex> guard(pointLock);
    TheFailing() = {text, error};
    failing = true;
}

TFailedWrites::~TFailedWrites() {
    std::lock_guard<std::mutex> guard(pointLock);
    failing = false;
    TheFailing() = {};
}

void ArmKillPoint(const std::string& spec) {
    if (!Parse(spec, false)) abort();
}

void ArmKillPointForExec(const std::string& spec) {
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&ArmKillPointForExec), &self);
    setenv("LD_PRELOAD", self.dli_fname, 1);
    setenv("VEMLY_KILL_AT", spec.c_str(), 1);
    // A program built with AddressSanitizer wants its runtime loaded first; this library
    // takes nothing from it.
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(),
           1);
}

extern "C" {

int rename(const char* from, const char* to) {
    static auto* next = Next<int(const char*, const char*)>("rename");
    return Around(TCall::Rename, to, [&] { return next(from, to); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto* next = Next<int(int, const char*, int, const char*)>("renameat");
    const std::string target = AtPath(toDir, to);
    return Around(TCall::Rename, target.c_str(), [&] { return next(fromDir, from, toDir, to); });
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    static auto* next = Next<int(int, const char*, int, const char*, unsigned)>("renameat2");
    const std::string target = AtPath(toDir, to);
    return Around(TCall::Rename, target.c_str(),
                  [&] { return next(fromDir, from, toDir, to, flags); });
}

int remove(const char* path) {
    static auto* next = Next<int(const char*)>("remove");
    return Around(TCall::Remove, path, [&] { return next(path); });
}

int unlink(const char* path) {
    static auto* next = Next<int(const char*)>("unlink");
    return Around(TCall::Remove, path, [&] { return next(path); });
}

int unlinkat(int dir, const char* path, int flags) {
    static auto* next = Next<int(int, const char*, int)>("unlinkat");
    const std::string full = AtPath(dir, path);
    return Around(TCall::Remove, full.c_str(), [&] { return next(dir, path, flags); });
}

int rmdir(const char* path) {
    static auto* next = Next<int(const char*)>("rmdir");
    return Around(TCall::Remove, path, [&] { return next(path); });
}

ssize_t write(int fd, const void* buffer, size_t size) {
    static auto* next = Next<ssize_t(int, const void*, size_t)>("write");
    return Written(fd, size, [&](size_t room) { return next(fd, buffer, room); });
}

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
    static auto* next = Next<ssize_t(int, const void*, size_t, off_t)>("pwrite");
    return Written(fd, size, [&](size_t room) { return next(fd, buffer, room, offset); });
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off64_t offset) {
    static auto* next = Next<ssize_t(int, const void*, size_t, off64_t)>("pwrite64");
    return Written(fd, size, [&](size_t room) { return next(fd, buffer, room, offset); });
}

ssize_t sendfile(int out, int in, off_t* offset, size_t size) {
    static auto* next = Next<ssize_t(int, int, off_t*, size_t)>("sendfile");
    return Written(out, size, [&](size_t room) { return next(out, in, offset, room); });
}

// A stream's bytes count when they are handed to it (zstd writes its archive so); they are
// flushed at once while a write is armed, so that a kill leaves the file as the count says.
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    static auto* next = Next<size_t(const void*, size_t, size_t, FILE*)>("fwrite");
    if (size == 0) return next(buffer, size, count, stream);
    const ssize_t bytes = Written(fileno(stream), size * count, [&](size_t room) {
        const size_t put = next(buffer, 1, room, stream);
        if (ArmedFor(TCall::Write)) fflush(stream);
        return static_cast<ssize_t>(put);
    });
    return bytes < 0 ? 0 : static_cast<size_t>(bytes) / size;
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t size,
                        unsigned flags) {
    static auto* next =
        Next<ssize_t(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
    return Written(out, size,
                   [&](size_t room) { return next(in, inOffset, out, outOffset, room, flags); });
}

}  // extern "C"
