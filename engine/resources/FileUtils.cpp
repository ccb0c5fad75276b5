/*
 * Finds files by name under a resource root, reads them whole with a size cap, and picks the
 * folder for written data. Lookups go through fullPathForFilename, which turns a name into an
 * existing path or an empty string; readFile passes that path to readRegularFile, and the string
 * and byte getters build on readFile. The root and the writable folder are worked out on first use
 * and then kept in mutable members, so the setters that influence them belong before the first
 * lookup.
 */
#include "engine/resources/FileUtils.h"

#include <SDL.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {
// The error_code form does not throw: a path that cannot be examined counts as no file.
bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Tries the places in order and returns the first that exists. Where none does, it still returns a
// path, so later lookups simply find nothing there.
std::string findDefaultRoot() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        for (const fs::path& d : {dir, dir.parent_path()})
            if (fs::is_directory(d / "Resources", ec)) return (d / "Resources").string();
        // Installed: PREFIX/bin/NAME finds PREFIX/share/NAME, PREFIX/games/NAME (Debian's place
        // for games) PREFIX/share/games/NAME, wherever the prefix is.
        for (const char* share : {"share", "share/games"}) {
            fs::path shared = dir.parent_path() / share / exe.filename();
            if (fs::is_directory(shared / "images", ec)) return shared.string();
        }
#ifdef ENGINE_BUILD_DIR
        // Only programs of the build tree fall back on the sources; an installed copy never
        // reads a developer's checkout.
        fs::path rel = exe.lexically_relative(fs::weakly_canonical(ENGINE_BUILD_DIR, ec));
        // With a build folder /b, a program at /b/bin/x gives "bin/x" and uses the sources, while
        // /usr/bin/x gives a path starting with ".." and does not. An empty result means no
        // relative path could be formed.
        if (!rel.empty() && *rel.begin() != "..") return ENGINE_SOURCE_RESOURCES;
#endif
        return (dir / "Resources").string();
    }
#ifdef ENGINE_SOURCE_RESOURCES
    // Reached only when the link to the running program could not be read.
    return ENGINE_SOURCE_RESOURCES;
#else
    return "Resources";
#endif
}

std::string defaultWritablePath(const std::string& organisation, const std::string& folder) {
    if (folder.empty()) return "engine-data";
    // SDL creates the folder as well as naming it, and the string it returns must be released with
    // SDL_free.
    if (char* pref = SDL_GetPrefPath(organisation.c_str(), folder.c_str())) {
        std::string path = pref;
        SDL_free(pref);
        return path;
    }
    // Where SDL would have put it (it gives up when it cannot make the folder): the maker's
    // folder, then the game's.
    const std::string inMaker = organisation.empty() ? folder : organisation + "/" + folder;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/" + inMaker;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/" + inMaker;
    return folder + "-data";
}

// A relative name, folded lexically, must not start by climbing: "images/../x" is fine,
// "../x" and "a/../../x" are not.
bool staysInside(const std::string& name) {
    fs::path folded = fs::path(name).lexically_normal();
    return folded.empty() || *folded.begin() != "..";
}
}  // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

// Kept absolute: a path resolved under a relative root would be taken for a name and resolved
// under the root a second time (a sheet's image, a particle list's texture).
void FileUtils::setResourceRoot(const std::string& dir) {
    std::error_code ec;
    // An empty dir clears root_, which makes the next getResourceRoot search for the default
    // again.
    fs::path absolute = dir.empty() ? fs::path() : fs::absolute(dir, ec);
    root_ = ec ? dir : absolute.lexically_normal().string();
}

// The default is looked for once and cached, so folders that appear later are not noticed until
// setResourceRoot is called.
const std::string& FileUtils::getResourceRoot() const {
    if (root_.empty()) {
        std::error_code ec;
        fs::path absolute = fs::absolute(findDefaultRoot(), ec);
        root_ = ec ? findDefaultRoot() : absolute.lexically_normal().string();
    }
    return root_;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) { searchPaths_ = paths; }
const std::vector<std::string>& FileUtils::getSearchPaths() const { return searchPaths_; }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    // Absolute names skip the root and the search paths, and are returned just as given.
    if (name[0] == '/') return isFile(name) ? name : std::string();
    if (!staysInside(name)) {
        log("FileUtils: refused \"%s\": the name leads out of the resource folder", name.c_str());
        return {};
    }
    // With the search path "images", "a.png" is tried as root/images/a.png and then as root/a.png;
    // the first regular file wins, so a search path can hide a file of the same name in the root.
    fs::path root = getResourceRoot();
    for (const auto& sp : searchPaths_) {
        fs::path p = root / sp / name;
        if (isFile(p)) return p.lexically_normal().string();
    }
    fs::path p = root / name;
    return isFile(p) ? p.lexically_normal().string() : std::string();
}

std::string FileUtils::fullPathForFilename(const std::string& name, size_t maxBytes) const {
    std::string path = fullPathForFilename(name);
    std::error_code ec;
    // On failure file_size returns the largest possible value, which would look oversized; ec is
    // tested after the call so that such a path is returned instead of refused.
    if (!path.empty() && fs::file_size(path, ec) > maxBytes && !ec) {
        log("FileUtils: refused \"%s\": %s", path.c_str(), describeReadError(EFBIG, maxBytes).c_str());
        return {};
    }
    return path;
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

// Opens first and examines the open descriptor, so the file checked is the very one read even if
// the path is replaced meanwhile. `out` changes only when 0 is returned.
int FileUtils::readRegularFile(const std::string& path, size_t maxBytes, std::string& out) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = kNotRegular;
    else if (static_cast<unsigned long long>(st.st_size) > maxBytes)
        err = EFBIG;
    std::string data;
    if (err == 0) {
        // The size is only a hint for the allocation; the loop below reads until the end of the
        // file, whatever fstat said.
        data.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        // The file may grow while it is read: never more than the cap and a byte.
        while (data.size() <= maxBytes) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // A signal interrupted the read before it delivered anything, so it is tried again.
            if (n < 0 && errno == EINTR) continue;
            // Saved at once, because the close below may overwrite errno.
            if (n < 0) err = errno;
            if (n <= 0) break;
            data.append(buf, static_cast<size_t>(n));
        }
        // A file of exactly maxBytes gets one more read, which returns 0 and ends the loop
        // cleanly. If that read brings data, the file has grown past the cap and is refused.
        if (err == 0 && data.size() > maxBytes) err = EFBIG;
    }
    ::close(fd);
    if (err == 0) out = std::move(data);
    return err;
}

// maxBytes matters only for EFBIG and should be the cap given to the read. Megabytes are rounded
// down: a cap of 4u << 20 prints as "4 MB".
std::string FileUtils::describeReadError(int error, size_t maxBytes) {
    if (error == kNotRegular) return "not a regular file";
    if (error == EISDIR) return "a folder, not a file";
    if (error == EFBIG) {
        char text[64];
        if (maxBytes >= (1u << 20))
            std::snprintf(text, sizeof text, "bigger than %zu MB", maxBytes >> 20);
        else
            std::snprintf(text, sizeof text, "bigger than %zu bytes", maxBytes);
        return text;
    }
    return std::strerror(error);
}

int FileUtils::removeTemporariesOf(const std::string& path) {
    const fs::path file(path);
    const std::string prefix = file.filename().string() + ".";
    auto isTemporary = [&](const std::string& name) {
        // For "save.json" the prefix is "save.json." with 10 characters, so "save.json.aB3xY9"
        // with 16 matches, while "save.json.bak" with 13 is left alone.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
        return true;
    };
    std::error_code ec;
    int removed = 0;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so one file that cannot be removed does not end the walk, whose
        // own condition is ec.
        std::error_code rm;
        if (isTemporary(it->path().filename().string()) && fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

bool FileUtils::readFile(const std::string& name, std::string& out) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) return false;
    const int err = readRegularFile(path, kMaxResourceBytes, out);
    // ENOENT stays quiet: the file was there during the lookup and vanished before the open, which
    // is treated like a name that was not found.
    if (err != 0 && err != ENOENT)
        log("FileUtils: cannot read \"%s\": %s", path.c_str(), describeReadError(err, kMaxResourceBytes).c_str());
    return err == 0;
}

// An empty result can mean an empty file or a failed read; callers that must tell them apart need
// readFile.
std::string FileUtils::getStringFromFile(const std::string& name) const {
    std::string s;
    readFile(name, s);
    return s;
}

std::vector<uint8_t> FileUtils::getDataFromFile(const std::string& name) const {
    std::string s;
    if (!readFile(name, s)) return {};
    return {s.begin(), s.end()};
}

std::string FileUtils::getWritablePath() const {
    // The default is computed once, so setDataFolderName has no effect after this has run, unless
    // setWritablePath("") clears the cached folder.
    if (writable_.empty()) writable_ = defaultWritablePath(organisation_, dataFolder_);
    if (writable_.back() != '/') writable_ += '/';
    // Made again if something removed it since.
    std::error_code ec;
    fs::create_directories(writable_, ec);
    // Failure is only logged; the path is still returned, and the caller's own write will then
    // fail.
    if (ec) log("FileUtils: cannot create the writable folder \"%s\": %s", writable_.c_str(), ec.message().c_str());
    return writable_;
}

void FileUtils::setWritablePath(const std::string& dir) { writable_ = dir; }

void FileUtils::setDataFolderName(const std::string& organisation, const std::string& folder) {
    organisation_ = organisation;
    dataFolder_ = folder;
}

}  // namespace engine
