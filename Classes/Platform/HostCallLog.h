#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/HostServices.h"

// Host services that write every call down, then pass it on: what the desktop and web hosts
// put in front of their own services so that tests and anyone debugging can see what reached
// the host. Each call is one JSON object on one line, {"method":"onSceneEnter","args":[1]},
// named as the host contract names it.
class HostCallLog : public HostServices {
public:
    using Arg = std::variant<int32_t, int64_t, float, std::string>;
    using Sink = std::function<void(const std::string& line)>;

    // `services` (not owned) serves the calls after they are written to `sink`.
    HostCallLog(HostServices& services, Sink sink) : services_(services), sink_(std::move(sink)) {}
    bool getCanShareImages() override { return services_.getCanShareImages(); }

    // The JSON line of one call, without a line break. Strings are made valid UTF-8 first;
    // floats keep nine significant digits, so they read back exactly.
    static std::string toJsonLine(const char* method, const std::vector<Arg>& args);

    void setWindowSize(float width, float height) override;
    void onSceneEnter(int32_t code) override;
    void rankingShowLeaderBoard(int32_t board) override;
    void rankingReportScore(int64_t score, int32_t board) override;
    void launchWebView(const std::string& page) override;
    void addWebView(const std::string& page) override;
    void closeWebView() override;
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

private:
    void write(const char* method, std::vector<Arg> args = {});

    HostServices& services_;
    Sink sink_;
};
