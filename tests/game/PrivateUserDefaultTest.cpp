/*
 * Checks how best scores, the play count and a last-view date travel through PrivateUserDefault
 * into the settings store and back. Setters change the SettingsStore in memory,
 * GameStore::commit() has the values written in the background, and resetInstance() drops the
 * store so that the next read starts from the file. Each test works in its own emptied folder, so
 * none sees another's values.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "Game/GameStore.h"
#include "Utils/PrivateUserDefault.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "engine/storage/StoreWriter.h"

using engine::SettingsStore;

class PrivateUserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs each test in its own process, in parallel: one folder per test.
        dir = std::filesystem::path(::testing::TempDir()) /
              (std::string("pud-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run would break the fresh-install and not-yet-written checks.
        std::filesystem::remove_all(dir);
        engine::FileUtils::getInstance()->setWritablePath(dir.string());
        // The path has to be set first: the store made after this reset reads from it.
        SettingsStore::resetInstance();
    }
    void TearDown() override { SettingsStore::resetInstance(); }
    // What a restart of the app would read.
    void restart() { SettingsStore::resetInstance(); }
    std::filesystem::path dir;
};

TEST_F(PrivateUserDefaultTest, FreshInstallReadsDefaults) {
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), 0);
    EXPECT_EQ(PrivateUserDefault::getLastViewDateMoreApps(), 0);
    for (int slot = 1; slot <= 3; ++slot) {
        EXPECT_EQ(PrivateUserDefault::getNormalBestScore(slot), 0);
        EXPECT_EQ(PrivateUserDefault::getPremiumBestScore(slot), 0);
    }
}

TEST_F(PrivateUserDefaultTest, KeysArePrefixedAndSlotsAndModesAreSeparate) {
    EXPECT_EQ(PrivateUserDefault::getKeyName("playCount"), "Vexmond_playCount");
    EXPECT_EQ(PrivateUserDefault::getKeyName("BestScore_Point_%d", 3), "Vexmond_BestScore_Point_3");
    PrivateUserDefault::setNormalBestScore(1, 1234);
    PrivateUserDefault::setNormalBestScore(2, 55);
    PrivateUserDefault::setPremiumBestScore(1, 7);
    PrivateUserDefault::setPlayCount(3);
    PrivateUserDefault::setLastViewDateMoreApps(1700000000);
    auto* s = SettingsStore::getInstance();
    // The default of -1 tells a missing key from a stored value, and the distinct scores show up a
    // slot or mode mixed up with another.
    EXPECT_EQ(s->getIntegerForKey("Vexmond_BestScore_Point_1", -1), 1234);
    EXPECT_EQ(s->getIntegerForKey("Vexmond_BestScore_Point_2", -1), 55);
    EXPECT_EQ(s->getIntegerForKey("Vexmond_BestScore_Premium_Point_1", -1), 7);
    EXPECT_EQ(s->getIntegerForKey("Vexmond_playCount", -1), 3);
    EXPECT_EQ(s->getIntegerForKey("Vexmond_LastViewDateMoreApps", -1), 1700000000);
}

// Setters change memory; the event's commit writes them (off the calling thread).
TEST_F(PrivateUserDefaultTest, WritesReachTheDiskWithTheCommitAndNotBefore) {
    PrivateUserDefault::setNormalBestScore(1, 987);
    PrivateUserDefault::setPlayCount(12);
    // Waits for the writer, so a missing file means that nothing was queued, not that the write is
    // still to come.
    engine::StoreWriter::getInstance()->drain();
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.xml"));
    GameStore::commit();
    restart();
    EXPECT_EQ(PrivateUserDefault::getNormalBestScore(1), 987);
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), 12);
}

TEST_F(PrivateUserDefaultTest, ScoresKeepTheirLow32Bits) {
    // Scores go in as 64 bits and come back as the low 32 read as signed: 2^32 + 5 gives 5, while
    // 2^31 has only the sign bit set and gives INT_MIN.
    const long long cases[][2] = {
        {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {-1, -1}, {(1LL << 32) + 5, 5}, {(1LL << 31), INT_MIN}};
    for (auto& c : cases) {
        SCOPED_TRACE(c[0]);
        PrivateUserDefault::setNormalBestScore(1, c[0]);
        GameStore::commit();
        restart();
        EXPECT_EQ(PrivateUserDefault::getNormalBestScore(1), c[1]);
    }
}
