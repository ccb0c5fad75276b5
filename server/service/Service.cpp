/*
 * Answers the leaderboard's HTTP calls and draws its ranking page. A request passes through the
 * wrapper made by route(), which applies the address limit and turns exceptions into JSON errors,
 * so handlers report trouble by throwing ApiError. A player registers and gets a secret, asks for
 * a signed ticket that fixes board and seed, plays, and sends the replay back with the ticket.
 * submitRun() goes from cheap checks to a full replay by the verifiers before it stores anything.
 * Handlers run on several threads at once and share the storage, the verifiers and the two rate
 * limiters.
 */
#include "Service.h"

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include "Game/Replay.h"
#include "Secrets.h"
#include "Tickets.h"

using nlohmann::json;

namespace {

// An answer other than success: its status, a short code and a message for people.
struct ApiError {
    int status;
    std::string reason, message;
    double retryAfter = 0;
};

// Wall-clock time, not a steady clock: these values go into tickets and stored runs and are shown
// as dates.
long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void logLine(const std::string& line) {
    std::fprintf(stderr, "%s %s\n", utcTime(nowMs()).c_str(), line.c_str());
    std::fflush(stderr);
}

void sendJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void sendError(httplib::Response& res, const ApiError& e) {
    // Rounded up, as the header takes whole seconds: a wait of 0.4 s is sent as 1, where rounding
    // down would invite a retry too early.
    if (e.retryAfter > 0) res.set_header("Retry-After", std::to_string(static_cast<long>(std::ceil(e.retryAfter))));
    sendJson(res, e.status, {{"error", e.message}, {"reason", e.reason}});
}

// 1 to 16 letters, digits and spaces, not only spaces.
bool goodName(const std::string& name) {
    if (name.empty() || name.size() > 16 || name.find_first_not_of(' ') == std::string::npos) return false;
    for (unsigned char c : name)
        if (c != ' ' && !(c < 128 && std::isalnum(c))) return false;
    return true;
}

// Parses without exceptions, so that broken JSON becomes a 400 here and not the 500 that route()
// makes of other exceptions. With mayBeEmpty an absent body reads as an object with no fields,
// which lets callers fall back to their defaults.
json bodyOf(const httplib::Request& req, bool mayBeEmpty) {
    if (req.body.empty() && mayBeEmpty) return json::object();
    json j = json::parse(req.body, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw ApiError{400, "bad_json", "the body should be a JSON object"};
    return j;
}

// A missing field and one of another type get the same answer; nothing is converted, so the number
// 5 is not taken for "5".
std::string stringField(const json& j, const char* name) {
    auto it = j.find(name);
    if (it == j.end() || !it->is_string())
        throw ApiError{400, "missing_field", std::string("\"") + name + "\" should be a string"};
    return it->get<std::string>();
}

// Escapes both kinds of quotes as well, so the result fits inside attribute values and not just
// between tags. It works one character at a time, so an ampersand it has written is not escaped
// again.
std::string html(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

json entryJson(const Storage::Entry& e) {
    return {{"rank", e.rank},         {"player", e.player}, {"name", e.name},
            {"distance", e.distance}, {"run", e.run},       {"when", utcTime(e.whenMs)}};
}

// Lower case only, as secrets::randomHex() writes it. maxLength is an upper bound: a caller that
// needs an exact length must test that itself.
bool isHexId(const std::string& s, size_t maxLength) {
    return !s.empty() && s.size() <= maxLength && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

// The limiters read this->settings because the parameter of the same name has already been moved
// from. A burst is a quarter of a minute's allowance with a floor: 120 a minute for an address
// gives 30 at once, while 20 a minute gives the floor of 10.
Service::Service(Storage& storage, VerifierPool& verifiers, std::string key, Settings settings)
    : storage(storage),
      verifiers(verifiers),
      key(std::move(key)),
      settings(std::move(settings)),
      byAddress(this->settings.addressPerMinute, std::max(10.0, this->settings.addressPerMinute / 4)),
      byPlayer(this->settings.playerPerMinute, std::max(5.0, this->settings.playerPerMinute / 4)),
      http(std::make_unique<httplib::Server>()) {
    const int threads = this->settings.threads;
    // The server takes ownership of the pool. The lambda copies the number, so it does not depend
    // on the constructor's local variable.
    http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // The library's own options would let a second service bind the same port unnoticed
    // (SO_REUSEPORT); the listening socket is kept to widen its backlog once bound.
    http->set_socket_options([this](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket = sock;
    });
    http->set_payload_max_length(kMaxBodyBytes);
    // A connection holds a thread of the pool while it is open, even when idle between requests.
    // The one setting therefore bounds reading, writing and keep-alive alike, so that slow clients
    // give their threads back.
    http->set_read_timeout(this->settings.readTimeoutSeconds, 0);
    http->set_write_timeout(this->settings.readTimeoutSeconds, 0);
    http->set_keep_alive_timeout(this->settings.readTimeoutSeconds);
    http->set_keep_alive_max_count(1000);
    http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // The library calls this for error statuses, including those set by sendError(). Those
        // already have a body with a more exact reason, which must not be overwritten.
        if (!res.body.empty()) return;
        const char* message = res.status == 413   ? "the body is too large (1 MiB of replay at most)"
                              : res.status == 404 ? "no such resource"
                              : res.status == 400 ? "the request cannot be read"
                                                  : "the request failed";
        res.set_content(json{{"error", message}, {"reason", "http_" + std::to_string(res.status)}}.dump(),
                        "application/json");
    });
    // The web game may be served from another origin; calls carry a bearer secret, never a cookie.
    http->set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_header("Cache-Control", "no-store");
    });
    // Browsers send this preflight before a cross-origin call that carries an Authorization
    // header. It is registered directly and not through route(), so it does not use up the
    // address's allowance.
    http->Options(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        res.set_header("Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS");
        res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
    });
    // The patterns are part of the input checks: a path that does not fit never reaches its
    // handler and ends as a 404. The handlers rely on this for the length and characters of what
    // they take from req.matches.
    route("POST", "/api/v1/players", &Service::createPlayer);
    route("PUT", "/api/v1/players/me", &Service::renamePlayer);
    route("GET", R"(/api/v1/players/([0-9a-f]{1,32})/runs)", &Service::playerRuns);
    route("POST", "/api/v1/tickets", &Service::issueTicket);
    route("POST", "/api/v1/runs", &Service::submitRun);
    route("GET", R"(/api/v1/runs/(\d{1,18})/replay)", &Service::replay);
    route("GET", R"(/api/v1/boards/([a-z]{1,16}))", &Service::board);
    route("GET", "/api/v1/health", &Service::health);
    route("GET", "/ranking", &Service::rankingPage);
    if (!this->settings.webRoot.empty()) http->set_mount_point("/", this->settings.webRoot);
}

Service::~Service() = default;

// Wraps a handler with the address limit and the translation of exceptions. The limit is inside
// the try, so its 429 is sent like other errors. ApiError is not a std::exception and needs its
// own catch; db::Unavailable is one and must be caught before the general case, or a passing
// outage would be reported as a 500. Exception texts go to the log, while the client gets a fixed
// message. A method other than GET or POST is registered as PUT.
void Service::route(const char* method, const std::string& pattern, Handler h) {
    auto wrapped = [this, h](const httplib::Request& req, httplib::Response& res) {
        try {
            double wait = 0;
            if (!byAddress.allow(req.remote_addr, wait))
                throw ApiError{429, "rate_limited", "too many requests from this address", wait};
            (this->*h)(req, res);
        } catch (const ApiError& e) {
            sendError(res, e);
        } catch (const db::Unavailable& e) {
            logLine(std::string("database unavailable: ") + e.what());
            sendError(res, {503, "unavailable", "the leaderboard's database is not answering; try again soon", 2});
        } catch (const std::exception& e) {
            logLine(std::string("internal error: ") + e.what());
            sendError(res, {500, "internal", "the service failed on this request"});
        }
    };
    const std::string m = method;
    if (m == "GET")
        http->Get(pattern, wrapped);
    else if (m == "POST")
        http->Post(pattern, wrapped);
    else
        http->Put(pattern, wrapped);
}

// Returns the port in use, or a negative number on failure. For port 0 that is the port the system
// chose. Must be called before run(), which listens on the socket bound here.
int Service::bind(const std::string& host, int port) {
    const int bound = port == 0 ? http->bind_to_any_port(host) : http->bind_to_port(host, port) ? port : -1;
    // The library listens with a backlog of 5: many clients connecting at once would wait for
    // their connections' retries, a second or more.
    if (bound > 0 && listenSocket >= 0) ::listen(listenSocket, 1024);
    return bound;
}

void Service::run() { http->listen_after_bind(); }
// Called from another thread while run() is blocked; it makes run() return.
void Service::stop() { http->stop(); }

// Finds the player behind the bearer secret or throws a 401. The secret is hashed before the
// lookup, since createPlayer() stores only the digest. Text that is not exactly 64 hex digits, the
// length createPlayer() hands out, is refused without asking the database.
Storage::Player Service::caller(const httplib::Request& req) {
    const std::string auth = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    if (auth.rfind(prefix, 0) != 0)
        throw ApiError{401, "no_auth", "this call needs \"Authorization: Bearer SECRET\" from POST /api/v1/players"};
    const std::string secret = auth.substr(prefix.size());
    std::optional<Storage::Player> p;
    if (isHexId(secret, 64) && secret.size() == 64) p = storage.playerBySecret(secrets::sha256Hex(secret));
    if (!p) throw ApiError{401, "bad_auth", "no player has this secret"};
    return *p;
}

// Takes the id that caller() has established, so requests from one player share a bucket whatever
// address they come from. The address limit in route() has been applied by then.
void Service::limitPlayer(const std::string& player) {
    double wait = 0;
    if (!byPlayer.allow(player, wait)) throw ApiError{429, "rate_limited", "too many requests from this player", wait};
}

// Turns a board's public name into the key it is stored under. The daily board gets a new key with
// each UTC day, so yesterday's runs stay under their own key and nothing has to be cleared.
// Unknown names end in a 404.
std::string Service::boardKey(const std::string& board, long long now) const {
    if (board == "normal") return "normal";
    if (board == "daily") return "daily:" + utcDay(now);
    throw ApiError{404, "no_board", "the boards are \"normal\" and \"daily\""};
}

// Needs no authorization, so the address limit alone holds it back. The answer is the one time the
// secret leaves the service: the storage gets its digest, from which it cannot be given out again.
// Without a name the player is called after the id, as in "Player 3fa9" for an id starting with
// 3fa9.
void Service::createPlayer(const httplib::Request& req, httplib::Response& res) {
    const json body = bodyOf(req, true);
    const std::string id = secrets::randomHex(8);
    std::string name = "Player " + id.substr(0, 4);
    if (body.contains("name")) {
        name = stringField(body, "name");
        if (!goodName(name)) throw ApiError{400, "bad_name", "a name holds 1 to 16 letters, digits and spaces"};
    }
    const std::string secret = secrets::randomHex(32);
    storage.createPlayer(id, secrets::sha256Hex(secret), name, nowMs());
    sendJson(res, 201, {{"player", id}, {"secret", secret}, {"name", name}});
}

void Service::renamePlayer(const httplib::Request& req, httplib::Response& res) {
    const Storage::Player p = caller(req);
    limitPlayer(p.id);
    const std::string name = stringField(bodyOf(req, false), "name");
    if (!goodName(name)) throw ApiError{400, "bad_name", "a name holds 1 to 16 letters, digits and spaces"};
    storage.setName(p.id, name);
    sendJson(res, 200, {{"player", p.id}, {"name", name}});
}

// The ticket ties together player, board, seed and times, signed with the service's key, and
// submitRun() checks the run against it. Nothing is written to the storage here. The board key is
// fixed at issue, so a daily run begun before midnight UTC and sent after it still counts for the
// day it began.
void Service::issueTicket(const httplib::Request& req, httplib::Response& res) {
    const Storage::Player p = caller(req);
    limitPlayer(p.id);
    const json body = bodyOf(req, true);
    const std::string board = body.contains("board") ? stringField(body, "board") : "normal";
    const long long now = nowMs();
    Ticket t;
    t.id = secrets::randomHex(16);
    t.player = p.id;
    t.board = boardKey(board, now);
    // A daily seed is computed from the signing key and the day's board key instead of being
    // drawn. Other seeds are random: 8 bytes make 16 hex digits, which just fit the 64 bits
    // stoull() returns.
    t.seed = board == "daily" ? dailySeed(key, t.board) : std::stoull(secrets::randomHex(8), nullptr, 16);
    t.issuedMs = now;
    t.expiresMs = now + settings.ticketSeconds * 1000;
    sendJson(res, 201,
             {{"ticket", t.encode(key)}, {"seed", t.seedText()}, {"board", board}, {"expires", utcTime(t.expiresMs)}});
}

// Checks a run in stages: the ticket, then what the replay claims, then the time it took, then
// what the game finds on playing it. The order matters: no refusal uses up a ticket until it is
// known to be signed here, to belong to the caller, to be in date and unused. The result is stored
// under the ticket's board and seed, with the distance the verifier found.
void Service::submitRun(const httplib::Request& req, httplib::Response& res) {
    const Storage::Player p = caller(req);
    limitPlayer(p.id);
    const json body = bodyOf(req, false);
    const std::string ticketText = stringField(body, "ticket");
    const std::string replayText = stringField(body, "replay");
    const long long now = nowMs();
    std::optional<Ticket> ticket = Ticket::decode(ticketText, key);
    // One line in the log for every run refused, with its reason; a refused run uses its ticket.
    auto refuse = [&](int status, const std::string& reason, const std::string& message, bool burn) {
        logLine("refused run: player " + p.id + ", ticket " + (ticket ? ticket->id : "?") + ": " + reason + ": " +
                message);
        if (burn && ticket) storage.burnTicket(ticket->id, p.id, now);
        return ApiError{status, reason, message};
    };
    if (replayText.size() > kMaxReplayBytes)
        throw refuse(413, "replay_too_big", "the replay is bigger than 1 MiB", false);
    if (!ticket) throw refuse(400, "bad_ticket", "the ticket is not one this service signed", false);
    // Comes before any refusal that burns, or a player could use up a ticket issued to somebody
    // else.
    if (ticket->player != p.id) throw refuse(403, "not_your_ticket", "the ticket was issued to another player", false);
    if (now > ticket->expiresMs) throw refuse(410, "ticket_expired", "the ticket has expired", false);
    // Spares the verifiers a replay that cannot count. Two requests with one ticket can both pass
    // here; the answer of storeRun() settles which of them is kept.
    if (storage.isTicketUsed(ticket->id)) throw refuse(409, "ticket_used", "the ticket has been used", false);

    Replay replay;
    std::string error;
    if (!Replay::parse(replayText, replay, error))
        throw refuse(400, "bad_replay", "the replay cannot be read: " + error, true);
    if (replay.deathStep < 0 || replay.distance < 0)
        throw refuse(422, "unfinished", "the replay does not say where the run ended", true);
    if (replay.deathStep >= settings.maxRunSteps)
        throw refuse(422, "too_long",
                     "the run is longer than the " + std::to_string(settings.maxRunSteps / 3600) + " minutes allowed",
                     true);
    // Steps count from 0, so a run that ends in step 99 has 100 steps and may hold at most 100
    // taps.
    if (replay.taps.size() > static_cast<size_t>(replay.deathStep) + 1)
        throw refuse(422, "taps_changed", "the replay has more taps than its run has steps", true);
    if (replay.seed != ticket->seed) throw refuse(422, "seed_changed", "the replay's seed is not the ticket's", true);
    // The three digests are compared before playing, so a player with different game data is told
    // so, and not that the distance or the end of the run is wrong.
    if (replay.courseDigest != verifiers.getCourseDigest())
        throw refuse(422, "course_changed", "the replay was played on another course than this service's", true);
    if (replay.levelsDigest != verifiers.getLevelsDigest())
        throw refuse(422, "levels_changed", "the replay was played on another level table than this service's", true);
    if (replay.rulesDigest != verifiers.getRulesDigest())
        throw refuse(422, "rules_changed", "the replay was played on other rules of the game than this service's",
                     true);
    // Steps count from 0 and last a sixtieth of a second: deathStep 3599 is 3600 steps, or 60 s.
    // With a leeway of 5 s, such a run is refused if it arrives less than 55 s after its ticket
    // was issued.
    const double gameSeconds = static_cast<double>(replay.deathStep + 1) / 60;
    const double wallSeconds = static_cast<double>(now - ticket->issuedMs) / 1000;
    if (wallSeconds < gameSeconds - settings.leewaySeconds) {
        char message[160];
        std::snprintf(
            message, sizeof message,
            "the run lasts %.1f s of game time but came %.1f s after its ticket: faster than it could be played",
            gameSeconds, wallSeconds);
        // Not held against the ticket: the same run may come again once real time has caught up.
        throw refuse(422, "too_fast", message, false);
    }

    // The number of steps includes the one in which the run should end. A run still going after
    // that many comes back as Unended.
    const VerifierPool::Outcome played = verifiers.play(replayText, replay.deathStep + 1);
    switch (played.kind) {
        case VerifierPool::Outcome::Failed:
            // A failure on the service's side says nothing about the run, so it bypasses refuse()
            // and leaves the ticket unused. The 503 asks the client to wait 2 s and send the same
            // run again.
            logLine("run not verified: player " + p.id + ", ticket " + ticket->id + ": " + played.message);
            throw ApiError{503, "verifier_failed", played.message + "; the ticket is still good, send the run again",
                           2};
        case VerifierPool::Outcome::Refused:
            throw refuse(400, "bad_replay", "the game cannot play the replay: " + played.message, true);
        case VerifierPool::Outcome::Unended:
            throw refuse(
                422, "death_changed",
                "the run goes on past step " + std::to_string(replay.deathStep) + ", where the replay says it ended",
                true);
        case VerifierPool::Outcome::Played:
            break;
    }
    if (played.deathStep != replay.deathStep)
        throw refuse(422, "death_changed",
                     "the run ends in step " + std::to_string(played.deathStep) + ", not in step " +
                         std::to_string(replay.deathStep) + " as the replay says",
                     true);
    // The end of the run can agree while the replay still lists taps that were never reached, so
    // the taps are checked on their own.
    if (!played.tapsAsRecorded) throw refuse(422, "taps_changed", "the replay holds taps the run never reached", true);
    if (played.distance != replay.distance)
        throw refuse(422, "distance_changed",
                     "the run ends at " + std::to_string(played.distance) + " m, not at " +
                         std::to_string(replay.distance) + " m as the replay says",
                     true);

    Storage::NewRun run;
    run.ticket = ticket->id;
    run.board = ticket->board;
    run.player = p.id;
    run.seed = ticket->seedText();
    run.replay = replayText;
    run.distance = played.distance;  // the distance the game found
    run.deathStep = played.deathStep;
    // Read again, because the replay above may have taken noticeable time since now was set.
    run.nowMs = nowMs();
    // The digest covers the seed and the taps alone, so a copy is recognised even if other parts
    // of the replay text differ. Seed S with taps 3 and 17 is hashed as "S 3 17"; the spaces keep
    // taps 1 and 23 apart from 12 and 3.
    std::string taps = run.seed;
    for (long t : replay.taps) taps += " " + std::to_string(t);
    run.tapsDigest = secrets::sha256Hex(taps);
    std::optional<Storage::Stored> stored;
    try {
        stored = storage.storeRun(run);
    } catch (const Storage::CopiedRun&) {
        // The copy uses up the ticket it came with.
        throw refuse(409, "copied_run", "this board has this very run already (the same seed and taps)", true);
    }
    // No result means that the ticket was used after the check above, for instance by the same run
    // sent twice at once. It needs no burning.
    if (!stored) throw refuse(409, "ticket_used", "the ticket has been used", false);
    sendJson(res, 201, {{"run", stored->run}, {"distance", played.distance}, {"rank", stored->rank}});
}

void Service::board(const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    // This local name hides the member key, which is the signing secret; here it is the key of the
    // board.
    const std::string key = boardKey(name, nowMs());
    int limit = 10;
    if (req.has_param("limit")) {
        const std::string l = req.get_param_value("limit");
        // The tests run from left to right, so stoi() sees one to three digits and can neither
        // throw nor overflow. "0" and "101" are refused, "007" is taken as 7.
        if (l.empty() || l.size() > 3 || l.find_first_not_of("0123456789") != std::string::npos || std::stoi(l) < 1 ||
            std::stoi(l) > 100)
            throw ApiError{400, "bad_limit", "limit should be 1 to 100"};
        limit = std::stoi(l);
    }
    std::vector<Storage::Entry> entries;
    if (req.has_param("around")) {
        const std::string player = req.get_param_value("around");
        if (!isHexId(player, 32)) throw ApiError{400, "bad_player", "around should be a player id"};
        entries = storage.around(key, player, limit);
    } else {
        entries = storage.top(key, limit);
    }
    // The list starts as an array, so that a board without runs gives [] and not null.
    json out = {{"board", name}, {"entries", json::array()}};
    // Skips the six characters of "daily:", which leaves the day as boardKey() wrote it. The
    // answer thus names the day it was read for, even around midnight.
    if (name == "daily") out["day"] = key.substr(6);
    for (const Storage::Entry& e : entries) out["entries"].push_back(entryJson(e));
    sendJson(res, 200, out);
}

void Service::replay(const httplib::Request& req, httplib::Response& res) {
    // The route admits at most 18 digits, which fit a long long, so stoll() cannot throw here.
    const std::optional<std::string> text = storage.replayOf(std::stoll(std::string(req.matches[1])));
    if (!text) throw ApiError{404, "no_run", "no run has this id"};
    res.set_content(*text, "text/plain; charset=utf-8");
}

// Needs no secret: the id in the path is enough to list a player's runs, up to 10000 of them.
// Daily runs are listed as plain "daily", without the day that their board key carries.
void Service::playerRuns(const httplib::Request& req, httplib::Response& res) {
    json out = {{"player", std::string(req.matches[1])}, {"runs", json::array()}};
    for (const Storage::RunInfo& r : storage.runsOf(req.matches[1], 10000))
        out["runs"].push_back({{"run", r.run},
                               {"ticket", r.ticket},
                               {"board", r.board.rfind("daily", 0) == 0 ? "daily" : r.board},
                               {"distance", r.distance},
                               {"when", utcTime(r.whenMs)}});
    sendJson(res, 200, out);
}

// Goes through route() like the other calls, so frequent health checks count against the address's
// limit.
void Service::health(const httplib::Request&, httplib::Response& res) {
    sendJson(res, 200, {{"ok", true}, {"backend", storage.getBackendName()}, {"schema", storage.getSchemaVersion()}});
}

void Service::rankingPage(const httplib::Request& req, httplib::Response& res) {
    // Whose rank to show: the page's ?player=, or the caller's secret.
    std::string me = req.get_param_value("player");
    // A malformed id is dropped without an error, and the page then tries the Authorization
    // header. If there is none, the page is drawn without a rank; a wrong secret in the header is
    // still a 401.
    if (!isHexId(me, 32)) me.clear();
    if (me.empty() && req.has_header("Authorization")) me = caller(req).id;
    // Read once for the whole page, so that the day in the heading and the board below it agree
    // even when midnight passes while the page is drawn.
    const long long now = nowMs();
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>Ring on a wire: world ranking</title><style>"
        "body{font-family:sans-serif;margin:1em auto;max-width:40em;padding:0 1em}"
        "table{border-collapse:collapse;width:100%}td,th{padding:.2em .5em;text-align:left}"
        "td.n{text-align:right}tr.me{background:#fe8}</style></head><body>\n<h1>World ranking</h1>\n";
    // Appends one board to the page. The player's own rank is looked up separately from the table,
    // so it is shown for players below the top 100 too. Names, times and links pass through
    // html(); numbers go in as they are.
    auto section = [&](const std::string& title, const std::string& boardKeyText) {
        page += "<h2>" + html(title) + "</h2>\n";
        if (!me.empty()) {
            const std::optional<Storage::Entry> mine = storage.entryOf(boardKeyText, me);
            page += mine ? "<p class=\"you\">Your rank: " + std::to_string(mine->rank) + " (" +
                               std::to_string(mine->distance) + " m)</p>\n"
                         : std::string("<p class=\"you\">You have no run on this board yet.</p>\n");
        }
        const std::vector<Storage::Entry> entries = storage.top(boardKeyText, 100);
        if (entries.empty()) {
            page += "<p>No runs yet.</p>\n";
            // Leaves the lambda only, so an empty board still lets the next section and the end of
            // the page be written.
            return;
        }
        page += "<table><tr><th>Rank</th><th>Name</th><th>Distance</th><th>When</th><th></th></tr>\n";
        for (const Storage::Entry& e : entries)
            page += std::string("<tr") + (e.player == me ? " class=\"me\"" : "") + "><td class=\"n\">" +
                    std::to_string(e.rank) + "</td><td>" + html(e.name) + "</td><td class=\"n\">" +
                    std::to_string(e.distance) + " m</td><td>" + html(utcTime(e.whenMs)) + "</td><td><a href=\"" +
                    html(settings.watchUrl + std::to_string(e.run)) + "\">watch</a></td></tr>\n";
        page += "</table>\n";
    };
    section("All time: top 100", "normal");
    section("Today (" + utcDay(now) + ", UTC)", "daily:" + utcDay(now));
    page += "</body></html>\n";
    res.set_content(page, "text/html; charset=utf-8");
}
