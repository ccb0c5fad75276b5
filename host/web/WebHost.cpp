/*
 * Answers host calls in the web page by passing them to the page's JavaScript functions, and
 * leaves the rest to the desktop host it derives from. install() wraps the single instance in a
 * call log and registers that wrapper as the host. Ranking requests go out through the page's
 * fetch under a number, and poll() later matches the answers to their callbacks.
 */
#include "web/WebHost.h"

#include <cstdlib>
#include <map>

#include "Platform/HostCallLog.h"
#include "engine/base/Log.h"

// WebHost.js
extern "C" {
void web_host_record_call(const char* line);
void web_host_open_tab(const char* url);
int web_host_share_sheet(const char* text, const char* imagePath);
int web_host_can_share_files();
int web_host_is_online();
void web_host_indicator(int shown);
void web_host_fetch(int id, const char* url, const char* method, const char* body, const char* bearer);
char* web_host_fetch_next();
char* web_host_page_origin();
}

namespace {
// The page's fetch: answers wait in the page until poll() takes them, on the game's thread.
class FetchTransport : public RankingTransport {
public:
    void send(const std::string& baseUrl, const RankingRequest& r, Done done) override {
        const int id = next++;
        // JavaScript gets only the number, which comes back with the answer; the callback itself
        // waits here.
        waiting[id] = std::move(done);
        web_host_fetch(id, (baseUrl + r.path).c_str(), r.method.c_str(), r.body.c_str(), r.bearer.c_str());
    }
    void poll() override {
        while (char* answer = web_host_fetch_next()) {
            // "id\nstatus\nbody"
            char* end = nullptr;
            const long id = std::strtol(answer, &end, 10);
            RankingResponse response;
            // Each strtol leaves end on the newline after its number: "7\n200\n{}" gives id 7,
            // status 200 and body "{}". Without the first newline the status stays 0, which means
            // no answer. The body is copied, newlines included, before the buffer it points into
            // is freed.
            if (*end == '\n') response.status = static_cast<int>(std::strtol(end + 1, &end, 10));
            if (*end == '\n') response.body = end + 1;
            std::free(answer);
            auto it = waiting.find(static_cast<int>(id));
            if (it == waiting.end()) continue;
            // The entry leaves the map before the callback runs, so a callback runs at most once
            // and may itself send a new request.
            Done done = std::move(it->second);
            waiting.erase(it);
            done(response);
        }
    }

private:
    int next = 1;
    std::map<int, Done> waiting;
};
}  // namespace

std::string WebHost::pageOrigin() {
    char* origin = web_host_page_origin();
    std::string out = origin ? origin : "";
    // The page allocates the string and this side frees it; free accepts null.
    std::free(origin);
    return out;
}

WebHost::WebHost() {
    setUrlOpener([](const std::string& url) { web_host_open_tab(url.c_str()); });
    setLogNames("WebHost", "in the web page");
    // The page's storage writes the file whole with every save.
    setAnalyticsLimit(kAnalyticsLimit);
    setRankingTransport(std::make_unique<FetchTransport>());
}

WebHost* WebHost::getInstance() {
    static WebHost host;
    return &host;
}

void WebHost::install() {
    // Static, so that the pointer given to the bridge stays valid after install() returns.
    static HostCallLog log(*getInstance(), [](const std::string& line) { web_host_record_call(line.c_str()); });
    HostServices::install(&log);
}

void WebHost::launchWebView(const std::string&) { web_host_open_tab(kAboutPage); }
void WebHost::addWebView(const std::string&) { web_host_open_tab(kAboutPage); }
void WebHost::showWallAd() { web_host_open_tab(kAboutPage); }

void WebHost::share(const std::string& text, const std::string& imagePath) {
    // Zero from the sheet means it did not take the share; the tab then gets the text without the
    // picture.
    if (!web_host_share_sheet(text.c_str(), imagePath.c_str())) web_host_open_tab(shareUrl(text).c_str());
}

bool WebHost::getIsConnected() { return web_host_is_online() != 0; }
void WebHost::showIndicator() { web_host_indicator(1); }
void WebHost::hideIndicator() { web_host_indicator(0); }
bool WebHost::getCanShareImages() { return web_host_can_share_files() != 0; }
