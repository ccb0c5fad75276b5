package com.vexmond.ringwire;

/** Tells the game that a tweet has been posted; any thread (the game runs it on its own). */
public final class TweetReward {
    private TweetReward() {}

    public static native void tweetCompleted(boolean completed);
}
