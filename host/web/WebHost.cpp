#include "web/WebHost.h"

#include "Platform/HostCallLog.h"
#include "engine/base/Log.h"

// WebHost.js
extern "C" {
void web_host_record_call(const char* line);
void web_host_open_tab(const char* url);
int web_host_share_sheet(const char* text);
int web_host_is_online();
}

WebHost::WebHost() {
    setUrlOpener([](const std::string& url) { web_host_open_tab(url.c_str()); });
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

void WebHost::share(const std::string& text) {
    if (!web_host_share_sheet(text.c_str())) web_host_open_tab(shareUrl(text).c_str());
}

void WebHost::launchTwitter(int32_t, int64_t, const std::string& text) { share(text); }
void WebHost::launchTwitterWithMessage(const std::string& message) { share(message); }
// The picture stays in the page's memory: a share page takes text only.
void WebHost::launchTwitterWithImage(const std::string& message, const std::string&) { share(message); }
void WebHost::oauthLaunchTwitterWithMessage(const std::string& message) { share(message); }
void WebHost::oauthLaunchTwitterWithImage(const std::string& message, const std::string&) { share(message); }

bool WebHost::getIsConnected() { return web_host_is_online() != 0; }
