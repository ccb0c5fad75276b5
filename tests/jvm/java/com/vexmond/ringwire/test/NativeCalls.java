package com.vexmond.ringwire.test;

import com.vexmond.ringwire.GameActivity;
import com.vexmond.ringwire.HintReward;
import com.vexmond.ringwire.TweetReward;

/** Calls the library's native methods from Java, as the host app does. */
public final class NativeCalls {
    private NativeCalls() {}

    public static float windowSizeX() { return GameActivity.windowSizeX(); }
    public static float windowSizeY() { return GameActivity.windowSizeY(); }
    public static void hintNormCompleted(boolean completed) { HintReward.hintNormCompleted(completed); }
    public static void tweetCompleted(boolean completed) { TweetReward.tweetCompleted(completed); }
}
