/*
 * Gets a player and run tickets from the ranking service and submits finished runs, holding them
 * in a stored queue until the service has settled them. poll() drives it: it delivers answers,
 * then outside a run asks for a player if there is no secret, otherwise for a ticket if none is at
 * hand, and sends one due run. takeRunSeed() at a run's start and runEnded() at its end tie the
 * run to its ticket. The requests' callbacks hold this object's address, so none may be delivered
 * after it is gone.
 */
#include "desktop/RankingClient.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "Game/GameStore.h"
#include "Game/Replay.h"
#include "desktop/Json.h"
#include "engine/base/Log.h"
#include "engine/storage/SettingsStore.h"

namespace {
constexpr const char* kTag = "Ranking";

// An answer's object; for anything else a value with no members.
JsonValue parseObject(const std::string& text) {
    std::optional<JsonValue> j = JsonValue::parse(text);
    return j && j->isObject() ? *std::move(j) : JsonValue();
}

// "2026-12-26T04:42:49Z" as ms since the epoch; 0 if it is not one.
int64_t utcMs(const std::string& text) {
    std::tm t{};
    char zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec, &zone) != 7 ||
        zone != 'Z')
        return 0;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // timegm reads the fields as UTC, where mktime would apply the local time zone. The year
    // counts from 1900 and the month from 0, so 2026-12 is held as 126 and 11.
    return static_cast<int64_t>(timegm(&t)) * 1000;
}

// Statuses worth another try: 0 for no answer at all, 429 for too many requests, and the server's
// own errors. Other failures would only repeat.
bool passing(int status) { return status == 0 || status == 429 || status >= 500; }
}  // namespace

// The clock must give milliseconds since the epoch, because tickets' expiry times from utcMs() are
// compared with it.
RankingClient::RankingClient(RankingTransport& t, std::function<int64_t()> now) : transport(t), nowMs(std::move(now)) {}

void RankingClient::configure(const std::string& url, const std::string& boardName) {
    // Request paths begin with a slash, so trailing ones are cut here. The ticket in hand belongs
    // to the earlier service or board and is dropped.
    baseUrl = url;
    while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.pop_back();
    board = boardName;
    ticket.reset();
}

std::string RankingClient::rankingPageUrl() const {
    if (!getIsEnabled()) return "";
    return baseUrl + "/ranking" + (player.empty() ? "" : "?player=" + player);
}

// Reads the store once, on first need. A queue that does not parse as an array counts as empty,
// and an entry without a ticket or a replay is skipped.
void RankingClient::loadStore() {
    if (loaded) return;
    loaded = true;
    auto* store = engine::SettingsStore::getInstance();
    player = store->getStringForKey(StoreKey::kRankingPlayer);
    secret = store->getStringForKey(StoreKey::kRankingSecret);
    const std::optional<JsonValue> saved = JsonValue::parse(store->getStringForKey(StoreKey::kRankingQueue, "[]"));
    if (!saved || !saved->isArray()) return;
    for (const JsonValue& item : saved->items()) {
        if (!item.isObject()) continue;
        Submission s;
        s.ticket = item.stringOf("ticket");
        s.replay = item.stringOf("replay");
        s.notBeforeMs = item.integerOf("notBefore", 0);
        s.distance = item.integerOf("distance", 0);
        const int64_t tries = item.integerOf("tries", 0);
        s.tries = tries >= 0 && tries <= INT32_MAX ? static_cast<int>(tries) : 0;
        if (!s.ticket.empty() && !s.replay.empty()) queue.push_back(std::move(s));
    }
    if (!queue.empty()) engine::logTag(kTag, "%zu run(s) wait to be sent", queue.size());
}

// Rewrites the whole queue. nextTryMs is left out, so the wait after a failed try does not outlast
// the process, while the count of tries does.
void RankingClient::saveQueue() {
    // Members in name order, as the store has always held them.
    std::string out = "[";
    for (const Submission& s : queue) {
        if (out.size() > 1) out += ",";
        out += "{\"distance\":" + std::to_string(s.distance) + ",\"notBefore\":" + std::to_string(s.notBeforeMs) +
               ",\"replay\":" + jsonString(s.replay) + ",\"ticket\":" + jsonString(s.ticket) +
               ",\"tries\":" + std::to_string(s.tries) + "}";
    }
    out += "]";
    auto* store = engine::SettingsStore::getInstance();
    store->setStringForKey(StoreKey::kRankingQueue, out);
    GameStore::commit();
}

void RankingClient::sceneEntered(bool run) {
    inRun = run;
    if (!getIsEnabled() || run) return;
    loadStore();
    poll();
}

std::optional<uint64_t> RankingClient::takeRunSeed() {
    runTicket.reset();
    if (!getIsEnabled() || !ticket) return std::nullopt;
    // An expiry of 0, which utcMs() gives for a date it cannot read, means that the ticket is not
    // checked for age here.
    if (ticket->expiresMs > 0 && ticket->expiresMs <= nowMs()) {
        ticket.reset();
        return std::nullopt;
    }
    runTicket = std::move(ticket);
    // Moving from an optional leaves it engaged, so without this reset the spent ticket would
    // still seem available for the next run.
    ticket.reset();
    return runTicket->seed;
}

void RankingClient::runEnded(const Replay& replay) {
    if (!runTicket) return;
    const Ticket used = *runTicket;
    runTicket.reset();
    // A run played on another seed, or one with no death step, cannot stand for this ticket. The
    // ticket is already used up by then.
    if (replay.seed != used.seed || replay.deathStep < 0) {
        engine::logTag(kTag, "the run's replay is not the ticket's run; it is not sent");
        return;
    }
    // Must come before the push: saving without the stored runs loaded would overwrite them with
    // this one alone.
    loadStore();
    Submission s;
    s.ticket = used.text;
    s.replay = replay.toText();
    s.distance = replay.distance;
    // The earliest time to send is the ticket's arrival plus the run's length at 60 steps a second
    // and a margin. A deathStep of 3599 gives 3600 * 1000 / 60 = 60000 ms. The cast comes first so
    // that the product is computed in 64 bits.
    s.notBeforeMs = used.receivedMs + (static_cast<int64_t>(replay.deathStep) + 1) * 1000 / 60 + kSendMarginMs;
    queue.push_back(std::move(s));
    saveQueue();
}

void RankingClient::poll() {
    // Runs even when disabled or during a run, so that answers still arrive and clear the asking
    // and sending flags. It also comes first because a callback can change the secret and the
    // ticket tested below.
    transport.poll();
    if (!getIsEnabled() || inRun) return;
    loadStore();
    const bool mayAsk = nowMs() >= nextAskMs;
    if (secret.empty()) {
        if (!askingPlayer && mayAsk) createPlayer();
        return;
    }
    if (ticket && ticket->expiresMs > 0 && ticket->expiresMs <= nowMs()) ticket.reset();
    if (!ticket && !askingTicket && mayAsk) fetchTicket();
    sendDue();
}

void RankingClient::createPlayer() {
    // Set before send(), so that a transport which answers within the call still leaves the flag
    // cleared.
    askingPlayer = true;
    transport.send(baseUrl, {"POST", "/api/v1/players", "{}", ""}, [this](const RankingResponse& r) {
        askingPlayer = false;
        asked(r.status == 201);
        const JsonValue j = parseObject(r.body);
        if (r.status == 404) {
            // Nothing of the service there (a page served without it): runs stay on this device.
            engine::logTag(kTag, "no leaderboard service at %s; runs are not sent", baseUrl.c_str());
            configure("");
            return;
        }
        if (r.status != 201 || j.stringOf("secret").empty()) {
            if (!passing(r.status)) engine::logTag(kTag, "the service made no player (status %d)", r.status);
            return;
        }
        player = j.stringOf("player");
        secret = j.stringOf("secret");
        auto* store = engine::SettingsStore::getInstance();
        store->setStringForKey(StoreKey::kRankingPlayer, player);
        store->setStringForKey(StoreKey::kRankingSecret, secret);
        GameStore::commit();
    });
}

void RankingClient::fetchTicket() {
    askingTicket = true;
    const std::string service = baseUrl;
    transport.send(baseUrl, {"POST", "/api/v1/tickets", "{\"board\":" + jsonString(board) + "}", secret},
                   [this, service](const RankingResponse& r) {
                       askingTicket = false;
                       asked(r.status == 201);
                       if (r.status == 401) return forgetPlayer();
                       const JsonValue j = parseObject(r.body);
                       const std::string seed = j.stringOf("seed");
                       // A seed is at most 16 hex digits, which is what 64 bits hold. An answer
                       // from a service that has since been replaced by configure() is ignored.
                       if (r.status != 201 || seed.empty() || seed.size() > 16 || service != baseUrl) return;
                       Ticket t;
                       t.text = j.stringOf("ticket");
                       t.seed = std::strtoull(seed.c_str(), nullptr, 16);
                       t.receivedMs = nowMs();
                       t.expiresMs = utcMs(j.stringOf("expires"));
                       if (t.text.empty()) return;
                       ticket = std::move(t);
                       engine::logDebugTag(kTag, "a ticket for the next %s run", board.c_str());
                   });
}

// Player and ticket requests share this backoff. Failures in a row wait kFirstRetryMs, then twice
// and four times that, up to kLongestRetryMs; a success sets it back to none.
void RankingClient::asked(bool answered) {
    askDelayMs = answered ? 0 : std::min(kLongestRetryMs, std::max(kFirstRetryMs, askDelayMs * 2));
    nextAskMs = answered ? 0 : nowMs() + askDelayMs;
}

// Sends one run at a time and leaves it in the queue until its answer comes, so quitting midway
// does not lose it. The rotation turns A, B, C with B due into B, A, C. submitted() relies on the
// sent run being in front, which holds because runEnded() only appends.
void RankingClient::sendDue() {
    if (sending || queue.empty()) return;
    const int64_t now = nowMs();
    // The first that may go: old enough for its game time, and past its backoff.
    auto due = std::find_if(queue.begin(), queue.end(),
                            [&](const Submission& s) { return s.notBeforeMs <= now && s.nextTryMs <= now; });
    if (due == queue.end()) return;
    // The one at hand goes first next time too, so the queue keeps its order.
    std::rotate(queue.begin(), due, due + 1);
    sending = true;
    transport.send(
        baseUrl,
        {"POST", "/api/v1/runs",
         "{\"replay\":" + jsonString(queue.front().replay) + ",\"ticket\":" + jsonString(queue.front().ticket) + "}",
         secret},
        [this](const RankingResponse& r) { submitted(r); });
}

void RankingClient::submitted(const RankingResponse& r) {
    sending = false;
    if (queue.empty()) return;
    Submission& s = queue.front();
    const JsonValue j = parseObject(r.body);
    if (r.status == 201) {
        const JsonValue* run = j.find("run");
        engine::logTag(kTag, "run %s ranked: %lld m, rank %lld", run ? run->text().c_str() : "?",
                       static_cast<long long>(j.integerOf("distance", s.distance)),
                       static_cast<long long>(j.integerOf("rank", 0)));
    } else if (passing(r.status)) {
        // Offline or a passing refusal: later, each time twice as late.
        ++s.tries;
        // The first failure waits kFirstRetryMs, the third four times that. The shift is capped at
        // 16 to keep it from overflowing as tries grow.
        const int64_t wait = std::min(kLongestRetryMs, kFirstRetryMs << std::min(s.tries - 1, 16));
        s.nextTryMs = nowMs() + wait;
        saveQueue();
        return;
    } else if (r.status == 410) {
        engine::logTag(kTag, "a %lld m run is dropped: its ticket expired before it could be sent", s.distance);
    } else {
        engine::logTag(kTag, "a %lld m run is dropped: the service refused it (%d %s: %s)", s.distance, r.status,
                       j.stringOf("reason").c_str(), j.stringOf("error").c_str());
        if (r.status == 401) forgetPlayer();
    }
    // Only now, since s refers to the front entry and the log lines above still read it. Ranked
    // and refused runs both leave the queue here.
    queue.pop_front();
    saveQueue();
}

void RankingClient::forgetPlayer() {
    // The service knows no player by this secret (its data was reset): make a new one.
    engine::logTag(kTag, "the service does not know this player; a new one is made");
    player.clear();
    secret.clear();
    // The ticket was issued to the forgotten player's secret, so it goes too. With the secret
    // empty, a later poll() asks for a new player.
    ticket.reset();
    auto* store = engine::SettingsStore::getInstance();
    store->setStringForKey(StoreKey::kRankingPlayer, "");
    store->setStringForKey(StoreKey::kRankingSecret, "");
    GameStore::commit();
}
