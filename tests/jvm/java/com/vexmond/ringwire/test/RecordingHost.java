package com.vexmond.ringwire.test;

import com.vexmond.ringwire.GameActivity;
import com.vexmond.ringwire.HostServices;

import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

/**
 * Test double of the host: keeps every call (method name and arguments, in order) and
 * describes it in a form the native tests compare with, e.g. "rankingReportScore(J4294967296,I1)";
 * strings are listed by code point, "S[30c6 3099]", so nothing is lost in the comparison.
 */
public final class RecordingHost implements HostServices {
    private static final List<String> calls = new ArrayList<>();
    private static boolean connected;
    private static boolean reviewShown;
    private static String throwingMethod;

    /** Installs a fresh recorder as the host's services. */
    public static synchronized void install() {
        calls.clear();
        connected = false;
        reviewShown = false;
        throwingMethod = null;
        GameActivity.setServices(new RecordingHost());
    }

    /** What the two boolean methods answer. */
    public static synchronized void setAnswers(boolean isConnected, boolean showsReview) {
        connected = isConnected;
        reviewShown = showsReview;
    }

    /** The named method throws after it was recorded. */
    public static synchronized void setThrowing(String method) {
        throwingMethod = method;
    }

    public static synchronized int count() {
        return calls.size();
    }

    public static synchronized String describe(int index) {
        return calls.get(index);
    }

    /** Records a call made to another host class of the tests. */
    public static synchronized void note(String method, Object... args) {
        StringBuilder b = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) b.append(',');
            b.append(describeArg(args[i]));
        }
        calls.add(b.append(')').toString());
    }

    /** How Java's own decoder reads the bytes, in the form of describe. */
    public static String describeUtf8(byte[] bytes) {
        return describeArg(new String(bytes, StandardCharsets.UTF_8));
    }

    private static String describeArg(Object a) {
        if (a == null) return "null";
        if (a instanceof Integer) return "I" + a;
        if (a instanceof Long) return "J" + a;
        if (a instanceof Float) return "F" + a;
        if (a instanceof String) {
            StringBuilder b = new StringBuilder("S[");
            ((String) a).codePoints().forEach(cp -> {
                if (b.length() > 2) b.append(' ');
                b.append(Integer.toHexString(cp));
            });
            return b.append(']').toString();
        }
        return a.getClass().getSimpleName() + a;
    }

    private static void record(String method, Object... args) {
        note(method, args);
        String throwing;
        synchronized (RecordingHost.class) {
            throwing = throwingMethod;
        }
        if (method.equals(throwing)) throw new IllegalStateException("test host refuses " + method);
    }

    @Override public void setWindowSize(float width, float height) { record("setWindowSize", width, height); }
    @Override public void onSceneEnter(int code) { record("onSceneEnter", code); }
    @Override public void rankingShowLeaderBoard(int board) { record("rankingShowLeaderBoard", board); }
    @Override public void rankingReportScore(long score, int board) { record("rankingReportScore", score, board); }
    @Override public void launchWebView(String page) { record("launchWebView", page); }
    @Override public void addWebView(String page) { record("addWebView", page); }
    @Override public void closeWebView() { record("closeWebView"); }
    @Override public void launchTwitter(int value, long number, String text) { record("launchTwitter", value, number, text); }
    @Override public void launchTwitterWithMessage(String message) { record("launchTwitterWithMessage", message); }
    @Override public void launchTwitterWithImage(String message, String imagePath) {
        record("launchTwitterWithImage", message, imagePath);
    }
    @Override public void oauthLaunchTwitterWithMessage(String message) { record("oauthLaunchTwitterWithMessage", message); }
    @Override public void oauthLaunchTwitterWithImage(String message, String imagePath) {
        record("oauthLaunchTwitterWithImage", message, imagePath);
    }
    @Override public void showReviewPopup() { record("showReviewPopup"); }
    @Override public boolean showPopAdReviewRequestWithTag(String tag) {
        record("showPopAdReviewRequestWithTag", tag);
        synchronized (RecordingHost.class) {
            return reviewShown;
        }
    }
    @Override public void reportFlurryWithGameCount(int count) { record("reportFlurryWithGameCount", count); }
    @Override public void reportFlurryWithEvent(String event) { record("reportFlurryWithEvent", event); }
    @Override public void showWallAd() { record("showWallAd"); }
    @Override public void showOptionalAd(int count) { record("showOptionalAd", count); }
    @Override public void showOptionalAdRank() { record("showOptionalAdRank"); }
    @Override public void showExitAd() { record("showExitAd"); }
    @Override public void showPopAdInterstitialWithTag(String tag) { record("showPopAdInterstitialWithTag", tag); }
    @Override public void showNuvelLocalNotification(String message, int seconds, String key) {
        record("showNuvelLocalNotification", message, seconds, key);
    }
    @Override public void cancelNuvelLocalNotification(String key) { record("cancelNuvelLocalNotification", key); }
    @Override public void showIndicator() { record("showIndicator"); }
    @Override public void hideIndicator() { record("hideIndicator"); }
    @Override public void showHintAlert(String message, int value) { record("showHintAlert", message, value); }
    @Override public boolean getIsConnected() {
        record("getIsConnected");
        synchronized (RecordingHost.class) {
            return connected;
        }
    }
}
