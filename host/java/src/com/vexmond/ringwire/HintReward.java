package com.vexmond.ringwire;

/** Tells the game that the condition for a hint has been met (call it on the engine's thread). */
public final class HintReward {
    private HintReward() {}

    public static native void hintNormCompleted(boolean completed);
}
