/*
 * Replaces a file by way of a temporary that is written, flushed and renamed over it, so a reader
 * finds either the old content or the new. A hook can stop the work before each step, and a stop
 * leaves things as they are at that point. An error, in contrast, removes the temporary and
 * reports the reason.
 */
#include "engine/storage/DurableFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace engine {
namespace {
// Counted per thread, so flushes made by another thread do not show in the caller's number.
thread_local long t_fsyncs = 0;
RenameFunction g_rename;

int countedFsync(int fd) {
    ++t_fsyncs;
    return ::fsync(fd);
}

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A signal came before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        // A regular file takes less only when the disk (or the file size limit) is full.
        if (static_cast<size_t>(n) < left) {
            // A short write sets no errno itself, and the caller builds its error text from errno.
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

const char* writeStepName(WriteStep step) {
    switch (step) {
        case WriteStep::CreateTemporary:
            return "create the temporary";
        case WriteStep::WriteAndSync:
            return "write and flush it";
        case WriteStep::Rename:
            return "rename it over the file";
        case WriteStep::SyncFolder:
            return "flush the folder";
    }
    return "?";
}

WriteResult writeFileDurably(const std::string& path, const std::string& bytes, std::string& error,
                             const WriteStepHook& hook) {
    auto stopsAt = [&](WriteStep step) { return hook && !hook(path, step); };
    if (stopsAt(WriteStep::CreateTemporary)) return WriteResult::Stopped;
    std::string tmp = path + ".XXXXXX";
    // mkstemp puts the chosen name into tmp in place; the rename and the unlink below use it.
    // Being in the target's folder keeps the rename within one file system.
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        error = std::string("cannot create a temporary file (") + std::strerror(errno) + ")";
        return WriteResult::Failed;
    }
    if (stopsAt(WriteStep::WriteAndSync)) {
        ::close(fd);
        return WriteResult::Stopped;
    }
    bool ok = writeAll(fd, bytes) && countedFsync(fd) == 0;
    // Saved at once, because close may overwrite it. A failed close counts only if nothing failed
    // before it, so the first cause is the one reported.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && stopsAt(WriteStep::Rename)) return WriteResult::Stopped;
    if (ok && (g_rename ? g_rename(tmp.c_str(), path.c_str()) : std::rename(tmp.c_str(), path.c_str())) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = std::strerror(err);
        return WriteResult::Failed;
    }
    if (stopsAt(WriteStep::SyncFolder)) return WriteResult::Stopped;
    // The rename itself is durable only once the folder is on disk.
    const size_t slash = path.find_last_of('/');
    // The slash is kept so that a file in the root works: "/a.xml" gives "/", "d/a.xml" gives "d/"
    // and "a.xml" gives ".".
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        countedFsync(dfd);
        ::close(dfd);
    }
    return WriteResult::Written;
}

long fsyncsOnThisThread() { return t_fsyncs; }

void setDurableRenameForTesting(RenameFunction rename) { g_rename = std::move(rename); }

}  // namespace engine
