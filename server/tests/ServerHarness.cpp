/*
 * Starts and stops the real programs that the tests work with, and wraps the calls to them.
 * ServerProcess forks the service, learns its port from the line it prints, and keeps its stderr
 * in a log file. Postgres runs one shared cluster through shell commands and hands out a new
 * database per request. Api turns HTTP responses into Answer values, and playOn runs the autopilot
 * to get replay texts, which field and withField read and edit.
 */
#include "ServerHarness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace harness {

std::string scratchDir(const std::string& name) {
    const char* base = std::getenv("TEST_TMPDIR");
    std::string pattern = (std::filesystem::path(base && *base ? base : "/tmp") / (name + "-XXXXXX")).string();
    // mkdtemp replaces the X's in pattern itself and creates the folder with access for its owner
    // only, hence the chmod after it. An empty result tells the caller that no folder was made.
    if (!::mkdtemp(pattern.data())) return {};
    ::chmod(pattern.c_str(), 0755);
    return pattern;
}

// Binding to port 0 lets the system choose a free port, which getsockname then reads back. The
// socket is closed so that the caller's program can bind the port itself; 0 means failure.
int freePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

ServerProcess::~ServerProcess() { kill9(); }

bool ServerProcess::start(const std::vector<std::string>& options, const std::string& dataDir) {
    kill9();
    logPath = dataDir + "/server.log";
    int out[2];
    if (::pipe(out) != 0) return false;
    std::vector<std::string> args = {SERVER_PATH, "--port", "0", "--data-dir", dataDir};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the child has
    // called execv.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Appending keeps the output of earlier starts on the same data folder, so log() covers
    // restarts too. The close-on-exec flag does not carry over to the copy that dup2 makes as
    // stderr.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // The arguments and the log are prepared before the fork, leaving the child little to do. If
    // execv fails, _exit ends it without running the test's exit handlers, such as the one that
    // stops the cluster.
    pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(log, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(log);
    // The line that says where it listens.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (said.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        // A poll that times out after a second goes back to the loop's condition, so the deadline
        // holds even if the service prints nothing.
        if (::poll(&p, 1, 1000) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        // A read of 0 means that the service closed its output, as when it exits early. This works
        // because the parent closed its own copy of the write end above.
        if (n <= 0) break;
        said.append(buf, static_cast<size_t>(n));
    }
    ::close(out[0]);
    std::smatch m;
    if (!std::regex_search(said, m, std::regex(R"(on http://127\.0\.0\.1:(\d+)/)"))) {
        kill9();
        return false;
    }
    port = std::stoi(m[1]);
    return true;
}

void ServerProcess::stop() {
    // The guard matters: kill with pid -1 would signal every process the user may signal.
    // Resetting pid after the wait makes a second call harmless.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

void ServerProcess::kill9() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

std::string ServerProcess::log() const {
    std::ifstream in(logPath);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<int> ServerProcess::childPids() const {
    std::vector<int> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The program name stands in parentheses and may itself contain spaces or a ')', so the
        // last one is taken. From "42 (a) b) S 7" the rest is "S 7": state S, parent 7. A process
        // that has ended meanwhile gives an empty line and is skipped.
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        int parent = 0;
        rest >> state >> parent;
        if (parent == pid && state != 'Z') out.push_back(std::stoi(name));
    }
    return out;
}

std::unique_ptr<httplib::Client> ServerProcess::client() const {
    auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
    c->set_read_timeout(60, 0);
    return c;
}

namespace {
int sh(const std::string& command) { return std::system(command.c_str()); }
}  // namespace

// Both statics are set up once, on the first call. The result of init is not passed on; with no
// cluster running, newDatabase returns an empty URL.
Postgres& Postgres::get() {
    static Postgres instance;
    static bool started = instance.init();
    (void)started;
    return instance;
}

bool Postgres::init() {
    const bool root = ::geteuid() == 0;
    // initdb refuses to run as root: the cluster belongs to a user of its own.
    if (root && sh("id -u " + user + " >/dev/null 2>&1 || useradd -M -r -s /usr/sbin/nologin " + user) != 0)
        return false;
    // Under /tmp rather than the test's folder: every folder on the way must let the cluster's
    // user through, and a checkout may sit in a private home.
    dir = "/tmp/ringwire-pg-XXXXXX";
    if (!::mkdtemp(dir.data())) return false;
    ::chmod(dir.c_str(), 0755);
    port = freePort();
    const std::string as = root ? "runuser -u " + user + " -- " : "";
    if (root && sh("chown " + user + " " + dir) != 0) return false;
    const std::string bin = "/usr/lib/postgresql/15/bin/";
    if (sh(as + bin + "initdb -D " + dir + "/data -A trust -U postgres >" + dir + "/initdb.log 2>&1") != 0)
        return false;
    // Created after the Postgres instance is complete, so at exit it is destroyed first, while the
    // object p points to still exists. p is set only once initdb has succeeded.
    static struct Stopper {
        Postgres* p = nullptr;
        ~Stopper() {
            if (!p) return;
            p->stopCluster();
            std::error_code ignored;
            std::filesystem::remove_all(p->dir, ignored);
        }
    } stopper;
    stopper.p = this;
    return startCluster();
}

// Uses the same folder and port each time, so URLs given out earlier work again after a stop. With
// -w, pg_ctl returns once the server is ready.
bool Postgres::startCluster() {
    const std::string as = ::geteuid() == 0 ? "runuser -u " + user + " -- " : "";
    // No fsync: what is tested is the service's kills, not the machine's.
    return sh(as + "/usr/lib/postgresql/15/bin/pg_ctl -D " + dir + "/data -l " + dir + "/server.log -o \"-p " +
              std::to_string(port) + " -k " + dir +
              " -c listen_addresses=127.0.0.1 -c fsync=off\" -w start >/dev/null") == 0;
}

// The fast mode disconnects clients; the smart mode would wait for the service to close its
// connections.
bool Postgres::stopCluster() {
    const std::string as = ::geteuid() == 0 ? "runuser -u " + user + " -- " : "";
    return sh(as + "/usr/lib/postgresql/15/bin/pg_ctl -D " + dir + "/data -m fast -w stop >/dev/null") == 0;
}

std::string Postgres::newDatabase() {
    const std::string name = "board" + std::to_string(++databases);
    if (sh("/usr/lib/postgresql/15/bin/createdb -h 127.0.0.1 -p " + std::to_string(port) + " -U postgres " + name) != 0)
        return {};
    return "postgresql://postgres@127.0.0.1:" + std::to_string(port) + "/" + name;
}

Api::Api(int port) : client("127.0.0.1", port) {
    client.set_read_timeout(60, 0);
    client.set_write_timeout(60, 0);
}

Answer Api::call(const std::string& method, const std::string& path, const std::string& body,
                 const std::string& secret) {
    httplib::Headers headers;
    if (!secret.empty()) headers.emplace("Authorization", "Bearer " + secret);
    httplib::Result r = method == "GET"   ? client.Get(path, headers)
                        : method == "PUT" ? client.Put(path, headers, body, "application/json")
                                          : client.Post(path, headers, body, "application/json");
    Answer a;
    // With no response at all the status stays 0, which the tests read as a lost answer.
    if (!r) return a;
    a.status = r->status;
    a.text = r->body;
    a.retryAfter = r->get_header_value("Retry-After");
    // Parsing without exceptions: a body that is not JSON gives a discarded value, and the caller
    // can still look at status and text.
    a.body = json::parse(r->body, nullptr, false);
    return a;
}

std::pair<std::string, std::string> Api::newPlayer(const std::string& name) {
    const Answer a = post("/api/v1/players", name.empty() ? json::object() : json{{"name", name}});
    if (a.status != 201) return {};
    return {a.body["player"], a.body["secret"]};
}

json Api::ticket(const std::string& secret, const std::string& board) {
    const Answer a = post("/api/v1/tickets", {{"board", board}}, secret);
    return a.status == 201 ? a.body : json();
}

std::string playOn(const std::string& seed, const std::vector<std::string>& skill) {
    const std::string dir = scratchDir("runs");
    std::string command = std::string(AUTOPLAY_PATH) + " --runs 1 --run-seed " + seed + " --replays " + dir;
    for (const std::string& s : skill) command += " " + s;
    if (std::system((command + " >/dev/null").c_str()) != 0) return {};
    std::ifstream in(dir + "/run1.txt");
    std::stringstream s;
    s << in.rdbuf();
    std::filesystem::remove_all(dir);
    return s.str();
}

std::vector<std::string> clumsy() { return {"--reaction", "40", "--spread", "30"}; }
std::vector<std::string> fair() { return {"--reaction", "20", "--spread", "5"}; }
std::vector<std::string> good() { return {"--reaction", "12", "--spread", "2", "--swell", "1"}; }

// The key must start a line and be followed by a space: in "seed 5\ntaps 12" the key "taps" gives
// "12". A missing key gives an empty text.
std::string field(const std::string& replay, const std::string& key) {
    std::smatch m;
    if (!std::regex_search(replay, m, std::regex("(^|\n)" + key + " ([^\n]*)"))) return {};
    return m[2];
}

// The $1 puts back the line break matched before the key. Only the first match is replaced, and a
// text without the key comes back unchanged.
std::string withField(const std::string& replay, const std::string& key, const std::string& value) {
    return std::regex_replace(replay, std::regex("(^|\n)" + key + " [^\n]*"), "$1" + key + " " + value,
                              std::regex_constants::format_first_only);
}

// Steps count from 0 at 60 per second, so a death at step 119 is (119 + 1) / 60 = 2 seconds. A
// replay without a death field makes stod throw.
double gameSeconds(const std::string& replay) { return (std::stod(field(replay, "death")) + 1) / 60; }

}  // namespace harness
