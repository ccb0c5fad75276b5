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

    /**
     * Makes the calls of a script on a new plain thread, as a phone host's own threads do, and
     * waits for them: H and h are hintNormCompleted(true/false), T and t tweetCompleted.
     */
    public static void fromPlainThread(String script) throws InterruptedException {
        Thread thread = start(script, 1);
        thread.join();
    }

    /** Starts a plain thread that plays the script `times` times; the caller joins it. */
    public static Thread start(final String script, final int times) {
        Thread thread = new Thread(() -> {
            for (int i = 0; i < times; ++i) {
                for (char c : script.toCharArray()) {
                    switch (c) {
                        case 'H': HintReward.hintNormCompleted(true); break;
                        case 'h': HintReward.hintNormCompleted(false); break;
                        case 'T': TweetReward.tweetCompleted(true); break;
                        case 't': TweetReward.tweetCompleted(false); break;
                        default: throw new IllegalArgumentException("no call for " + c);
                    }
                }
            }
        });
        thread.start();
        return thread;
    }

    /** The two window-size natives, called on a new plain thread. */
    public static float[] windowSizeFromPlainThread() throws InterruptedException {
        final float[] size = new float[2];
        Thread thread = new Thread(() -> {
            size[0] = GameActivity.windowSizeX();
            size[1] = GameActivity.windowSizeY();
        });
        thread.start();
        thread.join();
        return size;
    }
}
