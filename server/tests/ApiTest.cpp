/*
 * Checks the service's answers from outside, over HTTP, with a real server process, real verifiers
 * and runs played by the autopilot. Each test gets a fresh server from SetUp; a typical one asks
 * for a ticket, lets playRun play its seed, sleeps in waitFor until the run's length has passed,
 * submits, and reads the board back. A test may start a second server with other options, and from
 * then on the shared api speaks to that one. The clock matters: a run sent too early can be
 * refused as too_fast, which would hide what the test wants to see.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ServerHarness.h"

using namespace harness;

// The service through its HTTP API, on each backend, started as a user starts it.
class Leaderboard : public ::testing::TestWithParam<std::string> {
protected:
    // The same number as --leeway below, in seconds: waitFor subtracts what the server grants.
    static constexpr double kLeeway = 1;

    void SetUp() override { ASSERT_TRUE(startServer(server, {})) << server.log(); }

    // Also points api at the server it starts, so playRun and the tests' own calls go there from
    // then on. On PostgreSQL each server gets a new database, and an empty url means failure.
    bool startServer(ServerProcess& s, std::vector<std::string> extra) {
        std::vector<std::string> options = {"--verifiers", "2", "--rate-address", "0", "--rate-player", "0",
                                            "--leeway",    "1", "--read-timeout", "2"};
        if (GetParam() == "postgres") {
            const std::string url = Postgres::get().newDatabase();
            if (url.empty()) return false;
            options.insert(options.end(), {"--db", url});
        }
        // Last, so that a test's own --verifiers or --rate-player comes after the default; the
        // tests count on the later value being used.
        options.insert(options.end(), extra.begin(), extra.end());
        if (!s.start(options, scratchDir("server"))) return false;
        api = std::make_unique<Api>(s.getPort());
        return true;
    }

    struct Run {
        std::string player, secret, ticket, seed, replay;
        std::chrono::steady_clock::time_point issued;
    };
    // A ticket for a player (a new one unless given) and the autopilot's run on its seed.
    Run playRun(const std::vector<std::string>& skill, const std::string& secret = "",
                const std::string& board = "normal") {
        Run r;
        if (secret.empty())
            std::tie(r.player, r.secret) = api->newPlayer();
        else
            r.secret = secret;
        const json t = api->ticket(r.secret, board);
        // Read once the ticket has arrived, so it is no earlier than the server's own issue time,
        // and a wait counted from here is not too short.
        r.issued = std::chrono::steady_clock::now();
        if (t.is_null()) return r;
        r.ticket = t["ticket"];
        r.seed = t["seed"];
        r.replay = playOn(r.seed, skill);
        return r;
    }
    // Waits until real time has caught up with the run's game time.
    static void waitFor(const Run& r) {
        // A run of 12 game seconds is sent 12 - 1 + 0.2 = 11.2 seconds after its ticket; the 0.2
        // keeps it clear of the limit. When that moment has passed already, this returns at once.
        std::this_thread::sleep_until(
            r.issued + std::chrono::milliseconds(static_cast<long>((gameSeconds(r.replay) - kLeeway + 0.2) * 1000)));
    }

    ServerProcess server;
    std::unique_ptr<Api> api;
};

TEST_P(Leaderboard, AcceptsARunOnceRealTimeHasCaughtUpAndRanksTheDistanceItFound) {
    Run a = playRun(fair());
    ASSERT_FALSE(a.replay.empty());
    EXPECT_EQ(field(a.replay, "seed"), a.seed) << "autoplay --run-seed plays its first run on the ticket's seed";
    const double early = std::chrono::duration<double>(std::chrono::steady_clock::now() - a.issued).count();
    // Tries the early submission only when it is early by more than half a second: 8 game seconds
    // need 7 to pass, so 0.3 elapsed qualifies. Closer than that, the refusal would be a matter of
    // luck. The same ticket is accepted below, so too_fast does not use it up.
    if (gameSeconds(a.replay) - kLeeway > early + 0.5) {
        const Answer tooSoon = api->submit(a.secret, a.ticket, a.replay);
        EXPECT_EQ(tooSoon.status, 422);
        EXPECT_EQ(tooSoon.body["reason"], "too_fast") << tooSoon.text;
    }
    waitFor(a);
    const Answer accepted = api->submit(a.secret, a.ticket, a.replay);
    ASSERT_EQ(accepted.status, 201) << accepted.text;
    EXPECT_EQ(accepted.body["distance"].get<long long>(), std::stoll(field(a.replay, "distance")));
    EXPECT_EQ(accepted.body["rank"], 1);
    const long long runA = accepted.body["run"];

    const auto [bob, bobSecret] = api->newPlayer("Bob");
    // Renamed after the run was stored, so the board must show the player's present name.
    ASSERT_EQ(api->call("PUT", "/api/v1/players/me", json{{"name", "Ann 2"}}.dump(), a.secret).status, 200);
    Run b = playRun(clumsy(), bobSecret);
    b.player = bob;
    waitFor(b);
    const Answer second = api->submit(b.secret, b.ticket, b.replay);
    ASSERT_EQ(second.status, 201) << second.text;
    const long long distA = accepted.body["distance"], distB = second.body["distance"];
    // The rank counts who is strictly farther: an equal distance shares first place.
    EXPECT_EQ(second.body["rank"].get<long long>(), distB < distA ? 2 : 1);

    const Answer board = api->get("/api/v1/boards/normal?limit=10");
    ASSERT_EQ(board.status, 200);
    ASSERT_EQ(board.body["entries"].size(), 2u) << board.text;
    const json& first = board.body["entries"][0];
    EXPECT_GE(first["distance"].get<long long>(), board.body["entries"][1]["distance"].get<long long>());
    bool sawAnn = false;
    for (const json& e : board.body["entries"]) {
        if (e["run"] == runA) {
            sawAnn = true;
            EXPECT_EQ(e["name"], "Ann 2");
            EXPECT_EQ(e["player"], a.player);
        }
        EXPECT_EQ(e["rank"].get<long long>(), e["distance"] == first["distance"] ? 1 : 2);
    }
    EXPECT_TRUE(sawAnn);
    // With room for one entry, it must be the player asked about and not the leader.
    const Answer around = api->get("/api/v1/boards/normal?limit=1&around=" + bob);
    ASSERT_EQ(around.body["entries"].size(), 1u);
    EXPECT_EQ(around.body["entries"][0]["player"], bob);
    EXPECT_EQ(around.body["entries"][0]["rank"], second.body["rank"]);

    const Answer replay = api->get("/api/v1/runs/" + std::to_string(runA) + "/replay");
    EXPECT_EQ(replay.status, 200);
    EXPECT_EQ(replay.text, a.replay);
    const Answer page = api->get("/ranking?player=" + bob);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.text.find("Ann 2"), std::string::npos);
    EXPECT_NE(page.text.find("href=\"/?watch=" + std::to_string(runA) + "\""), std::string::npos);
    EXPECT_NE(page.text.find("Your rank: " + second.body["rank"].dump()), std::string::npos);
    EXPECT_NE(page.text.find("Today"), std::string::npos);
}

TEST_P(Leaderboard, TheDailyBoardGivesEveryoneOneSeedAndRanksItsOwnRuns) {
    Run a = playRun(clumsy(), "", "daily");
    Run b = playRun(clumsy(), "", "daily");
    ASSERT_FALSE(a.seed.empty());
    EXPECT_EQ(a.seed, b.seed);
    // The same player asks, so only the board differs.
    EXPECT_NE(api->ticket(a.secret)["seed"], a.seed) << "the normal board's seeds are each new";
    waitFor(a);
    ASSERT_EQ(api->submit(a.secret, a.ticket, a.replay).status, 201);
    // The seed is everyone's: a's run sent again by b is a copy.
    const Answer copied = api->submit(b.secret, b.ticket, a.replay);
    EXPECT_EQ(copied.status, 409);
    EXPECT_EQ(copied.body["reason"], "copied_run") << copied.text;
    const Answer daily = api->get("/api/v1/boards/daily");
    ASSERT_EQ(daily.body["entries"].size(), 1u) << daily.text;
    EXPECT_EQ(daily.body["entries"][0]["player"], a.player);
    EXPECT_TRUE(api->get("/api/v1/boards/normal").body["entries"].empty());
}

// Each forgery of a genuine run is refused for its reason, and uses up its ticket.
TEST_P(Leaderboard, RefusesEachForgeryWithItsReason) {
    // One way to falsify a replay, and the reasons the server may give for it. The set has several
    // only where the outcome depends on the run: the added tap can show in the death, the distance
    // or the taps.
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> forge;
        std::set<std::string> reasons;
    };
    const std::vector<Case> cases = {
        {"a tap added",
         [](const std::string& r) { return withField(r, "taps", "0 20"); },
         {"death_changed", "distance_changed", "taps_changed"}},
        {"a tap after the death",
         [](const std::string& r) { return r + "taps " + std::to_string(std::stol(field(r, "death")) + 5) + "\n"; },
         {"taps_changed"}},
        {"distance",
         [](const std::string& r) {
             return withField(r, "distance", std::to_string(std::stol(field(r, "distance")) + 1));
         },
         {"distance_changed"}},
        {"death step earlier",
         [](const std::string& r) { return withField(r, "death", std::to_string(std::stol(field(r, "death")) - 1)); },
         {"death_changed"}},
        {"death step later",
         [](const std::string& r) { return withField(r, "death", std::to_string(std::stol(field(r, "death")) + 30)); },
         {"death_changed"}},
        {"seed", [](const std::string& r) { return withField(r, "seed", "0123456789abcdef"); }, {"seed_changed"}},
        {"course digest",
         [](const std::string& r) { return withField(r, "course", "fnv1a64:0000000000000000"); },
         {"course_changed"}},
        {"level digest",
         [](const std::string& r) { return withField(r, "levels", "fnv1a64:0000000000000000"); },
         {"levels_changed"}},
        {"rules digest",
         [](const std::string& r) { return withField(r, "rules", "fnv1a64:0000000000000000"); },
         {"rules_changed"}},
        {"no death", [](const std::string& r) { return withField(r, "death", "x"); }, {"bad_replay"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run r = playRun(clumsy());
        ASSERT_FALSE(r.replay.empty());
        const std::string forged = c.forge(r.replay);
        // A change that did nothing would send a genuine run, and its acceptance would say nothing
        // about forgeries.
        ASSERT_NE(forged, r.replay);
        Run asForged = r;
        asForged.replay = forged;
        // The forged text sets the wait: a death 30 steps later also claims more game time, and
        // after the genuine length it could be refused as too_fast. A death of "x" is no number to
        // reckon with, so there the genuine run is used.
        waitFor(field(forged, "death") == "x" ? r : asForged);
        const Answer refused = api->submit(r.secret, r.ticket, forged);
        EXPECT_TRUE(refused.status == 422 || refused.status == 400) << refused.status;
        EXPECT_TRUE(c.reasons.count(refused.body.value("reason", ""))) << refused.text;
        EXPECT_FALSE(refused.body.value("error", "").empty());
        const Answer genuine = api->submit(r.secret, r.ticket, r.replay);
        EXPECT_EQ(genuine.status, 409) << "a refused run uses its ticket: " << genuine.text;
    }
    EXPECT_TRUE(api->get("/api/v1/boards/normal").body["entries"].empty());
    const std::string log = server.log();
    for (const char* reason : {"taps_changed", "distance_changed", "death_changed", "seed_changed", "course_changed"})
        EXPECT_NE(log.find(std::string(": ") + reason + ": "), std::string::npos)
            << "one log line per refusal: " << reason;
}

TEST_P(Leaderboard, ATicketIsOneUseAndOnlyItsPlayers) {
    Run r = playRun(clumsy());
    const auto [other, otherSecret] = api->newPlayer();
    waitFor(r);
    // The four refusals that follow must leave the ticket unused, as the 201 further down depends
    // on it.
    const Answer stolen = api->submit(otherSecret, r.ticket, r.replay);
    EXPECT_EQ(stolen.status, 403);
    EXPECT_EQ(stolen.body["reason"], "not_your_ticket");
    std::string altered = r.ticket;
    // ".normal." has 8 characters, so this is the seed's first digit. Flipping its lowest bit
    // turns '0' into '1' or 'a' into a backquote; hex or not, the signature no longer matches.
    altered[altered.find(".normal.") + 8] ^= 1;  // a digit of the seed
    EXPECT_EQ(api->submit(r.secret, altered, r.replay).body["reason"], "bad_ticket");
    EXPECT_EQ(api->submit("", r.ticket, r.replay).status, 401);
    EXPECT_EQ(api->submit(std::string(64, 'a'), r.ticket, r.replay).status, 401);
    ASSERT_EQ(api->submit(r.secret, r.ticket, r.replay).status, 201) << "the refusals above left the ticket good";
    const Answer again = api->submit(r.secret, r.ticket, r.replay);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.body["reason"], "ticket_used");
    EXPECT_EQ(api->get("/api/v1/boards/normal").body["entries"].size(), 1u);
}

TEST_P(Leaderboard, RefusesAnExpiredTicket) {
    ServerProcess shortLived;
    // One second of life; the wait of 1.3 seconds from the ticket's arrival puts the submission
    // past it, however quickly the autopilot played.
    ASSERT_TRUE(startServer(shortLived, {"--ticket-seconds", "1"}));
    Run r = playRun(clumsy());
    std::this_thread::sleep_until(r.issued + std::chrono::milliseconds(1300));
    const Answer late = api->submit(r.secret, r.ticket, r.replay);
    EXPECT_EQ(late.status, 410);
    EXPECT_EQ(late.body["reason"], "ticket_expired");
}

TEST_P(Leaderboard, RefusesARunSentFasterThanItCouldBePlayed) {
    Run r = playRun(good());
    // The submission goes out as soon as the autopilot is done, so the run must be long enough
    // that the time spent playing it and the leeway together do not reach its length.
    ASSERT_GT(gameSeconds(r.replay), 10) << "a run of many seconds";
    const Answer fast = api->submit(r.secret, r.ticket, r.replay);
    EXPECT_EQ(fast.status, 422);
    EXPECT_EQ(fast.body["reason"], "too_fast") << fast.text;
    EXPECT_NE(server.log().find("too_fast"), std::string::npos);
}

TEST_P(Leaderboard, OfTwoSubmissionsOfOneTicketAtOnceExactlyOneWins) {
    // A race does not show each time, so it is run four times, each with a new player: hence four
    // entries at the end.
    for (int round = 0; round < 4; ++round) {
        Run r = playRun(clumsy());
        waitFor(r);
        const int n = 6;
        std::atomic<int> ready{0};
        std::vector<Answer> answers(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i] {
                Api own(server.getPort());
                // Counts the threads that have their client ready and holds them until all six
                // are, so that the submissions overlap. Each writes only its own slot of answers,
                // which has its full size already, so no lock is needed.
                ++ready;
                while (ready < n) std::this_thread::yield();
                answers[i] = own.submit(r.secret, r.ticket, r.replay);
            });
        for (std::thread& t : threads) t.join();
        int won = 0;
        for (const Answer& a : answers) {
            if (a.status == 201)
                ++won;
            else
                EXPECT_EQ(a.body["reason"], "ticket_used") << a.text;
        }
        EXPECT_EQ(won, 1);
    }
    const Answer board = api->get("/api/v1/boards/normal?limit=100");
    EXPECT_EQ(board.body["entries"].size(), 4u);
}

TEST_P(Leaderboard, RefusesOversizedAndMalformedInput) {
    Run r = playRun(clumsy());
    waitFor(r);
    std::string millionTaps = withField(r.replay, "taps", "0");
    // Twenty taps a line: 1 to 20 make the first "taps" line, 21 to 40 the second, up to 50000
    // lines and about 7 MB.
    for (long t = 1; t <= 1000000; ++t)
        millionTaps += (t % 20 == 1 ? "taps " : "") + std::to_string(t) + (t % 20 == 0 ? "\n" : " ");
    const Answer taps = api->submit(r.secret, r.ticket, millionTaps);
    EXPECT_EQ(taps.status, 413) << taps.text.substr(0, 200);
    // Two mebibytes of braces are no JSON either, so 413 instead of 400 shows that size is what
    // counts first.
    const Answer body = api->call("POST", "/api/v1/runs", std::string(2 << 20, '{'), r.secret);
    EXPECT_EQ(body.status, 413);
    EXPECT_FALSE(body.body.value("error", "").empty()) << "errors are JSON too";
    // Within the body's limit but not the replay's.
    const Answer big = api->submit(r.secret, r.ticket, r.replay + "#" + std::string(1 << 20, 'x') + "\n");
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body["reason"], "replay_too_big");
    // In turn: cut short, not an object, a ticket of the wrong type, no replay, and bytes that are
    // not UTF-8.
    const std::vector<std::string> bad = {"{", "[1,2]", "{\"ticket\": 5, \"replay\": \"x\"}", "{\"ticket\": \"x\"}",
                                          "\xff\xfe"};
    for (const std::string& text : bad) {
        const Answer a = api->call("POST", "/api/v1/runs", text, r.secret);
        EXPECT_EQ(a.status, 400) << text;
        EXPECT_FALSE(a.body.value("error", "").empty()) << text;
    }
    EXPECT_EQ(api->call("POST", "/api/v1/tickets", "{\"board\": \"weekly\"}", r.secret).status, 404);
    EXPECT_EQ(api->submit(r.secret, r.ticket, r.replay).status, 201) << "none of it used the ticket";
}

TEST_P(Leaderboard, NamesWithQuotesOrSqlAreRefusedAndHarmless) {
    // Quotes, angle brackets, nothing, blanks, length and a control character are each tried.
    // "seventeen letters" has the same kind of characters as the accepted name below, so its 17
    // characters are what is wrong with it.
    for (const std::string name :
         {"Robert'); DROP TABLE players;--", "O\"Neil", "<b>x</b>", "", "  ", "seventeen letters", "tab\there"}) {
        const Answer a = api->post("/api/v1/players", {{"name", name}});
        EXPECT_EQ(a.status, 400) << name;
        EXPECT_EQ(a.body["reason"], "bad_name") << name;
    }
    const auto [id, secret] = api->newPlayer("Bobby Tables 7");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(api->call("PUT", "/api/v1/players/me", R"({"name": "x' OR '1'='1"})", secret).status, 400);
    EXPECT_EQ(api->get("/api/v1/boards/normal?around=x'%20OR%20'1'='1").status, 400);
    EXPECT_EQ(api->submit(secret, "' OR 1=1 --", "version 1").body["reason"], "bad_ticket");
    Run r = playRun(clumsy(), secret);
    waitFor(r);
    ASSERT_EQ(api->submit(secret, r.ticket, r.replay).status, 201);
    const Answer board = api->get("/api/v1/boards/normal");
    ASSERT_EQ(board.body["entries"].size(), 1u);
    EXPECT_EQ(board.body["entries"][0]["name"], "Bobby Tables 7");
}

TEST_P(Leaderboard, ASlowClientHoldsOnlyItsOwnConnection) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(server.getPort()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Announces 50 bytes of body but sends 4, so the server has to keep waiting for the other 46.
    const std::string start = "POST /api/v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n{\"na";
    ASSERT_EQ(::send(s, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(api->get("/api/v1/boards/normal").status, 200);
    EXPECT_FALSE(api->newPlayer().first.empty());
    // The server gives up on it after its read timeout (2 s here).
    pollfd p{s, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the server closes the connection";
    char buf[512];
    // 0 means a plain close and a negative value a reset; both are fine. If there is text, it must
    // not be a 201, as the body never arrived whole.
    const ssize_t n = ::recv(s, buf, sizeof buf, 0);
    EXPECT_LE(n, static_cast<ssize_t>(sizeof buf));
    const double held = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    EXPECT_LT(held, 8);
    if (n > 0) {
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)).find("201"), std::string::npos);
    }
    ::close(s);
}

TEST_P(Leaderboard, LimitsTheRateOfAPlayer) {
    ServerProcess limited;
    ASSERT_TRUE(startServer(limited, {"--rate-player", "6"}));
    const auto [id, secret] = api->newPlayer();
    Answer last;
    int issued = 0;
    // Stops at the first refusal, which last then holds; 20 issued would mean that no limit was
    // met.
    for (int i = 0; i < 20 && (last = api->post("/api/v1/tickets", json::object(), secret)).status == 201; ++i)
        ++issued;
    EXPECT_GE(issued, 1);
    EXPECT_LT(issued, 20);
    EXPECT_EQ(last.status, 429);
    EXPECT_FALSE(last.retryAfter.empty());
    // The address limit is 0 on this server and both players share an address, so only a limit per
    // player can tell them apart.
    EXPECT_FALSE(api->newPlayer().first.empty()) << "another player is not held back";
}

TEST_P(Leaderboard, LimitsTheRateOfAnAddress) {
    ServerProcess limited;
    ASSERT_TRUE(startServer(limited, {"--rate-address", "40"}));
    Answer last;
    int served = 0;
    for (int i = 0; i < 60 && (last = api->get("/api/v1/boards/normal")).status == 200; ++i) ++served;
    EXPECT_GE(served, 1);
    EXPECT_LT(served, 60);
    EXPECT_EQ(last.status, 429);
    EXPECT_EQ(last.body["reason"], "rate_limited");
    EXPECT_FALSE(last.retryAfter.empty());
}

// A verifier stopped in the middle of a replay, then killed; then one stuck past its time.
TEST_P(Leaderboard, AVerifierThatDiesFailsOnlyItsRunAndIsReplaced) {
    ServerProcess one;
    // With a single verifier, its process is the one that gets the replay, and 3 seconds keep the
    // stuck case below short.
    ASSERT_TRUE(startServer(one, {"--verifiers", "1", "--verify-seconds", "3"}));
    Run r = playRun(clumsy());
    waitFor(r);
    const std::vector<int> before = one.childPids();
    ASSERT_EQ(before.size(), 1u);
    ::kill(before[0], SIGSTOP);
    // A stopped process still counts as alive when the pool checks for dead ones, so the replay is
    // handed to it and waits there to be cut off by the kill.
    Answer during;
    std::thread submit([&] { during = Api(one.getPort()).submit(r.secret, r.ticket, r.replay); });
    // Time for the replay to reach the verifier, yet well under the 3 seconds after which the pool
    // would give up by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ::kill(before[0], SIGKILL);
    submit.join();
    EXPECT_EQ(during.status, 503);
    EXPECT_EQ(during.body["reason"], "verifier_failed") << during.text;
    // The pool starts the replacement before it answers, so the new process is there by the time
    // the 503 has arrived.
    const std::vector<int> after = one.childPids();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
    ASSERT_EQ(api->submit(r.secret, r.ticket, r.replay).status, 201) << "the replacement verifies it";

    Run stuck = playRun(clumsy());
    waitFor(stuck);
    ::kill(after[0], SIGSTOP);
    const auto began = std::chrono::steady_clock::now();
    const Answer timedOut = api->submit(stuck.secret, stuck.ticket, stuck.replay);
    EXPECT_EQ(timedOut.status, 503);
    // At least 2 of the 3 seconds must pass, or the failure was not the time limit's.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_EQ(api->submit(stuck.secret, stuck.ticket, stuck.replay).status, 201);

    // One that dies between runs is replaced before the next, which does not notice.
    const std::vector<int> idle = one.childPids();
    ASSERT_EQ(idle.size(), 1u);
    ::kill(idle[0], SIGKILL);
    // The kill has to take effect first: play looks for a dead worker only before it sends, and
    // must find it there.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Run next = playRun(clumsy());
    waitFor(next);
    EXPECT_EQ(api->submit(next.secret, next.ticket, next.replay).status, 201);
    EXPECT_EQ(api->get("/api/v1/health").status, 200);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Leaderboard, ::testing::Values("sqlite"));
INSTANTIATE_TEST_SUITE_P(Postgres, Leaderboard, ::testing::Values("postgres"));
