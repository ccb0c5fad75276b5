#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/HostServices.h"
#include "desktop/RankingClient.h"
#include "engine/base/Ref.h"

struct SDL_Cursor;
namespace engine {
class Director;
class Node;
}  // namespace engine

// The host app's services for the desktop player: sharing opens the browser's share page,
// web pages open configured addresses, analytics and leaderboards are kept in small files of
// the writable folder, the busy indicator is the wait cursor, and ads and review prompts are
// only logged. Installed, every call is first appended to "host-calls.jsonl" in the writable
// folder (HostCallLog's lines). Nothing here waits on another process.
class DesktopHost : public HostServices {
public:
    static constexpr const char* kCallsFile = "host-calls.jsonl";
    static constexpr const char* kAnalyticsFile = "analytics.log";
    static constexpr const char* kLeaderboardFile = "leaderboard.txt";
    static constexpr const char* kShareUrlPrefix = "https://twitter.com/intent/tweet?text=";
    // Settings key of a web page's address: this prefix and the page name.
    static constexpr const char* kWebPageKeyPrefix = "webview_";
    // Scores kept per board.
    static constexpr size_t kLeaderboardSize = 10;

    DesktopHost();
    ~DesktopHost() override;
    static DesktopHost* getInstance();
    // Makes the desktop services, behind the call log, the host of every bridge function.
    static void install();

    // Where addresses are opened. The default starts xdg-open for a player with a window and
    // only logs otherwise (headless runs and tests never open a browser); tests capture here.
    using UrlOpener = std::function<void(const std::string& url)>;
    void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

    // The name its log lines start with and where it runs ("on the desktop"), for a host built
    // on these services.
    static void setLogNames(const char* tag, const char* place);
    // Above this many bytes (0: no limit) the analytics file drops its oldest lines.
    void setAnalyticsLimit(size_t bytes) { analyticsLimit_ = bytes; }
    // The world ranking: with a service's address, runs start from its tickets and are sent to
    // it, and RANKING opens its ranking page; "" (the default) keeps the local leaderboard file
    // only. board: "normal" or "daily". Kept for the life of the process.
    void setLeaderboard(const std::string& baseUrl, const std::string& board = "normal");
    RankingClient& getRanking() { return *ranking_; }
    // How requests reach the service (the desktop's worker thread unless replaced: the web page's
    // fetch, a test's fake).
    void setRankingTransport(std::unique_ptr<RankingTransport> transport);
    // GET of an address through that transport, answered on the game's thread (the web page
    // fetches a replay to watch this way).
    void fetch(const std::string& url, RankingTransport::Done done);

    // The image of the last share that came with one; "" before any.
    const std::string& getLastSharedImagePath() const { return lastImage_; }

    // Scores of a board in the local leaderboard file, highest first.
    std::vector<int64_t> getLeaderboard(int board) const;

    // The share page for a text: kShareUrlPrefix and the text percent-encoded as UTF-8.
    static std::string shareUrl(std::string_view text);
    // Every byte but A-Z a-z 0-9 - . _ ~ as %XX; malformed UTF-8 becomes U+FFFD first.
    static std::string percentEncode(std::string_view text);
    void setWindowSize(float, float) override {}
    void onSceneEnter(int32_t code) override;
    void rankingShowLeaderBoard(int32_t board) override;
    void rankingReportScore(int64_t score, int32_t board) override;
    void launchWebView(const std::string& page) override;
    void addWebView(const std::string& page) override;
    void closeWebView() override {}
    void launchTwitter(int32_t value, int64_t number, const std::string& text) override;
    void launchTwitterWithMessage(const std::string& message) override;
    void launchTwitterWithImage(const std::string& message, const std::string& imagePath) override;
    void oauthLaunchTwitterWithMessage(const std::string& message) override;
    void oauthLaunchTwitterWithImage(const std::string& message, const std::string& imagePath) override;
    void showReviewPopup() override;
    bool showPopAdReviewRequestWithTag(const std::string& tag) override;
    void reportFlurryWithGameCount(int32_t count) override;
    void reportFlurryWithEvent(const std::string& event) override;
    void showWallAd() override;
    void showOptionalAd(int32_t count) override;
    void showOptionalAdRank() override;
    void showExitAd() override;
    void showPopAdInterstitialWithTag(const std::string& tag) override;
    void showNuvelLocalNotification(const std::string& message, int32_t seconds, const std::string& key) override;
    void cancelNuvelLocalNotification(const std::string& key) override;
    void showIndicator() override;
    void hideIndicator() override;
    void showHintAlert(const std::string& message, int32_t value) override;
    bool getIsConnected() override;

protected:
    // Where every share call of the host arrives: the web host sends it to the browser's sheet.
    virtual void share(const std::string& text, const std::string& imagePath);

private:
    void open(const std::string& url);
    void openWebPage(const std::string& page);
    void appendAnalytics(const std::string& kind, const std::string& value);
    void reportScore(int64_t score, int board);
    void showLeaderboard(int board);
    void setBusyCursor(bool busy);
    std::string pathOf(const char* file) const;

    void keepPolling();

    UrlOpener opener_;
    std::unique_ptr<RankingTransport> transport_;
    std::unique_ptr<RankingClient> ranking_;
    engine::RefPtr<engine::Node> ticker_;
    engine::Director* tickedOn_ = nullptr;
    std::string lastImage_;
    SDL_Cursor* waitCursor_ = nullptr;
    size_t analyticsLimit_ = 0;
};
