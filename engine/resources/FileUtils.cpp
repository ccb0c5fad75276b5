#include "engine/resources/FileUtils.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"

namespace fs = std::filesystem;

namespace engine {
namespace {
bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::string findDefaultRoot() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
            if (fs::is_directory(dir / "Resources", ec)) return (dir / "Resources").string();
            if (dir == dir.parent_path() || dir == exe.parent_path().parent_path()) break;
        }
    }
#ifdef ENGINE_SOURCE_RESOURCES
    return ENGINE_SOURCE_RESOURCES;
#else
    return "Resources";
#endif
}
} // namespace

FileUtils* FileUtils::getInstance() {
    static FileUtils instance;
    return &instance;
}

void FileUtils::setResourceRoot(const std::string& dir) { root_ = dir; }

const std::string& FileUtils::getResourceRoot() const {
    if (root_.empty()) const_cast<FileUtils*>(this)->root_ = findDefaultRoot();
    return root_;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) { searchPaths_ = paths; }
const std::vector<std::string>& FileUtils::getSearchPaths() const { return searchPaths_; }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return {};
    if (name[0] == '/') return isFile(name) ? name : std::string();
    // Relative names stay inside the resource root.
    for (const auto& part : fs::path(name))
        if (part == "..") {
            log("FileUtils: refusing \"%s\": it leaves the resource folder", name.c_str());
            return {};
        }
    fs::path root = getResourceRoot();
    for (const auto& sp : searchPaths_) {
        fs::path p = root / sp / name;
        if (isFile(p)) return p.string();
    }
    fs::path p = root / name;
    return isFile(p) ? p.string() : std::string();
}

bool FileUtils::isFileExist(const std::string& name) const { return !fullPathForFilename(name).empty(); }

bool FileUtils::readFile(const std::string& name, std::string& out) const {
    std::string path = fullPathForFilename(name);
    if (path.empty()) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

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
    if (writable_.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (xdg && *xdg)
            writable_ = std::string(xdg) + "/ringwire";
        else if (home && *home)
            writable_ = std::string(home) + "/.local/share/ringwire";
        else
            writable_ = "./ringwire-data";
    }
    if (writable_.back() != '/') writable_ += '/';
    std::error_code ec;
    fs::create_directories(writable_, ec);
    return writable_;
}

void FileUtils::setWritablePath(const std::string& dir) { writable_ = dir; }

} // namespace engine
