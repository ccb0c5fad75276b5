// A verifier process of the leaderboard service: plays the replays it is sent, one at a time,
// and answers how the game ended each. The service starts one a core under resource limits and
// replaces one that dies.
//
// Protocol, on stdin and stdout:
//   -> "ready <course digest> <levels digest> <rules digest>\n" once it can play
//   <- "play <bytes> <max run steps> <cpu seconds>\n" then that many bytes of replay text
//   -> "played <distance> <death step> <taps played> <taps as recorded 0|1>\n"
//    | "unended <run steps>\n" | "refused <reason>\n"
// Alone with a file: ringwire-verifier FILE plays it once and prints the same answer.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include <sys/resource.h>

#include "ReplayCheck.h"

namespace {
const size_t kMaxReplayBytes = 1 << 20;

std::string answer(ReplayCheck& check, const std::string& text, long maxSteps) {
    Replay replay;
    std::string error;
    if (!Replay::parse(text, replay, error)) return "refused " + error;
    const ReplayCheck::Played p = check.play(replay, maxSteps);
    if (!p.ended) return "unended " + std::to_string(p.runSteps);
    return "played " + std::to_string(p.distance) + " " + std::to_string(p.deathStep) + " " +
           std::to_string(p.tapsPlayed) + " " + (p.tapsAsRecorded ? "1" : "0");
}

// Each job may use this much more processor time; past it the kernel ends the process.
void limitCpu(long seconds) {
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    rlimit limit{};
    getrlimit(RLIMIT_CPU, &limit);
    const rlim_t soft = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + seconds + 1);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || soft < limit.rlim_max ? soft : limit.rlim_max;
    setrlimit(RLIMIT_CPU, &limit);
}
}  // namespace

int main(int argc, char** argv) {
    ReplayCheck check;
    if (argc == 2) {
        std::string text, error;
        Replay replay;
        if (!Replay::load(argv[1], replay, error)) {
            std::fprintf(stderr, "ringwire-verifier: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", answer(check, replay.toText(), 60L * 3600 * 2).c_str());
        return 0;
    }
    std::printf("ready %s %s %s\n", check.getCourseDigest().c_str(), check.getLevelsDigest().c_str(),
                Replay::currentRulesDigest().c_str());
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned long bytes = 0;
        long maxSteps = 0, cpu = 0;
        if (std::sscanf(line, "play %lu %ld %ld", &bytes, &maxSteps, &cpu) != 3 || bytes > kMaxReplayBytes) return 2;
        std::string text(bytes, '\0');
        if (bytes && std::fread(text.data(), 1, bytes, stdin) != bytes) return 2;
        limitCpu(cpu);
        const std::string reply = answer(check, text, maxSteps);
        std::printf("%s\n", reply.c_str());
        std::fflush(stdout);
    }
    return 0;
}
