#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/HostCall.h"

struct SDL_Cursor;

// The host app's services for the desktop player: sharing opens the browser's share page,
// web pages open configured addresses, analytics and leaderboards are kept in small files of
// the writable folder, the busy indicator is the wait cursor, and ads and review prompts are
// only logged. Every call is first appended to "host-calls.jsonl" in the writable folder,
// one JSON object a line, so that tests and anyone debugging can see what reached the host.
// Nothing here waits on another process.
class DesktopHost {
public:
    static constexpr const char* kCallsFile = "host-calls.jsonl";
    static constexpr const char* kAnalyticsFile = "analytics.log";
    static constexpr const char* kLeaderboardFile = "leaderboard.txt";
    static constexpr const char* kShareUrlPrefix = "https://twitter.com/intent/tweet?text=";
    // Settings key of a web page's address: this prefix and the page name.
    static constexpr const char* kWebPageKeyPrefix = "webview_";
    // Scores kept per board.
    static constexpr size_t kLeaderboardSize = 10;

    static DesktopHost* getInstance();

    // Records the call, then serves it; answers a boolean host method (false otherwise).
    bool handleCall(const HostCall& call);

    // Where addresses are opened. The default starts xdg-open for a player with a window and
    // only logs otherwise (headless runs and tests never open a browser); tests capture here.
    using UrlOpener = std::function<void(const std::string& url)>;
    void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

    // The image of the last share that came with one; "" before any.
    const std::string& getLastSharedImagePath() const { return lastImage_; }

    // Scores of a board in the local leaderboard file, highest first.
    std::vector<int64_t> getLeaderboard(int board) const;

    // The share page for a text: kShareUrlPrefix and the text percent-encoded as UTF-8.
    static std::string shareUrl(std::string_view text);
    // Every byte but A-Z a-z 0-9 - . _ ~ as %XX; malformed UTF-8 becomes U+FFFD first.
    static std::string percentEncode(std::string_view text);
    // The call as one JSON object, {"method":"...","args":[...]}, without a line break.
    static std::string toJsonLine(const HostCall& call);

private:
    void open(const std::string& url);
    void share(const std::string& text, const std::string& imagePath);
    void openWebPage(const std::string& page);
    void appendAnalytics(const std::string& kind, const std::string& value);
    void reportScore(int64_t score, int board);
    void showLeaderboard(int board);
    void setBusyCursor(bool busy);
    std::string pathOf(const char* file) const;

    UrlOpener opener_;
    std::string lastImage_;
    SDL_Cursor* waitCursor_ = nullptr;
};
