package com.vexmond.ringwire;

/**
 * The class whose static methods the native library calls by name and JNI signature. Each one
 * forwards to the installed {@link HostServices}; the names, parameter types and orders are
 * the contract with the library and must not change.
 */
public final class GameActivity {
    private static final HostServices NONE = new HostServices() {};
    private static volatile HostServices services = NONE;

    private GameActivity() {}

    /** Installs the host's implementation; null goes back to doing nothing. */
    public static void setServices(HostServices implementation) {
        services = implementation == null ? NONE : implementation;
    }

    public static HostServices getServices() {
        return services;
    }

    /** Loads the native library for the classes of this package (System.load wants an absolute path). */
    public static void loadNativeLibrary(String absolutePath) {
        System.load(absolutePath);
    }

    // Called by the native library.

    public static void setWindowSize(float width, float height) { services.setWindowSize(width, height); }
    public static void onSceneEnter(int code) { services.onSceneEnter(code); }

    public static void rankingShowLeaderBoard(int board) { services.rankingShowLeaderBoard(board); }
    public static void rankingReportScore(long score, int board) { services.rankingReportScore(score, board); }

    public static void launchWebView(String page) { services.launchWebView(page); }
    public static void addWebView(String page) { services.addWebView(page); }
    public static void closeWebView() { services.closeWebView(); }

    public static void launchTwitter(int value, long number, String text) { services.launchTwitter(value, number, text); }
    public static void launchTwitterWithMessage(String message) { services.launchTwitterWithMessage(message); }
    public static void launchTwitterWithImage(String message, String imagePath) {
        services.launchTwitterWithImage(message, imagePath);
    }
    public static void oauthLaunchTwitterWithMessage(String message) { services.oauthLaunchTwitterWithMessage(message); }
    public static void oauthLaunchTwitterWithImage(String message, String imagePath) {
        services.oauthLaunchTwitterWithImage(message, imagePath);
    }

    public static void showReviewPopup() { services.showReviewPopup(); }
    public static boolean showPopAdReviewRequestWithTag(String tag) { return services.showPopAdReviewRequestWithTag(tag); }

    public static void reportFlurryWithGameCount(int count) { services.reportFlurryWithGameCount(count); }
    public static void reportFlurryWithEvent(String event) { services.reportFlurryWithEvent(event); }

    public static void showWallAd() { services.showWallAd(); }
    public static void showOptionalAd(int count) { services.showOptionalAd(count); }
    public static void showOptionalAdRank() { services.showOptionalAdRank(); }
    public static void showExitAd() { services.showExitAd(); }
    public static void showPopAdInterstitialWithTag(String tag) { services.showPopAdInterstitialWithTag(tag); }

    public static void showNuvelLocalNotification(String message, int seconds, String key) {
        services.showNuvelLocalNotification(message, seconds, key);
    }
    public static void cancelNuvelLocalNotification(String key) { services.cancelNuvelLocalNotification(key); }

    public static void showIndicator() { services.showIndicator(); }
    public static void hideIndicator() { services.hideIndicator(); }

    public static void showHintAlert(String message, int value) { services.showHintAlert(message, value); }

    public static boolean getIsConnected() { return services.getIsConnected(); }

    // Implemented by the native library: the engine's window in design points.

    public static native float windowSizeX();
    public static native float windowSizeY();
}
