#include "Platform/NativeBridge.h"

#include <initializer_list>
#include <string>

#include "Platform/HostDispatch.h"

namespace {
bool send(const char* method, const char* signature, std::initializer_list<HostArg> args = {}) {
    return HostDispatch::call(HostCall{method, signature, std::vector<HostArg>(args)});
}

HostArg text(const char* s) { return std::string(s ? s : ""); }
HostArg i32(int v) { return static_cast<int32_t>(v); }
HostArg i64(int64_t v) { return v; }
}  // namespace

extern "C" {

void setWindowSize(float width, float height) { send("setWindowSize", "(FF)V", {width, height}); }

void onSceneEnter(int code) { send("onSceneEnter", "(I)V", {i32(code)}); }

void rankingShowLeaderBoard(int board) { send("rankingShowLeaderBoard", "(I)V", {i32(board)}); }

void rankingReportScore(int64_t score, int board) { send("rankingReportScore", "(JI)V", {i64(score), i32(board)}); }

void launchWebView(const char* page) { send("launchWebView", "(Ljava/lang/String;)V", {text(page)}); }

void addWebViewJNI(const char* page) { send("addWebView", "(Ljava/lang/String;)V", {text(page)}); }

void closeWebViewJNI() { send("closeWebView", "()V"); }

void launchTwitter(int value, int64_t number, const char* message) {
    send("launchTwitter", "(IJLjava/lang/String;)V", {i32(value), i64(number), text(message)});
}

void launchTwitterWithMessage(const char* message) {
    send("launchTwitterWithMessage", "(Ljava/lang/String;)V", {text(message)});
}

void launchTwitterWithImage(const char* message, const char* imagePath) {
    send("launchTwitterWithImage", "(Ljava/lang/String;Ljava/lang/String;)V", {text(message), text(imagePath)});
}

void oauthLaunchTwitterWithMessage(const char* message) {
    send("oauthLaunchTwitterWithMessage", "(Ljava/lang/String;)V", {text(message)});
}

void oauthLaunchTwitterWithImage(const char* message, const char* imagePath) {
    send("oauthLaunchTwitterWithImage", "(Ljava/lang/String;Ljava/lang/String;)V", {text(message), text(imagePath)});
}

void showReviewPopup() { send("showReviewPopup", "()V"); }

bool showPopAdReviewRequestWithTag(const char* tag) {
    return send("showPopAdReviewRequestWithTag", "(Ljava/lang/String;)Z", {text(tag)});
}

void reportFlurryWithGameCount(int count) { send("reportFlurryWithGameCount", "(I)V", {i32(count)}); }

void reportFlurryWithEvent(const char* event) { send("reportFlurryWithEvent", "(Ljava/lang/String;)V", {text(event)}); }

void showWallAd() { send("showWallAd", "()V"); }

void showInterstitialAdWithCount(int count) { send("showOptionalAd", "(I)V", {i32(count)}); }

void showInterstitialAdEveryTime() { send("showOptionalAdRank", "()V"); }

void showExitAd() { send("showExitAd", "()V"); }

void showPopAdInterstitialWithTag(const char* tag) {
    send("showPopAdInterstitialWithTag", "(Ljava/lang/String;)V", {text(tag)});
}

void showNuvelLocalNotification(const char* message, int seconds, const char* key) {
    send("showNuvelLocalNotification", "(Ljava/lang/String;ILjava/lang/String;)V",
         {text(message), i32(seconds), text(key)});
}

void cancelNuvelLocalNotification(const char* key) {
    send("cancelNuvelLocalNotification", "(Ljava/lang/String;)V", {text(key)});
}

void showIndicator() { send("showIndicator", "()V"); }

void hideIndicator() { send("hideIndicator", "()V"); }

void showHintAlert(const char* message, int value) {
    send("showHintAlert", "(Ljava/lang/String;I)V", {text(message), i32(value)});
}

bool getIsConnected() { return send("getIsConnected", "()Z"); }

bool getIsNeedToDisplay() { return true; }

}  // extern "C"
