package com.vexmond.ringwire;

/**
 * What the host app does for the game. {@link GameActivity} forwards each call of the native
 * library here, so the phone's activity and a desktop test host only differ in the
 * implementation they install. Every method does nothing unless overridden; the two boolean
 * ones answer false.
 */
public interface HostServices {
    default void setWindowSize(float width, float height) {}
    default void onSceneEnter(int code) {}

    default void rankingShowLeaderBoard(int board) {}
    default void rankingReportScore(long score, int board) {}

    default void launchWebView(String page) {}
    default void addWebView(String page) {}
    default void closeWebView() {}

    default void launchTwitter(int value, long number, String text) {}
    default void launchTwitterWithMessage(String message) {}
    default void launchTwitterWithImage(String message, String imagePath) {}
    default void oauthLaunchTwitterWithMessage(String message) {}
    default void oauthLaunchTwitterWithImage(String message, String imagePath) {}

    default void showReviewPopup() {}
    default boolean showPopAdReviewRequestWithTag(String tag) { return false; }

    default void reportFlurryWithGameCount(int count) {}
    default void reportFlurryWithEvent(String event) {}

    default void showWallAd() {}
    default void showOptionalAd(int count) {}
    default void showOptionalAdRank() {}
    default void showExitAd() {}
    default void showPopAdInterstitialWithTag(String tag) {}

    default void showNuvelLocalNotification(String message, int seconds, String key) {}
    default void cancelNuvelLocalNotification(String key) {}

    default void showIndicator() {}
    default void hideIndicator() {}

    default void showHintAlert(String message, int value) {}

    default boolean getIsConnected() { return false; }
}
