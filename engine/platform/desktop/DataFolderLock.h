#pragma once
#include <string>

namespace engine::desktop {

// Keeps a second player off a data folder this one uses: each flushes its whole store, so the
// last to write would undo the other's scores. An advisory lock (flock) on a file in the folder,
// held while the object lives and dropped by the system however the process ends.
class DataFolderLock {
public:
    static constexpr const char* kFileName = ".lock";

    enum class Result {
        Locked,       // the folder is this player's
        Busy,         // another player holds it
        Unavailable,  // the folder cannot be made or the lock file cannot be opened
    };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Makes the folder if it is missing, then takes its lock without waiting. On anything but
    // Locked, error says why in words.
    Result acquire(const std::string& folder, std::string& error);

private:
    int fd_ = -1;
};

}  // namespace engine::desktop
