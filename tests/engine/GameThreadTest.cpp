/*
 * Checks that work given to GameThread::run from another thread is held until the next step(),
 * while a call on the game thread first runs what is queued and then its own work.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/GameThread.h"
#include "support/EngineFixture.h"

using engine::GameThread;

class GameThreadTest : public EngineFixture {};

TEST_F(GameThreadTest, OtherThreadsWorkWaitsForTheNextFrameAndGameThreadWorkKeepsTheOrder) {
    std::string ran;
    step();
    std::thread([&] {
        EXPECT_FALSE(GameThread::isCurrent());
        GameThread::run([&] { ran += "a"; });
        GameThread::run([&] { ran += "b"; });
    }).join();
    EXPECT_EQ(ran, "");
    // On the game thread: at once, but after what was queued before it.
    GameThread::run([&] { ran += "c"; });
    EXPECT_EQ(ran, "abc");

    std::thread([&] { GameThread::run([&] { ran += "d"; }); }).join();
    step();
    EXPECT_EQ(ran, "abcd");
    step();
    EXPECT_EQ(ran, "abcd");
}

TEST_F(GameThreadTest, WorkQueuedByQueuedWorkWaitsForTheFrameAfter) {
    std::string ran;
    std::thread([&] {
        GameThread::run([&] {
            ran += "a";
            // Joined inside the running work, so "b" is surely queued while this frame's work is
            // still under way, and must still wait for the second step.
            std::thread([&] { GameThread::run([&] { ran += "b"; }); }).join();
        });
    }).join();
    step();
    EXPECT_EQ(ran, "a");
    step();
    EXPECT_EQ(ran, "ab");
}
