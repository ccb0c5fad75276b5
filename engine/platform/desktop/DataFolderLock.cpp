/*
 * Makes the folder, opens the lock file in it and asks for an exclusive flock, turning each
 * failure into a result and a sentence for the user. The descriptor kept in fd_ carries the lock,
 * so closing it gives the folder up.
 */
#include "engine/platform/desktop/DataFolderLock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine::desktop {

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

DataFolderLock::Result DataFolderLock::acquire(const std::string& folder, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        error = "cannot create the data folder " + folder + ": " +
                (ec ? ec.message() : std::string("a file of that name is in the way"));
        return Result::Unavailable;
    }
    const std::string path = (std::filesystem::path(folder) / kFileName).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        error = "cannot use the data folder " + folder + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            error = "another player is using the data folder " + folder +
                    "; close it first, or give this one its own with --data-dir";
            return Result::Busy;
        }
        error = "cannot lock the data folder " + folder + ": " + std::strerror(err);
        return Result::Unavailable;
    }
    // Reached with an old descriptor only when a second acquire names another folder: for the same
    // lock file flock sees a rival in the new descriptor and the answer is Busy.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Result::Locked;
}

}  // namespace engine::desktop
