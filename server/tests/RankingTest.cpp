/*
 * Checks how Storage orders and ranks a board, calling it directly without the service. Each test
 * opens a new database, fills it through add() and compares the lists that top() and around()
 * return, reduced by ranks() to pairs of player and rank. The insertion order matters, because it
 * decides the order among equal distances.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "ServerHarness.h"
#include "Storage.h"

using namespace harness;

// The board's ranks from the stored counts, on each backend: ties share a rank, the window
// around a player is the board's order, and a better run moves its player.
class Ranking : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        const std::string url = GetParam() == "postgres" ? Postgres::get().newDatabase() : "";
        storage = Storage::open(url, scratchDir("ranking") + "/leaderboard.db", 2);
    }
    // The counter runs makes each import distinct and also serves as its time, so later calls are
    // later runs. The second run of a is the eighth import: it gets "hash-a-8", "ticket8" and
    // nowMs 8.
    void add(const std::string& player, long long distance) {
        Storage::Import i;
        i.player = player;
        i.name = "P " + player;
        i.secretHash = "hash-" + player + "-" + std::to_string(++runs);
        i.run.ticket = "ticket" + std::to_string(runs);
        i.run.board = "normal";
        i.run.player = player;
        i.run.seed = "0000000000000000";
        i.run.replay = "replay";
        i.run.distance = distance;
        i.run.nowMs = runs;
        storage->importRuns({i});
    }
    static std::vector<std::pair<std::string, long long>> ranks(const std::vector<Storage::Entry>& entries) {
        std::vector<std::pair<std::string, long long>> out;
        for (const Storage::Entry& e : entries) out.emplace_back(e.player, e.rank);
        return out;
    }

    std::unique_ptr<Storage> storage;
    long long runs = 0;
};

TEST_P(Ranking, TiesShareARankAndTheWindowFollowsTheBoard) {
    // Added in this order: among equal distances the earlier run comes first.
    for (const auto& [player, distance] : std::vector<std::pair<std::string, long long>>{
             {"a", 50}, {"b", 40}, {"c", 40}, {"d", 40}, {"e", 30}, {"f", 20}})
        add(player, distance);
    using Ranks = std::vector<std::pair<std::string, long long>>;
    // A rank is one more than the number of players with a strictly greater distance: one is ahead
    // of b, c and d, so they share 2, and four are ahead of e, which gives 5.
    EXPECT_EQ(ranks(storage->top("normal", 10)), (Ranks{{"a", 1}, {"b", 2}, {"c", 2}, {"d", 2}, {"e", 5}, {"f", 6}}));
    EXPECT_EQ(ranks(storage->top("normal", 2)), (Ranks{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(ranks(storage->around("normal", "c", 3)), (Ranks{{"b", 2}, {"c", 2}, {"d", 2}}));
    // Five places would put two on either side of b, but only a is above, so the spare place goes
    // below and e comes in.
    EXPECT_EQ(ranks(storage->around("normal", "b", 5)), (Ranks{{"a", 1}, {"b", 2}, {"c", 2}, {"d", 2}, {"e", 5}}));
    EXPECT_EQ(ranks(storage->around("normal", "d", 3)), (Ranks{{"c", 2}, {"d", 2}, {"e", 5}}))
        << "b, tied with the window's first, is above e though not in the window";
    EXPECT_EQ(ranks(storage->around("normal", "f", 3)), (Ranks{{"e", 5}, {"f", 6}})) << "nothing below the last";
    EXPECT_EQ(ranks(storage->around("normal", "a", 4)), (Ranks{{"a", 1}, {"b", 2}, {"c", 2}, {"d", 2}}))
        << "room left above goes below";
    EXPECT_TRUE(storage->around("normal", "nobody", 5).empty());
    EXPECT_EQ(storage->entryOf("normal", "e")->rank, 5);

    add("e", 45);  // better: e moves up, its old place is freed
    add("a", 10);  // worse: a keeps its best
    // Now e has 45 and only a is ahead of it. Two are ahead of the three at 40, so they move from
    // 2 to 3, while f still has five ahead and stays at 6.
    EXPECT_EQ(ranks(storage->top("normal", 10)), (Ranks{{"a", 1}, {"e", 2}, {"b", 3}, {"c", 3}, {"d", 3}, {"f", 6}}));
    EXPECT_EQ(storage->entryOf("normal", "f")->rank, 6);
    EXPECT_EQ(storage->runsOf("a", 10).size(), 2u) << "every run is kept, the board shows the best";
    EXPECT_TRUE(storage->top("daily:2026-12-26", 10).empty()) << "boards are apart";
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Ranking, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Postgres, Ranking, ::testing::Values("postgres"));
