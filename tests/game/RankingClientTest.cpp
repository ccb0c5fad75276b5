#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Game/GameStore.h"
#include "Game/Replay.h"
#include "desktop/RankingClient.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/SettingsStore.h"
#include "engine/storage/StoreWriter.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
// A transport whose answers the test gives: requests wait until answer() (or fail()) is called,
// as a network's do; callbacks run in poll(), as the real transports' do.
class ScriptedTransport : public RankingTransport {
public:
    struct Sent {
        std::string baseUrl;
        RankingRequest request;
        Done done;
    };
    void send(const std::string& baseUrl, const RankingRequest& request, Done done) override {
        sent.push_back({baseUrl, request, std::move(done)});
    }
    void poll() override {
        auto now = std::move(ready);
        ready.clear();
        for (auto& [done, response] : now) done(response);
    }
    // Answers the oldest request still open.
    Sent answer(int status, const json& body = json::object()) {
        EXPECT_FALSE(sent.empty());
        Sent s = std::move(sent.front());
        sent.pop_front();
        ready.push_back({s.done, {status, body.dump()}});
        return s;
    }
    std::deque<Sent> sent;
    std::vector<std::pair<Done, RankingResponse>> ready;
};

class RankingClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(::testing::TempDir()) /
              ("ranking-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        engine::FileUtils::getInstance()->setWritablePath(dir.string() + "/");
        engine::SettingsStore::resetInstance();
        engine::setLogQuiet(true);
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        makeClient();
    }
    void TearDown() override {
        engine::setLogSink(nullptr);
        engine::StoreWriter::getInstance()->drain();
        engine::SettingsStore::resetInstance();
        fs::remove_all(dir);
    }
    // A new start of the game: the store read again from its file.
    void makeClient() {
        engine::StoreWriter::getInstance()->drain();  // what was committed is on disk
        engine::SettingsStore::resetInstance();
        transport = std::make_unique<ScriptedTransport>();
        client = std::make_unique<RankingClient>(*transport, [this] { return now; });
        client->configure("http://ranking.test/");
    }
    // The first start: a player is made, then a ticket comes.
    void getTicket(uint64_t seed, const std::string& text = "T1") {
        client->sceneEntered(false);
        if (client->getPlayerId().empty()) {
            ASSERT_EQ(transport->sent.front().request.path, "/api/v1/players");
            transport->answer(201, {{"player", "abcd"}, {"secret", std::string(64, 'e')}});
            client->poll();
        }
        ASSERT_FALSE(transport->sent.empty());
        const auto asked = transport->answer(
            201,
            {{"ticket", text}, {"seed", seedText(seed)}, {"board", "normal"}, {"expires", "2099-01-01T00:00:00Z"}});
        EXPECT_EQ(asked.request.path, "/api/v1/tickets");
        EXPECT_EQ(asked.request.bearer, std::string(64, 'e'));
        EXPECT_EQ(json::parse(asked.request.body)["board"], "normal");
        client->poll();
        ASSERT_TRUE(client->getHasTicket());
    }
    static std::string seedText(uint64_t seed) {
        char text[32];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(seed));
        return text;
    }
    static Replay replayOf(uint64_t seed, long deathStep) {
        Replay r;
        r.seed = seed;
        r.courseDigest = r.levelsDigest = r.rulesDigest = "fnv1a64:0";
        r.taps = {0, 40};
        r.distance = deathStep / 30;
        r.deathStep = deathStep;
        return r;
    }
    // A run on the ticket's seed, played and ended.
    void playRun(long deathStep) {
        client->sceneEntered(true);
        const auto seed = client->takeRunSeed();
        ASSERT_TRUE(seed.has_value());
        client->runEnded(replayOf(*seed, deathStep));
        client->sceneEntered(false);
    }
    long runsOpen() const {
        long n = 0;
        for (const auto& sent : transport->sent) n += sent.request.path == "/api/v1/runs";
        return n;
    }
    // Every open request gets this answer.
    void answerAll(int status) {
        while (!transport->sent.empty()) transport->answer(status, {{"error", "-"}});
        client->poll();
    }
    // The open requests get no answer (the network is gone).
    void loseOpenRequests() {
        while (!transport->sent.empty()) transport->answer(0);
        transport->poll();
    }
    std::vector<std::string> pathsSent() const {
        std::vector<std::string> out;
        for (const auto& s : transport->sent) out.push_back(s.request.path);
        return out;
    }
    bool logged(const std::string& needle) const {
        for (const auto& l : logLines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    fs::path dir;
    int64_t now = 1'000'000;
    std::unique_ptr<ScriptedTransport> transport;
    std::unique_ptr<RankingClient> client;
    std::vector<std::string> logLines;
};

TEST_F(RankingClientTest, WithoutAnAddressNothingIsAskedAndRunsKeepTheirLocalSeed) {
    client->configure("");
    client->sceneEntered(false);
    client->poll();
    EXPECT_TRUE(transport->sent.empty());
    EXPECT_FALSE(client->takeRunSeed().has_value());
    EXPECT_EQ(client->rankingPageUrl(), "");
    EXPECT_FALSE(fs::exists(dir / "settings.xml")) << "the store is not touched";
}

TEST_F(RankingClientTest, ARunOnATicketIsSentNoSoonerThanItsGameTimeAfterTheTicketCame) {
    getTicket(0x1234abcd);
    EXPECT_EQ(client->rankingPageUrl(), "http://ranking.test/ranking?player=abcd");
    // The player and secret are in the store once made.
    EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey(StoreKey::kRankingSecret), std::string(64, 'e'));
    const int64_t ticketCame = now;
    client->sceneEntered(true);
    EXPECT_EQ(client->takeRunSeed(), std::optional<uint64_t>(0x1234abcd));
    client->runEnded(replayOf(0x1234abcd, 599));  // 10 s of game time
    EXPECT_FALSE(client->takeRunSeed().has_value()) << "one ticket, one run";
    client->sceneEntered(false);
    // The next ticket is asked for at once; the run waits for its time.
    EXPECT_EQ(pathsSent(), std::vector<std::string>{"/api/v1/tickets"});
    now = ticketCame + 10'000 + RankingClient::kSendMarginMs - 1;
    client->poll();
    EXPECT_EQ(pathsSent(), std::vector<std::string>{"/api/v1/tickets"}) << "too early";
    now += 1;
    client->poll();
    ASSERT_EQ(pathsSent(), (std::vector<std::string>{"/api/v1/tickets", "/api/v1/runs"}));
    const json body = json::parse(transport->sent.back().request.body);
    EXPECT_EQ(body["ticket"], "T1");
    EXPECT_NE(body["replay"].get<std::string>().find("seed 000000001234abcd"), std::string::npos);
    EXPECT_EQ(client->getQueuedCount(), 1u);
    transport->sent.pop_front();
    transport->answer(201, {{"run", 7}, {"distance", 19}, {"rank", 3}});
    client->poll();
    EXPECT_EQ(client->getQueuedCount(), 0u);
    EXPECT_TRUE(logged("ranked: 19 m, rank 3")) << "one line for the player's log";
}

TEST_F(RankingClientTest, WhileARunPlaysNothingIsSent) {
    getTicket(5);
    playRun(60);
    client->sceneEntered(true);  // the next run, without a ticket: a local seed
    EXPECT_FALSE(client->takeRunSeed().has_value());
    const size_t before = transport->sent.size();
    now += 60'000;
    client->poll();
    EXPECT_EQ(transport->sent.size(), before) << "the network stays quiet during a run";
    client->sceneEntered(false);
    EXPECT_EQ(transport->sent.back().request.path, "/api/v1/runs");
}

TEST_F(RankingClientTest, OfflineTheRunWaitsInTheStoreAndIsSentOnALaterStart) {
    getTicket(9);
    playRun(120);
    loseOpenRequests();  // the next ticket's request is lost with the network
    now += 10'000;
    client->poll();
    EXPECT_EQ(runsOpen(), 1);
    // Offline, then a 503: each retry of the run comes later than the last.
    answerAll(0);
    now += RankingClient::kFirstRetryMs - 1;
    client->poll();
    EXPECT_EQ(runsOpen(), 0) << "backing off";
    now += 1;
    client->poll();
    EXPECT_EQ(runsOpen(), 1);
    answerAll(503);
    now += 2 * RankingClient::kFirstRetryMs - 1;
    client->poll();
    EXPECT_EQ(runsOpen(), 0) << "twice as long";
    answerAll(0);
    EXPECT_EQ(client->getQueuedCount(), 1u);

    // Quit and start again: the queue is read from the store and tried at once.
    makeClient();
    client->sceneEntered(false);
    ASSERT_EQ(runsOpen(), 1);
    for (const auto& sent : transport->sent) {
        if (sent.request.path == "/api/v1/runs") {
            EXPECT_EQ(json::parse(sent.request.body)["ticket"], "T1");
        }
    }
    EXPECT_TRUE(logged("1 run(s) wait to be sent"));
}

TEST_F(RankingClientTest, MembersOfTheWrongTypeReadAsMissing) {
    // An answer with odd members still counts the run as ranked; the log line falls back to the
    // run's own distance.
    getTicket(9);
    playRun(599);
    now += 20'000;
    client->poll();
    ASSERT_EQ(pathsSent(), (std::vector<std::string>{"/api/v1/tickets", "/api/v1/runs"}));
    transport->sent.pop_front();
    transport->answer(201, {{"run", "r7"}, {"distance", "far"}, {"rank", json::array({1})}});
    client->poll();
    EXPECT_EQ(client->getQueuedCount(), 0u);
    EXPECT_TRUE(logged("run \"r7\" ranked: 19 m, rank 0"));

    // A stored queue edited by hand: what has its ticket and replay is kept, the rest skipped.
    engine::SettingsStore::getInstance()->setStringForKey(
        StoreKey::kRankingQueue,
        R"([{"ticket":"T9","replay":"R","notBefore":"soon","distance":"x","tries":1.5},{"ticket":5},7,"x"])");
    GameStore::commit();
    makeClient();
    client->sceneEntered(false);
    EXPECT_EQ(client->getQueuedCount(), 1u);
    EXPECT_TRUE(logged("1 run(s) wait to be sent"));
}

TEST_F(RankingClientTest, RefusedRunsAreDroppedWithOneLogLineEach) {
    struct Case {
        int status;
        json body;
        std::string line;
    };
    const Case cases[] = {
        {410, {{"error", "the ticket has expired"}, {"reason", "ticket_expired"}}, "its ticket expired"},
        {422, {{"error", "the run ends in step 3"}, {"reason", "death_changed"}}, "refused it (422 death_changed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        logLines.clear();
        getTicket(3);
        playRun(30);
        loseOpenRequests();
        now += 5'000;
        client->poll();
        ASSERT_EQ(pathsSent().back(), "/api/v1/runs");
        while (transport->sent.size() > 1) transport->answer(0);
        transport->answer(c.status, c.body);
        client->poll();
        EXPECT_EQ(client->getQueuedCount(), 0u);
        EXPECT_TRUE(logged(c.line));
        EXPECT_EQ(engine::SettingsStore::getInstance()->getStringForKey(StoreKey::kRankingQueue), "[]");
        loseOpenRequests();
        now += RankingClient::kLongestRetryMs;
    }
}

TEST_F(RankingClientTest, OnlyTheTicketsOwnRunIsSent) {
    getTicket(11);
    client->sceneEntered(true);
    ASSERT_TRUE(client->takeRunSeed().has_value());
    client->runEnded(replayOf(12, 90));  // another seed: not the ticket's run
    EXPECT_EQ(client->getQueuedCount(), 0u);
    client->runEnded(replayOf(11, 90));  // the ticket went with the first end
    EXPECT_EQ(client->getQueuedCount(), 0u);
}

TEST_F(RankingClientTest, AnExpiredTicketInHandIsReplacedAndAnUnknownPlayerMadeAgain) {
    client->sceneEntered(false);
    transport->answer(201, {{"player", "abcd"}, {"secret", std::string(64, 'e')}});
    client->poll();
    transport->answer(201, {{"ticket", "old"}, {"seed", "01"}, {"expires", "1970-01-01T00:16:50Z"}});
    client->poll();
    now = 1'010'000;  // past 00:16:50
    EXPECT_FALSE(client->takeRunSeed().has_value()) << "an expired ticket plays no run";
    client->poll();
    ASSERT_EQ(pathsSent(), std::vector<std::string>{"/api/v1/tickets"});
    // The service lost its players: a new one is made.
    transport->answer(401, {{"error", "no player has this secret"}});
    client->poll();
    now += RankingClient::kFirstRetryMs;
    client->poll();
    EXPECT_EQ(pathsSent(), std::vector<std::string>{"/api/v1/players"});
}
}  // namespace
