#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Game/GameScene.h"
#include "Game/GameStore.h"
#include "Game/Replay.h"
#include "Platform/GameApp.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/DurableFile.h"
#include "engine/storage/SettingsStore.h"
#include "engine/storage/StoreWriter.h"
#include "support/EngineFixture.h"

using engine::SettingsStore;
using engine::StoreWriter;
using engine::WriteStep;
using Table = std::array<long long, 3>;

namespace {
class GameStoreTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        dir = std::filesystem::path(::testing::TempDir()) /
              (std::string("store-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        engine::FileUtils::getInstance()->setWritablePath(dir.string());
        engine::FileUtils::getInstance()->setSearchPaths(GameApp::searchPaths());
    }
    void TearDown() override {
        StoreWriter::resetForTesting();
        restart();
        EngineFixture::TearDown();
    }
    // What the next start of the app reads: the files as the writer left them.
    void restart() {
        StoreWriter::getInstance()->drain();
        SettingsStore::resetInstance();
        GameStore::reset();
    }
    Replay run(uint64_t seed, long long distance) const {
        Replay r;
        r.seed = seed;
        r.courseDigest = Replay::currentCourseDigest();
        r.levelsDigest = Replay::currentLevelsDigest();
        r.rulesDigest = Replay::currentRulesDigest();
        r.taps = {0, static_cast<long>(seed) + 5};
        r.distance = distance;
        r.screenWidth = 640;
        r.screenHeight = 960;
        r.deathStep = 100 + static_cast<long>(seed);
        return r;
    }
    // Before the death: the best table 3, 2, 1 with a play count of 5, the best run of 3 m and
    // a last run of 1 m on disk.
    void storeBefore() {
        StoreWriter::resetForTesting();
        std::filesystem::remove_all(dir);
        engine::FileUtils::getInstance()->getWritablePath();  // makes the folder
        SettingsStore::resetInstance();
        for (int rank = 1; rank <= 3; ++rank)
            SettingsStore::getInstance()->setIntegerForKey("Vexmond_BestScore_Point_" + std::to_string(rank), 4 - rank);
        SettingsStore::getInstance()->setIntegerForKey("Vexmond_playCount", 5);
        ASSERT_TRUE(SettingsStore::getInstance()->flush());
        ASSERT_TRUE(oldBest.save(path(Replay::kBestFile)));
        ASSERT_TRUE(oldLast.save(path(Replay::kLastFile)));
        restart();
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    // The seed of the replay in the file, 0 when there is none that reads.
    uint64_t seedIn(const char* name) const {
        Replay r;
        std::string error;
        return Replay::load(path(name), r, error) ? r.seed : 0;
    }
    long long distanceIn(const char* name) const {
        Replay r;
        std::string error;
        return Replay::load(path(name), r, error) ? r.distance : -1;
    }

    std::filesystem::path dir;
    const Replay oldBest = run(1, 3), oldLast = run(2, 1);
};

// The writer is stopped before each step of each file of a death, as a kill there would stop it;
// what the next start reads must be the state before the death, or after it, or the state after
// it with replays that trail: never a mixed table, a count that went without its table, or a
// replay ahead of the score.
TEST_F(GameStoreTest, AKillAtAnyWriteOfADeathLeavesScoresCountsAndReplaysConsistent) {
    struct Case {
        const char* what;
        long long distance;
        Table after;
        bool bestReplaced;
    };
    const Case cases[] = {
        {"a run as long as the best: second place", 3, {3, 3, 2}, false},
        {"a new best: every file changes", 4, {4, 3, 2}, true},
    };
    const Table before{3, 2, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Replay death = run(7, c.distance);

        // The steps of the whole commit, in order.
        storeBefore();
        std::vector<std::string> steps;
        StoreWriter::setStepHookForTesting([&](const std::string& file, WriteStep step) {
            steps.push_back(std::filesystem::path(file).filename().string() + ": " + engine::writeStepName(step));
            return true;
        });
        GameStore::commitDeath({GameMode::Normal, c.distance, &death});
        StoreWriter::getInstance()->drain();
        const size_t files = c.bestReplaced ? 3 : 2;
        ASSERT_EQ(steps.size(), files * 4);
        EXPECT_EQ(steps.front(), "settings.xml: create the temporary") << "the scores go first";
        EXPECT_EQ(steps[4], "replay_last.txt: create the temporary");

        bool sawScoresAheadOfReplays = false;
        for (size_t stopAt = 0; stopAt <= steps.size(); ++stopAt) {
            SCOPED_TRACE(stopAt < steps.size() ? "killed before " + steps[stopAt] : "not killed");
            storeBefore();
            size_t seen = 0;
            StoreWriter::setStepHookForTesting([&](const std::string&, WriteStep) { return seen++ < stopAt; });
            GameStore::commitDeath({GameMode::Normal, c.distance, &death});
            // The game thread goes on with the new values in memory whatever the disk holds.
            EXPECT_EQ(GameStore::getBestTable(GameMode::Normal), c.after);
            StoreWriter::resetForTesting();
            restart();

            const Table table = GameStore::getBestTable(GameMode::Normal);
            const bool committed = table == c.after;
            ASSERT_TRUE(committed || table == before)
                << "a mixed table: " << table[0] << "," << table[1] << "," << table[2];
            EXPECT_EQ(GameStore::getPlayCount(), committed ? 6 : 5) << "the count moves with its table";
            const uint64_t last = seedIn(Replay::kLastFile), best = seedIn(Replay::kBestFile);
            ASSERT_TRUE(last == oldLast.seed || last == death.seed) << "the last replay reads";
            ASSERT_TRUE(best == oldBest.seed || (c.bestReplaced && best == death.seed)) << "the best replay reads";
            if (last == death.seed) {
                EXPECT_TRUE(committed) << "the last replay is ahead of the scores";
            }
            if (best == death.seed) {
                EXPECT_EQ(last, death.seed) << "the best replay is ahead of the last";
            }
            EXPECT_LE(distanceIn(Replay::kBestFile), table[0]) << "the best replay is ahead of the best score";
            if (stopAt == steps.size()) {
                EXPECT_TRUE(committed);
                EXPECT_EQ(last, death.seed);
                EXPECT_EQ(best, c.bestReplaced ? death.seed : oldBest.seed);
            }
            if (committed && last == oldLast.seed) sawScoresAheadOfReplays = true;
        }
        EXPECT_TRUE(sawScoresAheadOfReplays) << "no kill fell between the scores and the replays";
    }
}

// The best replay is chosen from what the store has queued, not from a file that a queued write
// has not replaced yet.
TEST_F(GameStoreTest, DeathsInQuickSuccessionKeepTheLongestRunAsTheBest) {
    storeBefore();
    // The writer is held until both deaths are queued.
    std::atomic<bool> release{false};
    StoreWriter::setStepHookForTesting([&](const std::string&, WriteStep) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    });
    const Replay longer = run(8, 9), shorter = run(9, 5);
    GameStore::commitDeath({GameMode::Normal, 9, &longer});
    GameStore::commitDeath({GameMode::Normal, 5, &shorter});
    release = true;
    restart();
    EXPECT_EQ(seedIn(Replay::kBestFile), longer.seed);
    EXPECT_EQ(seedIn(Replay::kLastFile), shorter.seed);
    EXPECT_EQ(GameStore::getBestTable(GameMode::Normal), (Table{9, 5, 3}));
    EXPECT_EQ(GameStore::getPlayCount(), 7);
}

// A failed settings write (a folder that cannot be written) stops the commit: the replays do not
// go ahead of scores that never reached the disk.
TEST_F(GameStoreTest, ASettingsWriteThatFailsWritesNoReplay) {
    storeBefore();
    SettingsStore::setRenameFunctionForTesting([](const char*, const char*) {
        errno = EIO;
        return -1;
    });
    const Replay death = run(7, 4);
    GameStore::commitDeath({GameMode::Normal, 4, &death});
    StoreWriter::getInstance()->drain();
    SettingsStore::setRenameFunctionForTesting(nullptr);
    EXPECT_TRUE(logged("cannot write")) << "the failure is logged";
    restart();
    EXPECT_EQ(GameStore::getBestTable(GameMode::Normal), (Table{3, 2, 1}));
    EXPECT_EQ(seedIn(Replay::kLastFile), oldLast.seed);
    EXPECT_EQ(seedIn(Replay::kBestFile), oldBest.seed);
}
}  // namespace
