#pragma once
#include <string>

#include "desktop/DesktopHost.h"

// The host app's services for the web page. As on the desktop (leaderboard and analytics files
// in the data folder, which the page keeps in the browser's storage; ads and review prompts
// logged), except: a share goes to the browser's share sheet with the page's address (and its
// picture, where the browser can share files), and where there is no sheet for it, the share
// page opens in a new tab; the maker's other apps and every web view open the game's own about
// page; addresses open in a new tab, the network state is the browser's, and the indicator is
// the page's. Installed, every
// call is also a console line in the form of host-calls.jsonl and an object in the page's
// Module.hostCalls array.
class WebHost : public DesktopHost {
public:
    static constexpr size_t kAnalyticsLimit = 16 * 1024;
    // A page of the site: what the game is, its version and licence.
    static constexpr const char* kAboutPage = "about.html";

    static WebHost* getInstance();
    static void install();

    void launchWebView(const std::string& page) override;
    void addWebView(const std::string& page) override;
    void showWallAd() override;
    bool getIsConnected() override;
    // The page's own "Loading" box over the game.
    void showIndicator() override;
    void hideIndicator() override;
    bool getCanShareImages() override;
    // The maker's-apps button opens the about page, which is new with each version of the game.
    std::string getMakerPageVersion() override { return kGameVersion; }
    static constexpr const char* kGameVersion = RINGWIRE_VERSION;

    // "http://host:port" of the page: the world ranking's service unless the page names another.
    static std::string pageOrigin();

private:
    WebHost();
    void share(const std::string& text, const std::string& imagePath) override;
};
