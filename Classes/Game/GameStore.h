#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Game/Replay.h"

enum class GameMode : int32_t;

// Every key the game keeps in the settings store ("settings.xml" of the data folder). Adding a
// key: one line here, then read it and set it through GameStore::settings() and commit it at the
// event that changes it (GameStore::commit, or in the batch of a bigger event).
namespace StoreKey {
inline constexpr const char* kPlayCount = "Vexmond_playCount";                        // int: results shown
inline constexpr const char* kLastViewDateMoreApps = "Vexmond_LastViewDateMoreApps";  // int: seconds since 1970
// string: the host's version of the maker's page when the player last opened it
inline constexpr const char* kLastViewVersionMoreApps = "Vexmond_LastViewVersionMoreApps";
inline constexpr const char* kNormalBestFormat = "Vexmond_BestScore_Point_%d";  // int: rank 1..3, metres
inline constexpr const char* kPremiumBestFormat = "Vexmond_BestScore_Premium_Point_%d";
inline constexpr const char* kSoundOff = "sound_state";  // bool: the switches of the pause screen
inline constexpr const char* kMusicOff = "music_state";
inline constexpr const char* kVibrateOff = "vibrate_state";
inline constexpr const char* kStoreLink = "store_link";  // string: the store page ending share texts
// The world ranking (the desktop's and the web page's hosts): the service's address, the
// anonymous player, and the runs waiting to be sent (a JSON array of ticket, replay, when).
inline constexpr const char* kLeaderboardUrl = "leaderboard_url";
inline constexpr const char* kRankingPlayer = "ranking_player";
inline constexpr const char* kRankingSecret = "ranking_secret";
inline constexpr const char* kRankingQueue = "ranking_queue";
}  // namespace StoreKey

// The game's store: it owns the keys above and the replay files, and commits each event whole,
// durably and off the frame (engine::StoreWriter writes; the game thread only queues).
//
// A death is one commit of three files, written in this order, each whole by a rename: the
// settings (the best table of the run's mode and the play count, together in one file), then
// "replay_last.txt", then "replay_best.txt" when the run is longer than the stored best run (or
// that one no longer plays here). A process killed at any write therefore leaves one of:
// nothing of the death; the new table and count without the new replays; those and the new last
// replay without the new best. The best table never mixes old and new ranks, the count moves
// with it, and the best replay is never ahead of the best score: a replay's distance on disk is
// always one the stored table has seen. The replays may trail the table by one death.
class GameStore {
public:
    static constexpr int kRanks = 3;

    // The best distances of a mode, rank 1 first (0 where none).
    static long long getBest(GameMode mode, int rank);
    static std::array<long long, kRanks> getBestTable(GameMode mode);
    static int getPlayCount();

    // A run that ended: its mode, its distance and its replay (nullptr: none to keep).
    struct Death {
        GameMode mode;
        long long distance = 0;
        const Replay* replay = nullptr;
        // The autopilot played it: counted and kept as the last run, but nobody's best.
        bool byAutopilot = false;
    };
    // Puts the distance into the best table (the ranks below it move down one), counts the
    // play, and commits both with the run's replays as one batch. Returns the rank it took
    // (1..3), or 0. Returns at once.
    static int commitDeath(const Death& death);

    // Commits the settings as they are now (a switch turned, a date kept). Returns at once.
    static void commit();

    // The replay of the last death committed in this process (what the host sends to the world
    // ranking); none before one, or when the run had none.
    static const std::optional<Replay>& getLastRun();

    // Forgets what it keeps in memory of the replay files (the data folder changed; tests).
    static void reset();

private:
    static std::string bestKey(GameMode mode, int rank);
    static void setBest(GameMode mode, int rank, long long score);
};
