#include "Platform/NativeBridge.h"

#include <string>

#include "Platform/HostServices.h"

namespace {
std::string text(const char* s) { return s ? s : ""; }

template <class F>
void send(F&& call) {
    if (HostServices* host = HostServices::installed()) call(*host);
}

template <class F>
bool ask(F&& call) {
    HostServices* host = HostServices::installed();
    return host && call(*host);
}
}  // namespace

extern "C" {

void setWindowSize(float width, float height) {
    send([&](HostServices& h) { h.setWindowSize(width, height); });
}

void onSceneEnter(int code) {
    send([&](HostServices& h) { h.onSceneEnter(code); });
}

void rankingShowLeaderBoard(int board) {
    send([&](HostServices& h) { h.rankingShowLeaderBoard(board); });
}

void rankingReportScore(int64_t score, int board) {
    send([&](HostServices& h) { h.rankingReportScore(score, board); });
}

void launchWebView(const char* page) {
    send([&](HostServices& h) { h.launchWebView(text(page)); });
}

void addWebViewJNI(const char* page) {
    send([&](HostServices& h) { h.addWebView(text(page)); });
}

void closeWebViewJNI() {
    send([&](HostServices& h) { h.closeWebView(); });
}

void launchTwitter(int value, int64_t number, const char* message) {
    send([&](HostServices& h) { h.launchTwitter(value, number, text(message)); });
}

void launchTwitterWithMessage(const char* message) {
    send([&](HostServices& h) { h.launchTwitterWithMessage(text(message)); });
}

void launchTwitterWithImage(const char* message, const char* imagePath) {
    send([&](HostServices& h) { h.launchTwitterWithImage(text(message), text(imagePath)); });
}

void oauthLaunchTwitterWithMessage(const char* message) {
    send([&](HostServices& h) { h.oauthLaunchTwitterWithMessage(text(message)); });
}

void oauthLaunchTwitterWithImage(const char* message, const char* imagePath) {
    send([&](HostServices& h) { h.oauthLaunchTwitterWithImage(text(message), text(imagePath)); });
}

void showReviewPopup() {
    send([&](HostServices& h) { h.showReviewPopup(); });
}

bool showPopAdReviewRequestWithTag(const char* tag) {
    return ask([&](HostServices& h) { return h.showPopAdReviewRequestWithTag(text(tag)); });
}

void reportFlurryWithGameCount(int count) {
    send([&](HostServices& h) { h.reportFlurryWithGameCount(count); });
}

void reportFlurryWithEvent(const char* event) {
    send([&](HostServices& h) { h.reportFlurryWithEvent(text(event)); });
}

void showWallAd() {
    send([&](HostServices& h) { h.showWallAd(); });
}

void showInterstitialAdWithCount(int count) {
    send([&](HostServices& h) { h.showOptionalAd(count); });
}

void showInterstitialAdEveryTime() {
    send([&](HostServices& h) { h.showOptionalAdRank(); });
}

void showExitAd() {
    send([&](HostServices& h) { h.showExitAd(); });
}

void showPopAdInterstitialWithTag(const char* tag) {
    send([&](HostServices& h) { h.showPopAdInterstitialWithTag(text(tag)); });
}

void showNuvelLocalNotification(const char* message, int seconds, const char* key) {
    send([&](HostServices& h) { h.showNuvelLocalNotification(text(message), seconds, text(key)); });
}

void cancelNuvelLocalNotification(const char* key) {
    send([&](HostServices& h) { h.cancelNuvelLocalNotification(text(key)); });
}

void showIndicator() {
    send([&](HostServices& h) { h.showIndicator(); });
}

void hideIndicator() {
    send([&](HostServices& h) { h.hideIndicator(); });
}

void showHintAlert(const char* message, int value) {
    send([&](HostServices& h) { h.showHintAlert(text(message), value); });
}

bool getIsConnected() {
    return ask([&](HostServices& h) { return h.getIsConnected(); });
}

bool getIsNeedToDisplay() { return true; }

}  // extern "C"
