#include "Platform/HostCallLog.h"

#include <cmath>
#include <cstdio>

#include "Platform/Utf8.h"

namespace {
void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    for (char c : utf8::sanitize(s)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void appendJsonNumber(std::string& out, float v) {
    if (!std::isfinite(v)) {
        out += "null";
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    out += buf;
}
}  // namespace

std::string HostCallLog::toJsonLine(const char* method, const std::vector<Arg>& args) {
    std::string out = "{\"method\":";
    appendJsonString(out, method ? method : "");
    out += ",\"args\":[";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) out += ',';
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>)
                    appendJsonString(out, v);
                else if constexpr (std::is_same_v<T, float>)
                    appendJsonNumber(out, v);
                else
                    out += std::to_string(v);
            },
            args[i]);
    }
    out += "]}";
    return out;
}

void HostCallLog::write(const char* method, std::vector<Arg> args) {
    if (sink_) sink_(toJsonLine(method, args));
}

void HostCallLog::setWindowSize(float width, float height) {
    write("setWindowSize", {width, height});
    services_.setWindowSize(width, height);
}

void HostCallLog::onSceneEnter(int32_t code) {
    write("onSceneEnter", {code});
    services_.onSceneEnter(code);
}

void HostCallLog::rankingShowLeaderBoard(int32_t board) {
    write("rankingShowLeaderBoard", {board});
    services_.rankingShowLeaderBoard(board);
}

void HostCallLog::rankingReportScore(int64_t score, int32_t board) {
    write("rankingReportScore", {score, board});
    services_.rankingReportScore(score, board);
}

void HostCallLog::launchWebView(const std::string& page) {
    write("launchWebView", {page});
    services_.launchWebView(page);
}

void HostCallLog::addWebView(const std::string& page) {
    write("addWebView", {page});
    services_.addWebView(page);
}

void HostCallLog::closeWebView() {
    write("closeWebView");
    services_.closeWebView();
}

void HostCallLog::launchTwitter(int32_t value, int64_t number, const std::string& text) {
    write("launchTwitter", {value, number, text});
    services_.launchTwitter(value, number, text);
}

void HostCallLog::launchTwitterWithMessage(const std::string& message) {
    write("launchTwitterWithMessage", {message});
    services_.launchTwitterWithMessage(message);
}

void HostCallLog::launchTwitterWithImage(const std::string& message, const std::string& imagePath) {
    write("launchTwitterWithImage", {message, imagePath});
    services_.launchTwitterWithImage(message, imagePath);
}

void HostCallLog::oauthLaunchTwitterWithMessage(const std::string& message) {
    write("oauthLaunchTwitterWithMessage", {message});
    services_.oauthLaunchTwitterWithMessage(message);
}

void HostCallLog::oauthLaunchTwitterWithImage(const std::string& message, const std::string& imagePath) {
    write("oauthLaunchTwitterWithImage", {message, imagePath});
    services_.oauthLaunchTwitterWithImage(message, imagePath);
}

void HostCallLog::showReviewPopup() {
    write("showReviewPopup");
    services_.showReviewPopup();
}

bool HostCallLog::showPopAdReviewRequestWithTag(const std::string& tag) {
    write("showPopAdReviewRequestWithTag", {tag});
    return services_.showPopAdReviewRequestWithTag(tag);
}

void HostCallLog::reportFlurryWithGameCount(int32_t count) {
    write("reportFlurryWithGameCount", {count});
    services_.reportFlurryWithGameCount(count);
}

void HostCallLog::reportFlurryWithEvent(const std::string& event) {
    write("reportFlurryWithEvent", {event});
    services_.reportFlurryWithEvent(event);
}

void HostCallLog::showWallAd() {
    write("showWallAd");
    services_.showWallAd();
}

void HostCallLog::showOptionalAd(int32_t count) {
    write("showOptionalAd", {count});
    services_.showOptionalAd(count);
}

void HostCallLog::showOptionalAdRank() {
    write("showOptionalAdRank");
    services_.showOptionalAdRank();
}

void HostCallLog::showExitAd() {
    write("showExitAd");
    services_.showExitAd();
}

void HostCallLog::showPopAdInterstitialWithTag(const std::string& tag) {
    write("showPopAdInterstitialWithTag", {tag});
    services_.showPopAdInterstitialWithTag(tag);
}

void HostCallLog::showNuvelLocalNotification(const std::string& message, int32_t seconds, const std::string& key) {
    write("showNuvelLocalNotification", {message, seconds, key});
    services_.showNuvelLocalNotification(message, seconds, key);
}

void HostCallLog::cancelNuvelLocalNotification(const std::string& key) {
    write("cancelNuvelLocalNotification", {key});
    services_.cancelNuvelLocalNotification(key);
}

void HostCallLog::showIndicator() {
    write("showIndicator");
    services_.showIndicator();
}

void HostCallLog::hideIndicator() {
    write("hideIndicator");
    services_.hideIndicator();
}

void HostCallLog::showHintAlert(const std::string& message, int32_t value) {
    write("showHintAlert", {message, value});
    services_.showHintAlert(message, value);
}

bool HostCallLog::getIsConnected() {
    write("getIsConnected");
    return services_.getIsConnected();
}
