#pragma once
#include <cstdint>

// What the game asks of the host app. Each function passes its call to the host services
// installed at start-up (HostServices.h): on the phone one static method of the host's
// activity class through JNI, on the desktop and the web page their own services. A call the
// host cannot take does nothing (boolean functions then answer false), and so does every call
// while no services are installed. Strings are UTF-8; null counts as "".

// Scene codes sent with onSceneEnter; 2 and 5 are never sent.
enum class GameSceneCode : int32_t {
    Game = 0,
    Title = 1,
    Help = 3,
    Pause = 4,
    Result = 6,
};

extern "C" {

void setWindowSize(float width, float height);
void onSceneEnter(int code);

void rankingShowLeaderBoard(int board);
void rankingReportScore(int64_t score, int board);

void launchWebView(const char* page);
void addWebViewJNI(const char* page);
void closeWebViewJNI();

void launchTwitter(int value, int64_t number, const char* text);
void launchTwitterWithMessage(const char* message);
void launchTwitterWithImage(const char* message, const char* imagePath);
void oauthLaunchTwitterWithMessage(const char* message);
void oauthLaunchTwitterWithImage(const char* message, const char* imagePath);

void showReviewPopup();
bool showPopAdReviewRequestWithTag(const char* tag);

void reportFlurryWithGameCount(int count);
void reportFlurryWithEvent(const char* event);

void showWallAd();
void showInterstitialAdWithCount(int count);
void showInterstitialAdEveryTime();
void showExitAd();
void showPopAdInterstitialWithTag(const char* tag);

void showNuvelLocalNotification(const char* message, int seconds, const char* key);
void cancelNuvelLocalNotification(const char* key);

void showIndicator();
void hideIndicator();

void showHintAlert(const char* message, int value);

bool getIsConnected();

// Whether the title screen shows its row of upper icon buttons; asks no host.
bool getIsNeedToDisplay();

}  // extern "C"

inline void onSceneEnter(GameSceneCode code) { onSceneEnter(static_cast<int>(code)); }
