package com.vexmond.ringwire;

/** Tells the game that a tweet has been posted (call it on the engine's thread). */
public final class TweetReward {
    private TweetReward() {}

    public static native void tweetCompleted(boolean completed);
}
