#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A run as a replay: the seed its random draws started from and the steps in which the ring
// jumped, with digests of the course and level table it was played on. Kept as a short text
// file that a person can read and send; the game writes the last and the best run into its data
// folder, and `--replay FILE` plays one back.
struct Replay {
    // Version 2 added the rules line; a version 1 file was played on the rules of revision 1.
    static constexpr int kVersion = 2;
    static constexpr const char* kLastFile = "replay_last.txt";
    static constexpr const char* kBestFile = "replay_best.txt";

    int version = kVersion;
    uint64_t seed = 0;
    std::string courseDigest;               // "fnv1a64:<16 hex digits>" of the course file's bytes
    std::string levelsDigest;               // the same of the level table's
    std::string rulesDigest;                // the same of RunRules::describe()
    int screenWidth = 0, screenHeight = 0;  // the frame it was played on, in pixels
    // Steps of the run (from 0, the run's opening jump) in which the ring jumped, in order.
    std::vector<long> taps;
    // How the run ended: its distance in whole metres and the step in which the ring touched
    // the wire; -1 while it has not ended.
    long long distance = -1;
    long deathStep = -1;

    std::string toText() const;
    // The command its first line tells a person to watch it with ("./play" unless set: the
    // installed game says its own name).
    static void setWatchCommand(const std::string& command);
    // False with a message naming what is wrong (the line, or the file).
    static bool parse(const std::string& text, Replay& out, std::string& error);
    static bool load(const std::string& path, Replay& out, std::string& error);
    // Written whole or not at all: a temporary file beside it, flushed, renamed over it. On
    // failure, reason (if given) says why in words.
    bool save(const std::string& path, std::string* reason = nullptr) const;
    // Removes the temporaries of the last and best replays in folder (which ends with '/') that
    // a killed writer left; returns how many.
    static int removeStaleTemporaries(const std::string& folder);

    // The digests of the course and level table the game plays now (GameLayer::getCourseFile,
    // Level::getTableFile, through the search paths).
    static std::string currentCourseDigest();
    static std::string currentLevelsDigest();
    static std::string currentRulesDigest();
    // The rules digest of revision 1, which version 1 replays were played on.
    static constexpr const char* kFirstRulesDigest = "fnv1a64:be9c65251e91c666";
    // Empty when this replay can be played on the game as it is now; otherwise why not.
    std::string whyNotPlayable() const;
};
