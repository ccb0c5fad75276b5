package com.vexmond.ringwire;

/** Tells the game that the condition for a hint has been met; any thread (the game runs it on its own). */
public final class HintReward {
    private HintReward() {}

    public static native void hintNormCompleted(boolean completed);
}
