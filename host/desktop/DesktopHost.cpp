#include "desktop/DesktopHost.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/HostCallLog.h"
#include "Platform/Utf8.h"
#include "engine/base/Log.h"
#include "engine/platform/desktop/DesktopPlayer.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"

extern char** environ;

namespace {
constexpr const char* kTag = "DesktopHost";

// One write of a whole line, so that lines of concurrent writers never interleave.
bool appendLine(const std::string& path, const std::string& line) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        engine::logTag(kTag, "cannot append to %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string data = line + "\n";
    ssize_t n = ::write(fd, data.data(), data.size());
    int err = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(data.size())) {
        engine::logTag(kTag, "cannot append to %s: %s", path.c_str(), n < 0 ? std::strerror(err) : "short write");
        return false;
    }
    return true;
}

// A file written whole: a temporary beside it, flushed to disk, renamed over it.
bool writeFileAtomically(const std::string& path, const std::string& content) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        engine::logTag(kTag, "cannot write %s: %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    ok = ::fsync(fd) == 0 && ok;
    ::close(fd);
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        engine::logTag(kTag, "cannot write %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Arguments shown in log lines and kept in analytics lines: one line, whatever they hold.
std::string oneLine(const std::string& s) {
    std::string out = utf8::sanitize(s);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

std::string localTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

// The leaderboard file: "board score" lines; lines of another shape are skipped.
std::map<int, std::vector<int64_t>> readLeaderboards(const std::string& path) {
    std::map<int, std::vector<int64_t>> boards;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int board = 0;
        long long score = 0;
        std::string rest;
        if ((fields >> board >> score) && !(fields >> rest)) boards[board].push_back(score);
    }
    for (auto& [board, scores] : boards) std::sort(scores.begin(), scores.end(), std::greater<>());
    return boards;
}

bool isWebAddress(const std::string& url) { return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0; }

// The browser is another process: started without a shell, the address as one argument,
// and reaped by a thread of its own so the game never waits for it.
void openInBrowser(const std::string& url) {
#ifdef __EMSCRIPTEN__
    // A page has no processes to start; the web host opens addresses itself.
    engine::logTag(kTag, "no browser to start for %s", url.c_str());
#else
    if (engine::desktop::currentOptions().headless || !SDL_WasInit(SDL_INIT_VIDEO)) {
        engine::logTag(kTag, "no window, so no browser for %s", url.c_str());
        return;
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        engine::logTag(kTag, "cannot start xdg-open for %s: %s", url.c_str(), std::strerror(rc));
        return;
    }
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
#endif
}
}  // namespace

DesktopHost* DesktopHost::getInstance() {
    static DesktopHost host;
    return &host;
}

std::string DesktopHost::pathOf(const char* file) const {
    return engine::FileUtils::getInstance()->getWritablePath() + file;
}

std::string DesktopHost::percentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : utf8::sanitize(text)) {
        auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string DesktopHost::shareUrl(std::string_view text) { return kShareUrlPrefix + percentEncode(text); }

void DesktopHost::install() {
    static HostCallLog log(*getInstance(), [](const std::string& line) {
        appendLine(engine::FileUtils::getInstance()->getWritablePath() + kCallsFile, line);
    });
    HostServices::install(&log);
}

void DesktopHost::launchTwitter(int32_t, int64_t, const std::string& text) { share(text, ""); }
void DesktopHost::launchTwitterWithMessage(const std::string& message) { share(message, ""); }
void DesktopHost::launchTwitterWithImage(const std::string& message, const std::string& imagePath) {
    share(message, imagePath);
}
void DesktopHost::oauthLaunchTwitterWithMessage(const std::string& message) { share(message, ""); }
void DesktopHost::oauthLaunchTwitterWithImage(const std::string& message, const std::string& imagePath) {
    share(message, imagePath);
}

void DesktopHost::launchWebView(const std::string& page) { openWebPage(page); }
void DesktopHost::addWebView(const std::string& page) { openWebPage(page); }

void DesktopHost::reportFlurryWithGameCount(int32_t count) { appendAnalytics("game_count", std::to_string(count)); }
void DesktopHost::reportFlurryWithEvent(const std::string& event) { appendAnalytics("event", event); }

void DesktopHost::rankingReportScore(int64_t score, int32_t board) { reportScore(score, board); }
void DesktopHost::rankingShowLeaderBoard(int32_t board) { showLeaderboard(board); }

void DesktopHost::showIndicator() { setBusyCursor(true); }
void DesktopHost::hideIndicator() { setBusyCursor(false); }

void DesktopHost::showWallAd() { engine::logTag(kTag, "no ads on the desktop: showWallAd()"); }
void DesktopHost::showOptionalAd(int32_t count) {
    engine::logTag(kTag, "no ads on the desktop: showOptionalAd(%d)", count);
}
void DesktopHost::showOptionalAdRank() { engine::logTag(kTag, "no ads on the desktop: showOptionalAdRank()"); }
void DesktopHost::showExitAd() { engine::logTag(kTag, "no ads on the desktop: showExitAd()"); }
void DesktopHost::showPopAdInterstitialWithTag(const std::string& tag) {
    engine::logTag(kTag, "no ads on the desktop: showPopAdInterstitialWithTag(\"%s\")", oneLine(tag).c_str());
}

void DesktopHost::showReviewPopup() { engine::logTag(kTag, "no review prompt on the desktop: showReviewPopup()"); }
bool DesktopHost::showPopAdReviewRequestWithTag(const std::string& tag) {
    engine::logTag(kTag, "no review prompt on the desktop: showPopAdReviewRequestWithTag(\"%s\")",
                   oneLine(tag).c_str());
    return false;
}

void DesktopHost::showNuvelLocalNotification(const std::string& message, int32_t seconds, const std::string& key) {
    engine::logTag(kTag, "no notifications on the desktop: \"%s\" in %d s (\"%s\")", oneLine(message).c_str(), seconds,
                   oneLine(key).c_str());
}
void DesktopHost::cancelNuvelLocalNotification(const std::string& key) {
    engine::logTag(kTag, "no notifications on the desktop: cancel \"%s\"", oneLine(key).c_str());
}
void DesktopHost::showHintAlert(const std::string& message, int32_t value) {
    engine::logTag(kTag, "no hint alert on the desktop: \"%s\" (%d)", oneLine(message).c_str(), value);
}

// The desktop cannot vouch for the network; the game treats false as "offline".
bool DesktopHost::getIsConnected() { return false; }

void DesktopHost::open(const std::string& url) {
    if (opener_)
        opener_(url);
    else
        openInBrowser(url);
}

void DesktopHost::share(const std::string& text, const std::string& imagePath) {
    if (!imagePath.empty()) {
        lastImage_ = imagePath;
        // The share page takes text only; the picture stays where the capture put it.
        engine::logTag(kTag, "share image: %s", oneLine(imagePath).c_str());
    }
    open(shareUrl(text));
}

void DesktopHost::openWebPage(const std::string& page) {
    std::string key = kWebPageKeyPrefix + page;
    std::string url = engine::SettingsStore::getInstance()->getStringForKey(key, "");
    if (url.empty()) {
        engine::logTag(kTag, "no address for the web page \"%s\" (setting \"%s\")", oneLine(page).c_str(),
                       oneLine(key).c_str());
        return;
    }
    // Only web addresses: a setting must not make the player open files or run programs.
    if (!isWebAddress(url)) {
        engine::logTag(kTag, "not a web address for the web page \"%s\": %s", oneLine(page).c_str(),
                       oneLine(url).c_str());
        return;
    }
    open(url);
}

void DesktopHost::appendAnalytics(const std::string& kind, const std::string& value) {
    const std::string path = pathOf(kAnalyticsFile);
    if (!appendLine(path, localTimestamp() + "\t" + kind + "\t" + oneLine(value)) || analyticsLimit_ == 0) return;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.size() <= analyticsLimit_) return;
    // The oldest lines go, down to half the limit, so that trimming is rare.
    size_t from = text.size() - analyticsLimit_ / 2;
    size_t cut = text.rfind('\n', from - 1);
    writeFileAtomically(path, text.substr(cut == std::string::npos ? from : cut + 1));
}

std::vector<int64_t> DesktopHost::getLeaderboard(int board) const {
    auto boards = readLeaderboards(pathOf(kLeaderboardFile));
    return boards[board];
}

void DesktopHost::reportScore(int64_t score, int board) {
    auto boards = readLeaderboards(pathOf(kLeaderboardFile));
    std::vector<int64_t>& scores = boards[board];
    scores.insert(std::upper_bound(scores.begin(), scores.end(), score, std::greater<>()), score);
    if (scores.size() > kLeaderboardSize) scores.resize(kLeaderboardSize);
    std::string content;
    for (auto& [b, list] : boards)
        for (int64_t s : list) content += std::to_string(b) + " " + std::to_string(s) + "\n";
    writeFileAtomically(pathOf(kLeaderboardFile), content);
}

void DesktopHost::showLeaderboard(int board) {
    std::vector<int64_t> scores = getLeaderboard(board);
    if (scores.empty()) {
        engine::logTag(kTag, "leaderboard %d: no scores yet", board);
        return;
    }
    std::string list;
    for (size_t i = 0; i < scores.size(); ++i)
        list += (i ? ", " : "") + std::to_string(i + 1) + ". " + std::to_string(scores[i]) + " m";
    engine::logTag(kTag, "leaderboard %d: %s", board, list.c_str());
}

void DesktopHost::setBusyCursor(bool busy) {
    // Cursors need the video subsystem, which the player starts only with a window.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (!busy) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        return;
    }
    if (!waitCursor_) waitCursor_ = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    if (waitCursor_) SDL_SetCursor(waitCursor_);
}
