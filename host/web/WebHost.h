#pragma once
#include <string>

#include "desktop/DesktopHost.h"

// The host app's services for the web page. As on the desktop (leaderboard and analytics files
// in the data folder, which the page keeps in the browser's storage; ads and review prompts
// logged; web pages from their settings), except: sharing uses the browser's share sheet where
// there is one and otherwise opens the desktop's share page in a new tab, addresses open in a
// new tab, and the network state is the browser's. Installed, every call is also a console
// line in the form of host-calls.jsonl and an object in the page's Module.hostCalls array.
class WebHost : public DesktopHost {
public:
    static constexpr size_t kAnalyticsLimit = 16 * 1024;

    static WebHost* getInstance();
    static void install();

    void launchTwitter(int32_t value, int64_t number, const std::string& text) override;
    void launchTwitterWithMessage(const std::string& message) override;
    void launchTwitterWithImage(const std::string& message, const std::string& imagePath) override;
    void oauthLaunchTwitterWithMessage(const std::string& message) override;
    void oauthLaunchTwitterWithImage(const std::string& message, const std::string& imagePath) override;
    bool getIsConnected() override;

private:
    WebHost();
    void share(const std::string& text);
};
