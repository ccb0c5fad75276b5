/*
 * Plays the game without a window and measures how far the autopilot gets. After the options are
 * read and the course is checked, one loop steps the game by 1/60 s, looks at the running scene
 * and notes each finished run once. The piece of wire under the ring at that moment is recorded as
 * the place of death. A leaderboard, if given, supplies the seeds and receives the runs; the loop
 * blocks on it for tickets and, at the end, for sending. The statistics are printed last, and then
 * the callbacks into main's locals are removed before the temporary folder is deleted.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "Game/Autopilot.h"
#include "Game/CourseLoader.h"
#include "Game/GameLayer.h"
#include "Game/GameScene.h"
#include "Game/Object/Level.h"
#include "Game/Object/LineObject.h"
#include "Game/Object/PlayerObject.h"
#include "Platform/GameApp.h"
#include "Utils/RandomHelper.h"
#include "desktop/HttpTransport.h"
#include "desktop/RankingClient.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/render/SdlTarget.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/StoreWriter.h"

namespace {
const char* kUsage =
    "usage: autoplay [--runs N] [--minutes M] [--reaction FRAMES] [--spread FRAMES] [--swell FACTOR] [--seed S]\n"
    "                [--course FILE] [--levels FILE] [--shots DIR] [--replays DIR] [--trace] [--log FILE]\n"
    "                [--run-seed HEX]\n"
    "  Plays the real game headless with the autopilot, run after run, from the title screen on,\n"
    "  and prints each run's distance and the median. --minutes stops after that much game time\n"
    "  (the soak: memory and wire length every minute of game time). --reaction and --spread make\n"
    "  a human-like player (frames of 1/60 s); --swell 1 plays by the wire's width as drawn instead of\n"
    "  keeping room for a pulse (default 1.5). --course and --levels try another course or level table.\n"
    "  --shots saves a picture of the game every 15 s of play into DIR.\n"
    "  --replays writes each run as a replay into DIR (runN.txt): ./play --replay DIR/run3.txt shows it.\n"
    "  --trace prints the autopilot's reasoning before each death.\n"
    "  --log writes its reasoning of every frame, and the frame of every tap, into FILE: two logs of\n"
    "  the same options are the same file exactly when the autopilot decided the same.\n"
    "  --run-seed plays the first run on that seed (16 hex digits, as a leaderboard ticket gives it).\n"
    "  --leaderboard URL plays every run for the service at URL: a player of its own, each run on a\n"
    "  ticket's seed, sent once real time has caught up with it (the tool waits for that at the end).\n";

// The 16 hex digits of a ticket's seed.
bool parseRunSeed(const char* text, uint64_t& out) {
    const std::string s = text;
    // strtoull alone would also take a sign, leading spaces, 0x or a shorter number, so length and
    // digits are checked first. On failure out is left as it was.
    if (s.size() != 16 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    out = std::strtoull(s.c_str(), nullptr, 16);
    return true;
}

// The second number in statm is the resident size in pages, counted here as 4 KB each: 25600 pages
// give 102400 KB. A negative result means that it could not be read.
long residentKb() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long pages = 0, resident = 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident * 4;
}

// Which course piece each stretch of the wire came from, so that a death can be put down to a
// piece ("level2 #4", numbered as the checker's report numbers them). Pieces are told apart by
// their points as they arrive at the end of the wire.
class PieceTracker {
public:
    // Must see the wire after every frame, since it records a piece when the wire's last point
    // moves further right. Without a layer or a wire it keeps what it knows.
    void follow(const GameLayer* layer) {
        const LineObject* wire = layer ? layer->getLine() : nullptr;
        if (!wire || wire->getLocalPoints().empty()) return;
        const std::vector<engine::Vec2>& points = wire->getLocalPoints();
        // A new run's layer may sit where the last one did; its wire starts over from the left.
        if (layer != current || wire->getPositionX() > lastShift) {
            // Within a run the wire only shifts left, so a position further right than before
            // means a new run, even if the new layer has the old one's address.
            current = layer;
            placed = {{0, "start"}};
            end = 0;
        }
        lastShift = wire->getPositionX();
        // The end has not moved since the last call, so no piece has been added.
        if (points.back().x <= end) return;
        // The start piece comes with the first piece after it.
        float from = 0;
        const std::string name = identify(layer, points, from);
        // identify() changes from even when nothing matches. An unknown piece is therefore taken
        // to start where the wire ended before, which is why end is updated only afterwards.
        placed.emplace_back(name == "?" ? end : from, name);
        end = points.back().x;
        // Forget what has scrolled off, keeping the piece under the ring.
        const float ringX = ringOnWire(layer);
        while (placed.size() > 2 && placed[1].first < ringX - 400) placed.pop_front();
    }
    // The last piece that starts at or before the ring wins. With starts at 0, 500 and 900 and the
    // ring at 700, it is the one from 500.
    std::string pieceAtRing(const GameLayer* layer) const {
        const float ringX = ringOnWire(layer);
        std::string name = "?";
        for (const auto& [startX, piece] : placed)
            if (startX <= ringX) name = piece;
        return name;
    }

private:
    // Pieces are kept in the wire's own coordinates. With the ring at 100 and the wire shifted to
    // -600, the ring is at 700 on the wire.
    static float ringOnWire(const GameLayer* layer) {
        return layer->getPlayer()->getPositionX() - layer->getLine()->getPositionX();
    }
    // The piece that ends the wire, and where on the wire it starts.
    static std::string identify(const GameLayer* layer, const std::vector<engine::Vec2>& points, float& from) {
        for (int group = 1; group <= 3; ++group) {
            const auto& pieces = layer->getLevelLines(group);
            for (size_t i = 0; i < pieces.size(); ++i) {
                const std::vector<engine::Vec2>& piece = pieces[i]->getPoints();
                if (piece.empty() || piece.size() > points.size()) continue;
                // Lines up the two last points: if the wire ends at 1200 and the piece's own last
                // x is 300, the piece would start at 900.
                from = points.back().x - piece.back().x;
                bool same = true;
                // Compares backwards from the end, over all the piece's points. The small
                // tolerance allows for rounding, since the offset is added in floats. If two
                // pieces have the same points, the first one found gives the name.
                for (size_t k = 1; k <= piece.size() && same; ++k) {
                    const engine::Vec2& a = points[points.size() - k];
                    const engine::Vec2& b = piece[piece.size() - k];
                    same = std::fabs(a.x - (b.x + from)) < 0.01f && std::fabs(a.y - b.y) < 0.01f;
                }
                if (same) return "level" + std::to_string(group) + " #" + std::to_string(i + 1);
            }
        }
        return "?";
    }

    const GameLayer* current = nullptr;  // only compared, never followed
    // Start and name of each piece, from left to right; a piece reaches to the start of the next.
    std::deque<std::pair<float, std::string>> placed;
    // Where the wire ended when the last piece was recorded.
    float end = 0;
    float lastShift = 0;
};
}  // namespace

// Returns 2 for bad options, a course or level table that cannot be used, or a log that cannot be
// written, 1 when the game does not start, and 0 otherwise, also for --help.
int main(int argc, char** argv) {
    int runs = 20;
    double minutes = 0;
    AutopilotSkill skill;
    skill.playAgain = true;
    unsigned seed = 1;
    bool traceOn = false;
    std::string logPath;
    std::string shots, replays;
    std::optional<uint64_t> runSeed;
    std::string leaderboard;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value. It is called only once the name has
        // matched; at the end of the line it gives null, so an option without its value falls
        // through to the usage text.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (a == "--runs" && (v = next()))
            runs = std::atoi(v);
        else if (a == "--minutes" && (v = next()))
            minutes = std::atof(v);
        else if (a == "--reaction" && (v = next()))
            skill.reactionFrames = std::atoi(v);
        else if (a == "--spread" && (v = next()))
            skill.timingSpread = static_cast<float>(std::atof(v));
        else if (a == "--swell" && (v = next()))
            skill.swellFactor = static_cast<float>(std::atof(v));
        else if (a == "--seed" && (v = next()))
            seed = static_cast<unsigned>(std::atol(v));
        else if (a == "--course" && (v = next()))
            GameLayer::setCourseFile(fileFromCommandLine(v));
        else if (a == "--levels" && (v = next()))
            Level::setTableFile(fileFromCommandLine(v));
        else if (a == "--shots" && (v = next()))
            shots = v;
        else if (a == "--replays" && (v = next()))
            replays = v;
        else if (a == "--trace")
            traceOn = true;
        else if (a == "--log" && (v = next()))
            logPath = v;
        else if (a == "--leaderboard" && (v = next()))
            leaderboard = v;
        else if (a == "--run-seed" && (v = next())) {
            uint64_t parsed = 0;
            if (!parseRunSeed(v, parsed)) {
                std::cerr << "autoplay: --run-seed takes 16 hex digits\n";
                return 2;
            }
            runSeed = parsed;
        } else {
            std::cerr << kUsage;
            return a == "--help" ? 0 : 2;
        }
    }
    skill.seed = seed;
    // The final 0 keeps a value already set in the environment. SDL reads these when it starts, so
    // they must be set before the game is launched.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    // Let Ctrl-C stop it: SDL would otherwise turn the signal into an event nobody reads.
    setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
    engine::setLogQuiet(true);
    // The process id in the name gives tools running at the same time separate stores.
    const auto data = std::filesystem::temp_directory_path() / ("autoplay-" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    engine::FileUtils::getInstance()->setWritablePath(data.string());
    // Each run's seed comes from --seed's series, so a run can be watched again from its replay.
    std::mt19937 draws(seed);
    RandomHelper::setSeedSource([&] {
        // The seed from --run-seed is handed out once and cleared in the same step; later runs
        // draw from the series. A seed has 64 bits and the generator gives 32 at a time, hence two
        // draws.
        if (runSeed) return *std::exchange(runSeed, std::nullopt);
        return (static_cast<uint64_t>(draws()) << 32) | draws();
    });
    if (!replays.empty()) std::filesystem::create_directories(replays);

    engine::Director* director = engine::Director::getInstance();
    director->setView(engine::View::create("autoplay", {640, 960}));
    GameApp app;
    if (!app.applicationDidFinishLaunching()) return 1;
    // The game would play a built-in course instead: useless for trying a course out.
    std::string refusal;
    // Keeps the last line logged while the course loads, which is then printed as the reason for
    // refusing it. The course loaded here serves only as this check.
    engine::setLogSink([&](const std::string& line) { refusal = line; });
    Course course;
    const bool loaded = loadCourse(GameLayer::getCourseFile(), director->getContentScaleFactor(), course);
    const bool levels = engine::FileUtils::getInstance()->isFileExist(Level::getTableFile());
    engine::setLogSink({});
    if (!loaded || !levels) {
        std::cerr << "autoplay: " << (loaded ? "no level table " + Level::getTableFile() : refusal) << "\n";
        return 2;
    }
    // Playing for a service: each run waits for its ticket (a tool may wait; the game never does).
    HttpTransport transport;
    RankingClient ranking(transport, [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    });
    // Polls the client about every 20 ms until the condition holds or the time is up. The
    // condition is tested once more at the end, so the result describes the state on return. If it
    // already holds, nothing is polled.
    auto pollFor = [&](const std::function<bool()>& done, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            ranking.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return done();
    };
    if (!leaderboard.empty()) {
        engine::setLogSink([](const std::string& line) {
            // Finding the prefix at position 0 is a test for lines that start with it; other log
            // lines are dropped.
            if (line.rfind("Ranking:", 0) == 0) std::printf("%s\n", line.c_str());
        });
        ranking.configure(leaderboard);
        ranking.sceneEntered(false);
        RandomHelper::setRunSeedSource([&]() -> std::optional<uint64_t> {
            // Waits up to 20 seconds for a ticket. Without one it gives no seed and the run goes
            // on unranked. With one, the client is told that a run begins before the seed is
            // taken.
            if (!pollFor([&] { return ranking.getHasTicket(); }, 20)) {
                std::fprintf(stderr, "autoplay: no ticket from %s; the run is not sent\n", leaderboard.c_str());
                return std::nullopt;
            }
            ranking.sceneEntered(true);
            return ranking.takeRunSeed();
        });
    }
    Autopilot* pilot = Autopilot::install(skill);
    // The reasoning of the last two seconds before each death.
    std::deque<std::string> recent;
    // Stays null without --log, which the code below uses as the test. The deleter closes the file
    // on every way out of main.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(nullptr, std::fclose);
    if (!logPath.empty()) {
        log.reset(std::fopen(logPath.c_str(), "w"));
        if (!log) {
            std::cerr << "autoplay: cannot write " << logPath << "\n";
            return 2;
        }
    }
    // The trace is set only if somebody wants it: the file gets each line, while recent keeps the
    // last 120 for printing after a death.
    if (traceOn || log)
        pilot->setTrace([&](const std::string& line) {
            if (log) std::fprintf(log.get(), "%s\n", line.c_str());
            if (!traceOn) return;
            recent.push_back(line);
            if (recent.size() > 120) recent.pop_front();
        });
    int loggedTaps = 0;

    std::vector<long long> distances;
    // Where each run first saw the wire hidden by a blink (-1: never).
    std::vector<float> firstBlinks;
    float firstBlink = -1;
    PieceTracker pieces;
    std::map<std::string, int> deaths;
    // A minute has 3600 frames, so --minutes 2.5 gives 9000. With -1 the number of runs decides
    // when to stop.
    const long frameLimit = minutes > 0 ? static_cast<long>(minutes * 3600) : -1;
    // played counts only frames inside a run, over all runs together; frames also counts the title
    // and the screens between runs.
    long played = 0, frames = 0;
    // True from the moment a game over was noted until the next run is under way. The game over
    // screen lasts many frames, and without this each would count as another run.
    bool recorded = false;
    long startKb = -1, peakKb = 0, lastMinuteKb = 0;
    size_t peakPoints = 0, peakBars = 0;
    std::unique_ptr<engine::SdlTarget> pictures;
    if (!shots.empty()) {
        std::filesystem::create_directories(shots);
        pictures = engine::SdlTarget::createOffscreen(640, 960);
    }
    const auto began = std::chrono::steady_clock::now();
    for (;; ++frames) {
        // Nobody looks at the frames: the game's time moves on without drawing, but for the
        // pictures kept (the software renderer is slow).
        const bool shoot = pictures && played > 0 && played % 900 == 0 && !recorded;
        // The target and the capture must be set before the frame that draws. As played runs on
        // over all runs, frame 900 during the first run gives run1-0015.png, and the number does
        // not start again with the next run.
        if (shoot) {
            director->setRenderTarget(pictures.get());
            char name[64];
            std::snprintf(name, sizeof name, "/run%zu-%04ld.png", distances.size() + 1, played / 60);
            director->captureScreen({}, shots + name);
        }
        if (shoot) {
            director->mainLoop(1.0f / 60);
            director->setRenderTarget(nullptr);
        } else {
            director->step(1.0f / 60);
        }
        // Null on the title and on other screens, so the scene and the layer are tested before
        // use.
        auto* scene = dynamic_cast<GameScene*>(director->getRunningScene());
        GameLayer* layer = scene ? scene->getGameLayer() : nullptr;
        // The counter is compared once a frame, after the step, so the log names the frame in
        // which it changed.
        if (log && pilot->getTapCount() != loggedTaps) {
            loggedTaps = pilot->getTapCount();
            std::fprintf(log.get(), "tap %d in frame %ld\n", loggedTaps, frames);
        }
        pieces.follow(layer);
        if (scene && scene->getIsGameStart() && !scene->getIsGameOver()) {
            ++played;
            recorded = false;
            // Only the first hidden frame of a run counts; firstBlink is set back to -1 when the
            // run is noted.
            if (firstBlink < 0 && layer && layer->getLine() && !layer->getLine()->isVisible())
                firstBlink = layer->getDistance();
            if (LineObject* wire = layer ? layer->getLine() : nullptr) {
                peakPoints = std::max(peakPoints, wire->getLocalPoints().size());
                peakBars = std::max(peakBars, wire->getCenterSprites().size());
            }
            // Once per minute of play, and only with --minutes. The memory peak comes from these
            // samples, so a rise between two of them is not seen, while the wire's peaks are taken
            // on every frame of play.
            if (frameLimit > 0 && played % 3600 == 0) {
                const long kb = residentKb();
                if (startKb < 0) startKb = kb;
                peakKb = std::max(peakKb, kb);
                lastMinuteKb = kb;
                std::printf("minute %3ld: run %zu at %lld m, resident %ld KB, wire %zu points, %zu bars pooled\n",
                            played / 3600, distances.size() + 1, static_cast<long long>(layer->getDistance()), kb,
                            layer->getLine()->getLocalPoints().size(), layer->getLine()->getCenterSprites().size());
                std::fflush(stdout);
            }
        }
        // Runs once for each finished run. The distance is added first, so distances.size() is
        // this run's number in the replay's name and in the printed line.
        if (scene && scene->getIsGameOver() && !recorded) {
            recorded = true;
            distances.push_back(scene->getScore());
            firstBlinks.push_back(firstBlink);
            firstBlink = -1;
            const std::string piece = layer ? pieces.pieceAtRing(layer) : "?";
            ++deaths[piece];
            std::string saved;
            if (!replays.empty() && layer) {
                saved = replays + "/run" + std::to_string(distances.size()) + ".txt";
                // If saving fails, the message takes the place of the path in the printed line and
                // the tool plays on.
                if (!layer->getRecord().save(saved)) saved = "cannot write " + saved;
                saved = ", " + saved;
            }
            if (!leaderboard.empty() && layer) {
                // The record is handed over before the client is told that the run's scene is
                // left.
                ranking.runEnded(layer->getRecord());
                ranking.sceneEntered(false);
            }
            std::printf("run %zu: %lld m (%s%s)\n", distances.size(), scene->getScore(), piece.c_str(), saved.c_str());
            if (log)
                std::fprintf(log.get(), "run %zu ends in frame %ld: %lld m\n", distances.size(), frames,
                             scene->getScore());
            for (const std::string& line : recent) std::printf("  %s\n", line.c_str());
            recent.clear();
            std::fflush(stdout);
        }
        // With a time limit the number of runs is ignored, and a run cut off by the limit is not
        // among the distances.
        if (frameLimit > 0 ? played >= frameLimit : static_cast<int>(distances.size()) >= runs) break;
    }
    if (!leaderboard.empty()) {
        // No more runs start, so the source is removed before the wait. The game is not stepped
        // while the queue empties.
        RandomHelper::setRunSeedSource({});
        // The runs go once real time has caught up with each; a few minutes at most.
        if (!pollFor([&] { return ranking.getQueuedCount() == 0; }, 600))
            std::printf("autoplay: %zu run(s) still wait to be sent\n", ranking.getQueuedCount());
        // Only now, because the answers logged during the wait should still be printed.
        engine::setLogSink({});
    }
    if (frameLimit > 0)
        std::printf(
            "soak: %.1f minutes of play in %ld frames; resident %ld KB after the first minute, %ld KB at the "
            "end, %ld KB at most; wire at most %zu points, %zu bars pooled\n",
            static_cast<double>(played) / 3600, frames, startKb, lastMinuteKb, peakKb, peakPoints, peakBars);
    // A short soak may end before any run does; the statistics need at least one distance.
    if (!distances.empty()) {
        std::vector<long long> sorted = distances;
        std::sort(sorted.begin(), sorted.end());
        // Takes the nearest actual distance, without averaging. With 20 runs the median is at 0.5
        // * 19 = 9.5, rounded to index 10, and the quartiles are at indexes 5 and 14.
        auto at = [&](double q) {
            return sorted[static_cast<size_t>(std::lround(q * static_cast<double>(sorted.size() - 1)))];
        };
        std::printf("runs %zu: median %lld m, quartiles %lld..%lld m, best %lld m\n", sorted.size(), at(0.5), at(0.25),
                    at(0.75), sorted.back());
        // The share of runs that got at least this far, in percent: 15 of 20 give 75.
        const auto past = [&](long long metres) {
            return 100.0 *
                   static_cast<double>(
                       std::count_if(sorted.begin(), sorted.end(), [&](long long d) { return d >= metres; })) /
                   static_cast<double>(sorted.size());
        };
        std::printf("past 60 m (half a minute): %.0f%%, past 180 m: %.0f%%, past 500 m: %.0f%%\n", past(60), past(180),
                    past(500));
        // Runs that never saw a blink hold -1 and are left out of the median, but the percentage
        // is still taken of all runs.
        std::vector<float> blinks;
        for (float b : firstBlinks)
            if (b >= 0) blinks.push_back(b);
        std::sort(blinks.begin(), blinks.end());
        if (blinks.empty())
            std::printf("blinking: seen in no run\n");
        else
            std::printf("blinking: seen in %.0f%% of runs, first at a median of %.0f m\n",
                        100.0 * static_cast<double>(blinks.size()) / static_cast<double>(sorted.size()),
                        blinks[blinks.size() / 2]);
        // The count comes first in the pair so that sorting backwards puts the deadliest piece at
        // the front.
        std::vector<std::pair<int, std::string>> worst;
        for (const auto& [piece, n] : deaths) worst.emplace_back(n, piece);
        std::sort(worst.rbegin(), worst.rend());
        std::printf("deaths by piece:");
        for (const auto& [n, piece] : worst) std::printf(" %s %d,", piece.c_str(), n);
        std::printf("\n");
    }
    // Speed of the whole headless game, screens between runs included.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // The loop is left before its last ++frames, hence the + 1. 3600 frames in 2 seconds would be
    // 30 times real time. With a leaderboard, the waits for tickets and for sending are part of
    // the measured time.
    std::printf("speed: %ld frames (%.0f s of game time) in %.1f s: %.0fx real time\n", frames + 1,
                static_cast<double>(frames + 1) / 60, wall, static_cast<double>(frames + 1) / 60 / wall);
    Autopilot::uninstall();
    engine::Director::resetInstance();
    // The seed source refers to variables of main, so it is removed before they go.
    RandomHelper::setSeedSource({});
    // The store writes off the game thread: its last files must be down before the folder goes.
    engine::StoreWriter::getInstance()->drain();
    std::error_code ignored;
    // A folder that cannot be removed does not change the exit code.
    std::filesystem::remove_all(data, ignored);
    return 0;
}
