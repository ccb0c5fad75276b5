#include "desktop/DesktopHost.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Game/GameStore.h"
#include "Platform/HostCallLog.h"
#include "Platform/NativeBridge.h"
#include "Platform/Utf8.h"
#include "Utils/RandomHelper.h"
#include "engine/base/Log.h"
#include "engine/base/TextLines.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Node.h"
#include "engine/storage/SettingsStore.h"

extern char** environ;

namespace {
// The host's name and place in its log lines (the web page's services are these too).
const char* kTag = "DesktopHost";
const char* g_place = "on the desktop";

// One write of a whole line, so that lines of concurrent writers never interleave. A write cut
// short (a full disk) is taken back, so the file never ends in a torn line.
bool appendLine(const std::string& path, const std::string& line) {
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        engine::logTag(kTag, "cannot append to %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    std::string data = line + "\n";
    ssize_t n = ::write(fd, data.data(), data.size());
    int err = n < 0 ? errno : ENOSPC;
    if (n > 0 && n != static_cast<ssize_t>(data.size())) {
        // O_APPEND put this write at the end: the part written ends where the offset now is.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end < n || ::ftruncate(fd, end - n) != 0)
            engine::logTag(kTag, "cannot take back a torn line in %s: %s", path.c_str(), std::strerror(errno));
    }
    ::close(fd);
    if (n != static_cast<ssize_t>(data.size())) {
        engine::logTag(kTag, "cannot append to %s: %s", path.c_str(), std::strerror(err));
        return false;
    }
    return true;
}

// A file written whole: a temporary of its own beside it (two writers never share one),
// flushed to disk, renamed over it.
bool writeFileAtomically(const std::string& path, const std::string& content) {
    std::string tmp = path + ".XXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        engine::logTag(kTag, "cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // mkstemp makes it private; the file it replaces was readable.
    ::fchmod(fd, 0644);
    ssize_t n = ::write(fd, content.data(), content.size());
    int err = n < 0 ? errno : ENOSPC;
    bool ok = n == static_cast<ssize_t>(content.size());
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    ::close(fd);
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        engine::logTag(kTag, "cannot write %s: %s", path.c_str(), std::strerror(err));
        ::unlink(tmp.c_str());
    }
    return ok;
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

bool isStreamSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A whole number from at, read as a stream's >> reads one: white space skipped, an optional sign,
// then digits up to the first other character, and none that does not fit.
template <typename T>
bool readNumber(std::string_view s, size_t& at, T& out) {
    while (at < s.size() && isStreamSpace(s[at])) ++at;
    const size_t sign = at;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    const size_t digits = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == digits) return false;
    const char* first = s.data() + (s[sign] == '+' ? digits : sign);
    return std::from_chars(first, s.data() + at, out).ec == std::errc();
}

// A line of the leaderboard file, "board score" with white space around and between, read as it
// always has been (the file was read with streams).
bool readBoardLine(std::string_view line, int& board, long long& score) {
    size_t at = 0;
    if (!readNumber(line, at, board) || !readNumber(line, at, score)) return false;
    while (at < line.size() && isStreamSpace(line[at])) ++at;
    return at == line.size();
}

// The leaderboard file: "board score" lines; lines of another shape are skipped.
std::map<int, std::vector<int64_t>> readLeaderboards(const std::string& path) {
    // A rewrite cut short by a kill leaves its temporary; one player holds the folder (its
    // lock), so what is there at the first look is nobody's.
    static std::set<std::string> cleaned;
    if (cleaned.insert(path).second) {
        if (int stale = engine::FileUtils::removeTemporariesOf(path))
            engine::logTag(kTag, "removed %d temporary file%s of %s left by a write that was cut short", stale,
                           stale == 1 ? "" : "s", path.c_str());
    }
    std::map<int, std::vector<int64_t>> boards;
    // Ten scores a board: anything far bigger is not ours.
    constexpr size_t kMaxBytes = 1 << 20;
    std::string text;
    if (int err = engine::FileUtils::readRegularFile(path, kMaxBytes, text); err != 0 && err != ENOENT)
        engine::logTag(kTag, "cannot read %s: %s", path.c_str(),
                       engine::FileUtils::describeReadError(err, kMaxBytes).c_str());
    size_t at = 0;
    std::string_view line;
    int board = 0;
    long long score = 0;
    while (engine::nextLine(text, at, line))
        if (readBoardLine(line, board, score)) boards[board].push_back(score);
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
    // A headless player starts no video (nor do the tests): no window, no browser.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        engine::logDebugTag(kTag, "no window, so no browser for %s", url.c_str());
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

#ifndef __EMSCRIPTEN__
#include "desktop/HttpTransport.h"
#endif

DesktopHost::DesktopHost() {
#ifndef __EMSCRIPTEN__
    transport_ = std::make_unique<HttpTransport>();
#endif
    setRankingTransport(std::move(transport_));
}

DesktopHost::~DesktopHost() = default;

DesktopHost* DesktopHost::getInstance() {
    static DesktopHost host;
    return &host;
}

void DesktopHost::setLogNames(const char* tag, const char* place) {
    kTag = tag;
    g_place = place;
}

void DesktopHost::setRankingTransport(std::unique_ptr<RankingTransport> transport) {
    const std::string url = ranking_ ? ranking_->getBaseUrl() : "", board = ranking_ ? ranking_->getBoard() : "normal";
    transport_ = std::move(transport);
    ranking_.reset();
    if (transport_)
        ranking_ = std::make_unique<RankingClient>(*transport_, [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        });
    if (ranking_) ranking_->configure(url, board);
}

void DesktopHost::setLeaderboard(const std::string& baseUrl, const std::string& board) {
    if (!ranking_) return;
    ranking_->configure(baseUrl, board);
    if (baseUrl.empty()) {
        RandomHelper::setRunSeedSource({});
        return;
    }
    RandomHelper::setRunSeedSource([this] { return ranking_->takeRunSeed(); });
    engine::logTag(kTag, "runs are played for the world ranking at %s (%s board)", oneLine(baseUrl).c_str(),
                   board.c_str());
}

void DesktopHost::fetch(const std::string& url, RankingTransport::Done done) {
    if (!transport_) return done({});
    keepPolling();
    transport_->send("", {"GET", url, "", ""}, std::move(done));
}

void DesktopHost::onSceneEnter(int32_t code) {
    if (!ranking_ || !ranking_->getIsEnabled()) return;
    keepPolling();
    ranking_->sceneEntered(code == static_cast<int32_t>(GameSceneCode::Game));
}

void DesktopHost::keepPolling() {
    // Answers come in between frames: look for them a few times a second, on the game's thread.
    engine::Director* director = engine::Director::getInstance();
    if (tickedOn_ == director && ticker_) return;
    ticker_ = engine::Node::create();
    tickedOn_ = director;
    director->getScheduler()->schedule([this](float) { ranking_->poll(); }, ticker_.get(), 0.1f,
                                       engine::Scheduler::kRepeatForever, 0, "ranking");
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

void DesktopHost::rankingReportScore(int64_t score, int32_t board) {
    reportScore(score, board);
    if (!ranking_ || !ranking_->getIsEnabled()) return;
    // The run's death has just been committed to the store; its replay goes with its ticket.
    if (const auto& run = GameStore::getLastRun()) ranking_->runEnded(*run);
}

void DesktopHost::rankingShowLeaderBoard(int32_t board) {
    if (ranking_ && ranking_->getIsEnabled())
        open(ranking_->rankingPageUrl());
    else
        showLeaderboard(board);
}

void DesktopHost::showIndicator() { setBusyCursor(true); }
void DesktopHost::hideIndicator() { setBusyCursor(false); }

void DesktopHost::showWallAd() { engine::logDebugTag(kTag, "no ads %s: showWallAd()", g_place); }
void DesktopHost::showOptionalAd(int32_t count) {
    engine::logDebugTag(kTag, "no ads %s: showOptionalAd(%d)", g_place, count);
}
void DesktopHost::showOptionalAdRank() { engine::logDebugTag(kTag, "no ads %s: showOptionalAdRank()", g_place); }
void DesktopHost::showExitAd() { engine::logDebugTag(kTag, "no ads %s: showExitAd()", g_place); }
void DesktopHost::showPopAdInterstitialWithTag(const std::string& tag) {
    engine::logDebugTag(kTag, "no ads %s: showPopAdInterstitialWithTag(\"%s\")", g_place, oneLine(tag).c_str());
}

void DesktopHost::showReviewPopup() { engine::logDebugTag(kTag, "no review prompt %s: showReviewPopup()", g_place); }
bool DesktopHost::showPopAdReviewRequestWithTag(const std::string& tag) {
    engine::logDebugTag(kTag, "no review prompt %s: showPopAdReviewRequestWithTag(\"%s\")", g_place,
                        oneLine(tag).c_str());
    return false;
}

void DesktopHost::showNuvelLocalNotification(const std::string& message, int32_t seconds, const std::string& key) {
    engine::logDebugTag(kTag, "no notifications %s: \"%s\" in %d s (\"%s\")", g_place, oneLine(message).c_str(),
                        seconds, oneLine(key).c_str());
}
void DesktopHost::cancelNuvelLocalNotification(const std::string& key) {
    engine::logDebugTag(kTag, "no notifications %s: cancel \"%s\"", g_place, oneLine(key).c_str());
}
void DesktopHost::showHintAlert(const std::string& message, int32_t value) {
    engine::logDebugTag(kTag, "no hint alert %s: \"%s\" (%d)", g_place, oneLine(message).c_str(), value);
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
    std::string text;
    engine::FileUtils::readRegularFile(path, SIZE_MAX, text);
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
