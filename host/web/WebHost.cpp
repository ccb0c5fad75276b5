#include "web/WebHost.h"

#include "Platform/HostCallLog.h"
#include "engine/base/Log.h"

// WebHost.js
extern "C" {
void web_host_record_call(const char* line);
void web_host_open_tab(const char* url);
int web_host_share_sheet(const char* text, const char* imagePath);
int web_host_can_share_files();
int web_host_is_online();
}

WebHost::WebHost() {
    setUrlOpener([](const std::string& url) { web_host_open_tab(url.c_str()); });
    setLogNames("WebHost", "in the web page");
    // The page's storage writes the file whole with every save.
    setAnalyticsLimit(kAnalyticsLimit);
}

WebHost* WebHost::getInstance() {
    static WebHost host;
    return &host;
}

void WebHost::install() {
    static HostCallLog log(*getInstance(), [](const std::string& line) { web_host_record_call(line.c_str()); });
    HostServices::install(&log);
}

void WebHost::launchWebView(const std::string&) { web_host_open_tab(kAboutPage); }
void WebHost::addWebView(const std::string&) { web_host_open_tab(kAboutPage); }
void WebHost::showWallAd() { web_host_open_tab(kAboutPage); }

void WebHost::share(const std::string& text, const std::string& imagePath) {
    if (!web_host_share_sheet(text.c_str(), imagePath.c_str())) web_host_open_tab(shareUrl(text).c_str());
}

void WebHost::launchTwitter(int32_t, int64_t, const std::string& text) { share(text, ""); }
void WebHost::launchTwitterWithMessage(const std::string& message) { share(message, ""); }
void WebHost::launchTwitterWithImage(const std::string& message, const std::string& imagePath) {
    share(message, imagePath);
}
void WebHost::oauthLaunchTwitterWithMessage(const std::string& message) { share(message, ""); }
void WebHost::oauthLaunchTwitterWithImage(const std::string& message, const std::string& imagePath) {
    share(message, imagePath);
}

bool WebHost::getIsConnected() { return web_host_is_online() != 0; }
bool WebHost::getCanShareImages() { return web_host_can_share_files() != 0; }
