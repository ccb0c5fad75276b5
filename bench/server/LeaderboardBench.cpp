// Figures of the leaderboard service (never asserted in tests):
//   leaderboard_bench verify FILE...        replays verified a second on one core, as the
//                                           service's verifiers play them
//   leaderboard_bench fill N [--db URL]     N players with a run each, then board and rank
//                                           query latencies at the storage (SQLite in a scratch
//                                           folder unless --db)
//   leaderboard_bench query URL FILE       the same queries on a database filled before, for
//                                           the players listed in FILE
//   leaderboard_bench load PORT REPLAY [--clients 64] [--seconds 10]
//                                           a running service on loopback: accepted runs a
//                                           second and latencies, runs and board queries
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "Secrets.h"
#include "Storage.h"
#include "verifier/ReplayCheck.h"

namespace {
using Clock = std::chrono::steady_clock;
using nlohmann::json;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Takes its own copy to sort, so the caller's order is kept, and prints nothing for an empty set.
// The index is cut down to a whole number without interpolation: with 2000 samples p50 is element
// 999 and p99 is element 1979.
void printQuantiles(const char* what, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    auto at = [&](double q) { return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))]; };
    std::printf("%-28s n %6zu  p50 %7.3f ms  p99 %7.3f ms  max %7.3f ms\n", what, v.size(), at(0.5), at(0.99),
                v.back());
}

// Loads every file before the clock starts and gives up at the first unreadable one, so the rate
// covers playing alone.
int verify(int argc, char** argv) {
    ReplayCheck check;
    std::vector<Replay> replays;
    for (int i = 2; i < argc; ++i) {
        Replay r;
        std::string error;
        if (!Replay::load(argv[i], r, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        replays.push_back(r);
    }
    long steps = 0;
    const auto began = Clock::now();
    int mismatched = 0;
    for (int round = 0; round < 3; ++round)
        for (const Replay& r : replays) {
            // The same deathStep + 1 is passed to play() and added to steps, so the rate counts
            // the recorded length even if a run ends elsewhere.
            const ReplayCheck::Played p = check.play(r, r.deathStep + 1);
            // Adds at most one per play, whether the step, the distance or both differ; a replay
            // that differs every time counts three over the rounds.
            mismatched += p.deathStep != r.deathStep || p.distance != r.distance;
            steps += r.deathStep + 1;
        }
    const double seconds = ms(Clock::now() - began) / 1000;
    // Game time is 60 steps a second, so a three-minute run is 10800 steps. At 1080000 steps a
    // second that prints 18000x real time and 100 runs a second.
    const double perSecond = static_cast<double>(steps) / seconds;
    std::printf(
        "verified %zu replays x3 (%ld steps, %.0f s of game time) in %.2f s: %.0f steps/s = %.0fx real time = "
        "%.1f runs of 3 minutes a second on one core%s\n",
        replays.size(), steps, static_cast<double>(steps) / 60, seconds, perSecond, perSecond / 60,
        perSecond / (180 * 60), mismatched ? " (SOME DID NOT PLAY AS RECORDED)" : "");
    // A mismatch also fails the exit status, so a script can notice it without reading the text.
    return mismatched ? 1 : 0;
}

// Declared ahead because fill() ends by calling it.
void queries(Storage& s, const std::vector<std::string>& players);

int fill(int argc, char** argv) {
    const long n = argc > 2 ? std::atol(argv[2]) : 1000000;
    std::string url;
    // Stops one short of the end so that a value always follows --db; if the flag is repeated, the
    // last one wins.
    for (int i = 3; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--db") url = argv[i + 1];
    // The process id keeps the folders of benchmarks running at the same time apart.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("leaderboard-bench-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    std::unique_ptr<Storage> s = Storage::open(url, dir + "/leaderboard.db", 4);
    // The fixed seed makes the sequence of distances repeat between runs; the ids and tickets come
    // from secrets::randomHex instead.
    std::mt19937_64 random(1);
    // Distances of real runs: most short, a long tail.
    std::exponential_distribution<double> metres(1.0 / 120);
    std::vector<std::string> players;
    const auto began = Clock::now();
    const long batch = 5000;
    // The inner loop's std::min shortens the last batch: 12000 players go in as 5000, 5000 and
    // 2000.
    for (long done = 0; done < n; done += batch) {
        std::vector<Storage::Import> runs;
        for (long i = done; i < std::min(n, done + batch); ++i) {
            Storage::Import r;
            r.player = secrets::randomHex(8);
            r.name = "Player " + std::to_string(i);
            r.secretHash = secrets::sha256Hex(r.player);
            r.run.ticket = secrets::randomHex(16);
            r.run.board = "normal";
            r.run.player = r.player;
            r.run.seed = "0000000000000000";
            // A marker, not a recorded run: the queries timed afterwards pass only a board, a
            // player and a limit.
            r.run.replay = "(filled)";
            // The distribution's mean is 120, and the cast drops the fraction.
            r.run.distance = static_cast<long long>(metres(random));
            r.run.nowMs = 1798000000000 + i;
            // Samples every thousandth player for the queries, so a million give 1000 ids. Player
            // 0 is always taken, which leaves at least one for any positive n. This has to precede
            // the move of r below.
            if (i % 1000 == 0) players.push_back(r.player);
            runs.push_back(std::move(r));
        }
        s->importRuns(runs);
    }
    // The time includes generating the rows as well as importing them.
    std::printf("%s: filled %ld players with a run each in %.1f s\n", s->getBackendName(), n,
                ms(Clock::now() - began) / 1000);
    queries(*s, players);
    if (url.empty()) std::filesystem::remove_all(dir);
    return 0;
}

// Board, window and rank queries for these players, 2000 of each.
void queries(Storage& s, const std::vector<std::string>& players) {
    std::vector<double> top, around, rank;
    for (int i = 0; i < 2000; ++i) {
        // Wraps round the list, so 1000 sampled players are each asked about twice. The list must
        // not be empty, as its size is the divisor.
        const std::string& p = players[static_cast<size_t>(i) % players.size()];
        // Neighbouring queries share a clock reading, and the samples are stored only after the
        // last one, so vector growth is in none of the figures.
        auto t0 = Clock::now();
        s.top("normal", 10);
        auto t1 = Clock::now();
        s.around("normal", p, 11);
        auto t2 = Clock::now();
        s.entryOf("normal", p);
        auto t3 = Clock::now();
        top.push_back(ms(t1 - t0));
        around.push_back(ms(t2 - t1));
        rank.push_back(ms(t3 - t2));
    }
    printQuantiles("top 10", top);
    printQuantiles("11 around a player", around);
    printQuantiles("a player's rank", rank);
}

// Queries on a board filled before: the players' ids one a line in FILE.
int query(int argc, char** argv) {
    if (argc < 4) return 2;
    // One argument serves as both the URL and the file path, which fill() passes separately.
    std::unique_ptr<Storage> s = Storage::open(argv[2], argv[2], 4);
    std::vector<std::string> players;
    FILE* f = std::fopen(argv[3], "r");
    if (!f) return 1;
    char line[128];
    while (std::fgets(line, sizeof line, f)) players.emplace_back(std::string(line).substr(0, std::strlen(line) - 1));
    std::fclose(f);
    queries(*s, players);
    return 0;
}

// Each client thread registers its own player, then repeats ticket, run, board and window requests
// until the deadline. The threads share the replay text, which they only read, the atomic
// counters, and the sample vectors guarded by the mutex.
int load(int argc, char** argv) {
    if (argc < 4) return 2;
    const int port = std::atoi(argv[2]);
    std::string replay;
    {
        FILE* f = std::fopen(argv[3], "rb");
        if (!f) return 1;
        char buf[65536];
        size_t k;
        while ((k = std::fread(buf, 1, sizeof buf, f)) > 0) replay.append(buf, k);
        std::fclose(f);
    }
    int clients = 64;
    double seconds = 10;
    // Options are read as flag and value pairs; an unknown pair is skipped.
    for (int i = 4; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--clients") clients = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--seconds") seconds = std::atof(argv[i + 1]);
    }
    std::mutex mutex;
    std::vector<double> submits, boards, ranks;
    std::atomic<long> accepted{0}, failed{0};
    // Set before the threads start, so registering the players uses up part of the period.
    const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            httplib::Client http("127.0.0.1", port);
            http.set_read_timeout(60, 0);
            auto r = http.Post("/api/v1/players", "{}", "application/json");
            // The comma with void() lets a lambda that returns nothing count the failure and leave
            // in one statement. Such a client adds one failure and no samples.
            if (!r || r->status != 201) return ++failed, void();
            const json p = json::parse(r->body);
            const httplib::Headers auth = {{"Authorization", "Bearer " + p["secret"].get<std::string>()}};
            std::vector<double> mySubmits, myBoards, myRanks;
            // Checked only between passes, so a pass begun just before the deadline still finishes
            // and counts.
            while (Clock::now() < end) {
                auto t = http.Post("/api/v1/tickets", auth, "{}", "application/json");
                // Retries at once with a new ticket request, and the failed attempt leaves no
                // latency sample.
                if (!t || t->status != 201) {
                    ++failed;
                    continue;
                }
                const json ticket = json::parse(t->body);
                // The one recording is sent again and again, each time with its seed line
                // rewritten to the seed of the new ticket. The leading newline ties the match to
                // the start of a line. This is done before t0, so the regex is not in the submit
                // latency.
                const std::string mine = std::regex_replace(replay, std::regex("\nseed [0-9a-f]+"),
                                                            "\nseed " + ticket["seed"].get<std::string>());
                const auto t0 = Clock::now();
                auto s = http.Post("/api/v1/runs", auth, json{{"ticket", ticket["ticket"]}, {"replay", mine}}.dump(),
                                   "application/json");
                const auto t1 = Clock::now();
                auto b = http.Get("/api/v1/boards/normal?limit=10");
                const auto t2 = Clock::now();
                auto k = http.Get("/api/v1/boards/normal?limit=11&around=" + p["player"].get<std::string>());
                const auto t3 = Clock::now();
                (s && s->status == 201 ? accepted : failed)++;
                // Samples are kept whatever the answer was, so refused runs are in the quantiles
                // too; only the run's status decides between accepted and failed.
                mySubmits.push_back(ms(t1 - t0));
                myBoards.push_back(ms(t2 - t1));
                myRanks.push_back(ms(t3 - t2));
            }
            // Samples are merged once per thread, after its last request, so clients do not wait
            // for this lock while being timed.
            std::lock_guard lock(mutex);
            submits.insert(submits.end(), mySubmits.begin(), mySubmits.end());
            boards.insert(boards.end(), myBoards.begin(), myBoards.end());
            ranks.insert(ranks.end(), myRanks.begin(), myRanks.end());
        });
    // All threads must have ended before the vectors are read below without the lock.
    for (std::thread& t : threads) t.join();
    // The rate divides by the requested seconds, not the measured time: 6400 accepted with 10
    // seconds asked for prints 640 a second.
    std::printf("%d clients for %.0f s: %ld runs accepted (%.0f a second), %ld failed\n", clients, seconds,
                accepted.load(), static_cast<double>(accepted) / seconds, failed.load());
    printQuantiles("submit a run", submits);
    printQuantiles("board top 10", boards);
    printQuantiles("11 around the player", ranks);
    return 0;
}
}  // namespace

// The first argument picks the mode, and each mode reads its own arguments from argv[2] on. Exit
// status 2 means wrong usage, here and in the modes that check their argument count.
int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "verify") return verify(argc, argv);
    if (mode == "fill") return fill(argc, argv);
    if (mode == "load") return load(argc, argv);
    if (mode == "query") return query(argc, argv);
    std::fprintf(stderr,
                 "usage: leaderboard_bench verify FILE... | fill N [--db URL] | load PORT REPLAY "
                 "[--clients N] [--seconds S] | query postgresql://... PLAYERS-FILE\n");
    return 2;
}
