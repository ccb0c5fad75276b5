#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Where the game's files are: the resource root (Resources/), search paths below it, and the
// writable folder for settings and captures. One instance for the process; main thread only.
class FileUtils {
public:
    static FileUtils* getInstance();

    // The folder holding particle/, images/, data/, ... Unless set: a "Resources" folder beside
    // the running program or in the folder above it; for an installed PREFIX/bin/NAME or
    // PREFIX/games/NAME, PREFIX/share/NAME or PREFIX/share/games/NAME; for a program of the build
    // folder, the source tree's Resources/. A relative folder is taken from the working folder of
    // that moment and kept absolute.
    void setResourceRoot(const std::string& dir);
    const std::string& getResourceRoot() const;

    // Folders below the root, tried in order; the root itself is tried last.
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const;

    // Full path of a file named relative to the root or to a search path ("data/x.tmx",
    // "SE_Enter.mp3", "loading/x.plist"), or an absolute path that exists; "" when no file is
    // found. A relative name that would climb out of the root ("../x") is refused and logged.
    std::string fullPathForFilename(const std::string& name) const;
    // The same for a file that SDL's loaders read themselves from the path: a file found but
    // bigger than maxBytes is refused with a log line, and "" returned.
    std::string fullPathForFilename(const std::string& name, size_t maxBytes) const;
    bool isFileExist(const std::string& name) const;

    // Every file the game reads goes through this: a regular file (a link to one is fine) of
    // at most maxBytes, read whole into out. Returns 0, or why not as an errno value: the
    // open's own, EISDIR for a folder, kNotRegular for a FIFO, device or socket (opened without
    // waiting, so a FIFO never blocks), EFBIG when it is bigger than maxBytes.
    static constexpr int kNotRegular = -1;
    static int readRegularFile(const std::string& path, size_t maxBytes, std::string& out);
    // The reason readRegularFile gave, in words ("not a regular file", "bigger than 4 MB").
    static std::string describeReadError(int error, size_t maxBytes);
    // The game's own resources are small; anything beyond this is not one of them.
    static constexpr size_t kMaxResourceBytes = 64u << 20;
    // Caps for what the loaders read from a path; the game's own are below 1 MB.
    static constexpr size_t kMaxImageBytes = 32u << 20;
    static constexpr size_t kMaxFontBytes = 16u << 20;
    static constexpr size_t kMaxSoundBytes = 32u << 20;

    // Removes the temporaries "<path>.XXXXXX" (mkstemp's six letters or digits) that a writer
    // of path killed before its rename left beside it; returns how many were removed.
    static int removeTemporariesOf(const std::string& path);

    // Whole-file reads through fullPathForFilename; false (or empty) when the file cannot be read.
    bool readFile(const std::string& name, std::string& out) const;
    std::string getStringFromFile(const std::string& name) const;
    std::vector<uint8_t> getDataFromFile(const std::string& name) const;

    // Folder for settings, captures and logs; always ends with '/', created on first use.
    // Unless set (the player's --data-dir), the user's data folder named by
    // setDataFolderName.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& dir);
    // The user's data folder for this game: SDL's preference path for the pair (on Linux
    // ~/.local/share/<folder>). Unnamed, it is "engine-data" in the working folder.
    void setDataFolderName(const std::string& organisation, const std::string& folder);

private:
    mutable std::string root_;
    std::vector<std::string> searchPaths_;
    mutable std::string writable_;
    std::string organisation_, dataFolder_;
};

}  // namespace engine
