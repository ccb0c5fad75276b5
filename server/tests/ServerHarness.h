#pragma once
#include <httplib.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The service as a user starts it (the built program with its options, on a free port), a
// PostgreSQL cluster of the test's own, and the autopilot's runs on a ticket's seed.
namespace harness {

using nlohmann::json;

// A fresh folder for scratch files, readable by everyone (the database's own user too).
std::string scratchDir(const std::string& name);
int freePort();

class ServerProcess {
public:
    ~ServerProcess();
    // Starts ringwire-server with these options and a data folder of its own; false if it does
    // not say where it listens.
    bool start(const std::vector<std::string>& options, const std::string& dataDir);
    void stop();   // SIGTERM, then waits
    void kill9();  // SIGKILL, then waits
    int getPort() const { return port; }
    int getPid() const { return pid; }
    std::string log() const;  // what it wrote to stderr
    std::vector<int> childPids() const;
    std::unique_ptr<httplib::Client> client() const;

private:
    int pid = -1;
    int port = 0;
    std::string logPath;
};

// A cluster in a scratch folder, run by an unprivileged user, on a free loopback port.
class Postgres {
public:
    static Postgres& get();     // started on first use, stopped at exit
    std::string newDatabase();  // a URL of an empty database
    bool stopCluster();
    bool startCluster();

private:
    bool init();
    std::string dir, user = "ringwire-pg";
    int port = 0;
    int databases = 0;
};

struct Answer {
    int status = 0;
    json body;
    std::string text;
    std::string retryAfter;
};

// Calls of the API.
class Api {
public:
    explicit Api(int port);
    Answer call(const std::string& method, const std::string& path, const std::string& body,
                const std::string& secret = "");
    Answer post(const std::string& path, const json& body, const std::string& secret = "") {
        return call("POST", path, body.dump(), secret);
    }
    Answer get(const std::string& path, const std::string& secret = "") { return call("GET", path, "", secret); }
    // A new player: {player, secret}.
    std::pair<std::string, std::string> newPlayer(const std::string& name = "");
    json ticket(const std::string& secret, const std::string& board = "normal");
    Answer submit(const std::string& secret, const std::string& ticket, const std::string& replay) {
        return post("/api/v1/runs", {{"ticket", ticket}, {"replay", replay}}, secret);
    }

private:
    httplib::Client client;
};

// The autopilot's first run on this seed, as a replay's text. skill: autoplay's options.
std::string playOn(const std::string& seed, const std::vector<std::string>& skill);
// A clumsy player: dies in a second or so of game time.
std::vector<std::string> clumsy();
// A better one: a run of a few seconds.
std::vector<std::string> fair();
// A good one: a run of most of a minute.
std::vector<std::string> good();

// The replay's value of a field ("death", "distance", "seed", ...), and the text with it changed.
std::string field(const std::string& replay, const std::string& key);
std::string withField(const std::string& replay, const std::string& key, const std::string& value);
double gameSeconds(const std::string& replay);

}  // namespace harness
