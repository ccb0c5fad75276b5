#include "web/WebHost.h"

#include <emscripten.h>

#include "Platform/HostCallLog.h"
#include "engine/base/Log.h"

namespace {
EM_JS(void, webRecordHostCall, (const char* line), {
  var text = UTF8ToString(line);
  (Module['hostCalls'] = Module['hostCalls'] || []).push(JSON.parse(text));
  console.log(text);
});

EM_JS(void, webOpenTab, (const char* url), {
  window.open(UTF8ToString(url), '_blank', 'noopener');
});

// True when the share sheet took the text.
EM_JS(int, webShareSheet, (const char* text), {
  if (typeof navigator.share !== 'function') return 0;
  navigator.share({ text: UTF8ToString(text) }).catch(function(e) {
    // The player closing the sheet is no fault.
    if (e.name !== 'AbortError') console.warn('share sheet: ' + e);
  });
  return 1;
});

EM_JS(int, webIsOnline, (), { return navigator.onLine ? 1 : 0; });
}  // namespace

WebHost::WebHost() {
    setUrlOpener([](const std::string& url) { webOpenTab(url.c_str()); });
}

WebHost* WebHost::getInstance() {
    static WebHost host;
    return &host;
}

void WebHost::install() {
    static HostCallLog log(*getInstance(), [](const std::string& line) { webRecordHostCall(line.c_str()); });
    HostServices::install(&log);
}

void WebHost::share(const std::string& text) {
    if (!webShareSheet(text.c_str())) webOpenTab(shareUrl(text).c_str());
}

void WebHost::launchTwitter(int32_t, int64_t, const std::string& text) { share(text); }
void WebHost::launchTwitterWithMessage(const std::string& message) { share(message); }
// The picture stays in the page's memory: a share page takes text only.
void WebHost::launchTwitterWithImage(const std::string& message, const std::string&) { share(message); }
void WebHost::oauthLaunchTwitterWithMessage(const std::string& message) { share(message); }
void WebHost::oauthLaunchTwitterWithImage(const std::string& message, const std::string&) { share(message); }

bool WebHost::getIsConnected() { return webIsOnline() != 0; }
