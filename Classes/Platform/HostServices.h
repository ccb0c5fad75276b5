#pragma once
#include <cstdint>
#include <string>

// What the game asks of its host app: one operation for each method of the host contract, with
// the same name and argument order as the host's methods (host/java's HostServices mirrors it).
// One implementation is installed at start-up: JNI on the phone (and on a desktop JVM in the
// tests), the desktop player's services, or the web page's. The bridge functions of
// NativeBridge.h are the game's only way in. Called on the game's thread; strings are UTF-8.
class HostServices {
public:
    virtual ~HostServices() = default;

    // The services every bridge function reaches from now on; not owned, and it must outlive
    // its installation. Null: no host, every call does nothing and booleans answer false.
    static void install(HostServices* services);
    static HostServices* installed();

    // Not a host call: whether a share may carry a picture, so that none is captured in vain.
    virtual bool getCanShareImages() { return true; }

    virtual void setWindowSize(float width, float height) = 0;
    virtual void onSceneEnter(int32_t code) = 0;

    virtual void rankingShowLeaderBoard(int32_t board) = 0;
    virtual void rankingReportScore(int64_t score, int32_t board) = 0;

    virtual void launchWebView(const std::string& page) = 0;
    virtual void addWebView(const std::string& page) = 0;
    virtual void closeWebView() = 0;

    virtual void launchTwitter(int32_t value, int64_t number, const std::string& text) = 0;
    virtual void launchTwitterWithMessage(const std::string& message) = 0;
    virtual void launchTwitterWithImage(const std::string& message, const std::string& imagePath) = 0;
    virtual void oauthLaunchTwitterWithMessage(const std::string& message) = 0;
    virtual void oauthLaunchTwitterWithImage(const std::string& message, const std::string& imagePath) = 0;

    virtual void showReviewPopup() = 0;
    virtual bool showPopAdReviewRequestWithTag(const std::string& tag) = 0;

    virtual void reportFlurryWithGameCount(int32_t count) = 0;
    virtual void reportFlurryWithEvent(const std::string& event) = 0;

    virtual void showWallAd() = 0;
    virtual void showOptionalAd(int32_t count) = 0;
    virtual void showOptionalAdRank() = 0;
    virtual void showExitAd() = 0;
    virtual void showPopAdInterstitialWithTag(const std::string& tag) = 0;

    virtual void showNuvelLocalNotification(const std::string& message, int32_t seconds, const std::string& key) = 0;
    virtual void cancelNuvelLocalNotification(const std::string& key) = 0;

    virtual void showIndicator() = 0;
    virtual void hideIndicator() = 0;

    virtual void showHintAlert(const std::string& message, int32_t value) = 0;

    virtual bool getIsConnected() = 0;
};
