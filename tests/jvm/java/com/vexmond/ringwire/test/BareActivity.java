package com.vexmond.ringwire.test;

/**
 * A host class that offers little: onSceneEnter as the library expects it, rankingReportScore
 * with another signature, and nothing else (no getIsConnected).
 */
public final class BareActivity {
    private BareActivity() {}

    public static void onSceneEnter(int code) { RecordingHost.note("bare.onSceneEnter", code); }

    public static void rankingReportScore(int score, int board) { RecordingHost.note("bare.rankingReportScore", score, board); }
}
