#include "Game/GameStore.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "Game/GameScene.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "engine/storage/StoreWriter.h"

using engine::SettingsStore;
using engine::StoreWriter;

namespace {
// The distance of the best replay, as stored or as queued to be stored; read from its file once
// for a data folder (a queued write may not be on disk yet, so the file is no guide after that).
// -1: none that plays here.
std::optional<long long> g_bestReplayDistance;
std::string g_bestReplayFolder;
std::optional<Replay> g_lastRun;

long long bestReplayDistance() {
    const std::string folder = engine::FileUtils::getInstance()->getWritablePath();
    if (!g_bestReplayDistance || g_bestReplayFolder != folder) {
        g_bestReplayFolder = folder;
        const std::string path = folder + Replay::kBestFile;
        Replay stored;
        std::string error;
        const bool plays = Replay::load(path, stored, error) && stored.whyNotPlayable().empty();
        g_bestReplayDistance = plays ? stored.distance : -1;
    }
    return *g_bestReplayDistance;
}
}  // namespace

std::string GameStore::bestKey(GameMode mode, int rank) {
    char key[64];
    std::snprintf(key, sizeof key,
                  mode == GameMode::Premium ? StoreKey::kPremiumBestFormat : StoreKey::kNormalBestFormat, rank);
    return key;
}

long long GameStore::getBest(GameMode mode, int rank) {
    return SettingsStore::getInstance()->getIntegerForKey(bestKey(mode, rank), 0);
}

void GameStore::setBest(GameMode mode, int rank, long long score) {
    // Scores are 64-bit in the game and keep their low 32 bits in the store.
    SettingsStore::getInstance()->setIntegerForKey(bestKey(mode, rank),
                                                   static_cast<int32_t>(static_cast<uint32_t>(score)));
}

std::array<long long, GameStore::kRanks> GameStore::getBestTable(GameMode mode) {
    std::array<long long, kRanks> table{};
    for (int rank = 1; rank <= kRanks; ++rank) table[rank - 1] = getBest(mode, rank);
    return table;
}

int GameStore::getPlayCount() { return SettingsStore::getInstance()->getIntegerForKey(StoreKey::kPlayCount, 0); }

int GameStore::commitDeath(const Death& death) {
    SettingsStore* settings = SettingsStore::getInstance();
    int taken = 0;
    for (int rank = 1; rank <= kRanks && !taken && !death.byAutopilot; ++rank) {
        if (getBest(death.mode, rank) >= death.distance) continue;
        // The old values from this rank down move one place; the last one drops out.
        long long carried = death.distance;
        for (int r = rank; r <= kRanks; ++r) {
            const long long old = getBest(death.mode, r);
            setBest(death.mode, r, carried);
            carried = old;
        }
        taken = rank;
    }
    settings->setIntegerForKey(StoreKey::kPlayCount, getPlayCount() + 1);

    std::vector<StoreWriter::File> files(1);
    if (!settings->snapshot(files[0])) files.clear();  // logged; nothing may get ahead of it
    if (death.replay && !files.empty()) {
        const std::string folder = engine::FileUtils::getInstance()->getWritablePath();
        const std::string text = death.replay->toText();
        g_lastRun = *death.replay;
        files.push_back({folder + Replay::kLastFile, text});
        // The best run is replaced by a longer one, or by any run once it no longer plays here.
        if (!death.byAutopilot && bestReplayDistance() < death.replay->distance) {
            files.push_back({folder + Replay::kBestFile, text});
            g_bestReplayDistance = death.replay->distance;
        }
    }
    if (!files.empty()) StoreWriter::getInstance()->submit(std::move(files), SettingsStore::whenWritten());
    return taken;
}

void GameStore::commit() { SettingsStore::getInstance()->commit(); }

const std::optional<Replay>& GameStore::getLastRun() { return g_lastRun; }

void GameStore::reset() {
    g_bestReplayDistance.reset();
    g_lastRun.reset();
}
