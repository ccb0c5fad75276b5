// The leaderboard service: ringwire-server [options]; --help lists them.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Secrets.h"
#include "Service.h"

namespace {
const char* kUsage =
    "usage: ringwire-server [--port N] [--host ADDRESS] [--data-dir DIR] [--db postgresql://...]\n"
    "       [--verifiers N] [--verifier PATH] [--verify-seconds S] [--verifier-memory MIB]\n"
    "       [--ticket-seconds S] [--leeway S] [--max-run-minutes M] [--rate-address N] [--rate-player N]\n"
    "       [--read-timeout S] [--threads N] [--watch-url PREFIX] [--web-root DIR] [--db-connections N]\n"
    "  The leaderboard service: its API under /api/v1 and the ranking page at /ranking.\n"
    "  --port 0 takes a free port. Storage is SQLite in DIR/leaderboard.db unless --db names a\n"
    "  PostgreSQL database; the signing key is DIR/server-secret either way. --verifiers: processes\n"
    "  that replay runs (default: one a core). --rate-*: requests a minute (0: no limit).\n"
    "  --watch-url: where the ranking page's watch links go, the run's id appended (default /?watch=).\n"
    "  --web-root serves that folder (the web game) at /.\n";

// A variable that is set but empty counts as unset. With neither of them the folder is relative to
// the directory the service was started in.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/ringwire/server";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/ringwire/server";
    return "ringwire-server-data";
}

std::string besideThisProgram(const std::string& name) {
    // The error_code overload keeps a missing /proc from throwing; the bare name is then returned
    // without a folder.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? name : (self.parent_path() / name).string();
}
}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1", dataDir = defaultDataDir(), dbUrl,
                verifier = besideThisProgram("ringwire-verifier");
    int port = 8090, connections = 8;
    VerifierPool::Limits limits;
    // hardware_concurrency() may return 0 when the number of cores is unknown, hence the floor of
    // one process.
    limits.processes = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#if defined(__SANITIZE_ADDRESS__)
    limits.memoryMiB = 0;  // the sanitizer reserves terabytes of address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    limits.memoryMiB = 0;
#endif
#endif
    Service::Settings settings;
    // Each option takes exactly one value, the next argument whatever it looks like. An option
    // that comes last without its value matches no branch and ends in the usage text, like an
    // unknown one.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Called only from branches that have tested v, since atof() must not get a null pointer.
        // Minutes become steps at 60 a second: --max-run-minutes 10 gives 10 * 3600 = 36000 steps.
        auto number = [&] { return std::atof(v); };
        bool used = v != nullptr;
        if (a == "--port" && v)
            port = std::atoi(v);
        else if (a == "--host" && v)
            host = v;
        else if (a == "--data-dir" && v)
            dataDir = v;
        else if (a == "--db" && v)
            dbUrl = v;
        else if (a == "--verifiers" && v)
            limits.processes = std::atoi(v);
        else if (a == "--verifier" && v)
            verifier = v;
        else if (a == "--verify-seconds" && v)
            limits.secondsPerReplay = std::max(1, std::atoi(v));
        else if (a == "--verifier-memory" && v)
            limits.memoryMiB = std::atol(v);
        else if (a == "--ticket-seconds" && v)
            settings.ticketSeconds = static_cast<long long>(number());
        else if (a == "--leeway" && v)
            settings.leewaySeconds = number();
        else if (a == "--max-run-minutes" && v)
            settings.maxRunSteps = static_cast<long>(number() * 3600);
        else if (a == "--rate-address" && v)
            settings.addressPerMinute = number();
        else if (a == "--rate-player" && v)
            settings.playerPerMinute = number();
        else if (a == "--read-timeout" && v)
            settings.readTimeoutSeconds = std::max(1, std::atoi(v));
        else if (a == "--threads" && v)
            settings.threads = std::max(2, std::atoi(v));
        else if (a == "--watch-url" && v)
            settings.watchUrl = v;
        else if (a == "--web-root" && v)
            settings.webRoot = v;
        else if (a == "--db-connections" && v)
            connections = std::max(1, std::atoi(v));
        else {
            // Asked for, the usage is normal output with status 0; after a mistake it goes to
            // stderr with status 2.
            std::fputs(kUsage, a == "--help" ? stdout : stderr);
            return a == "--help" ? 0 : 2;
        }
        if (used) ++i;
    }
    // An empty address means SQLite. Checked before the data folder and the key are made, so a
    // mistyped address leaves nothing behind on disk.
    if (!dbUrl.empty() && dbUrl.rfind("postgresql://", 0) != 0 && dbUrl.rfind("postgres://", 0) != 0) {
        std::fprintf(stderr, "ringwire-server: --db takes a postgresql:// address\n");
        return 2;
    }
    // Stop signals are taken by one thread, which stops the server in order.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before any thread starts: threads inherit this mask, and a thread without it could
    // take the signal and end the process before sigwait() sees it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the other side has closed then fails with EPIPE instead of killing
    // the service.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        std::filesystem::create_directories(dataDir);
        ::chmod(dataDir.c_str(), 0700);
        const std::string key = secrets::loadOrCreateKey(dataDir);
        const std::string sqlitePath = dataDir + "/leaderboard.db";
        // The service refers to the storage and the verifiers without owning them. Declared in
        // this order, it is destroyed before both.
        std::unique_ptr<Storage> storage = Storage::open(dbUrl, sqlitePath, connections);
        VerifierPool verifiers(verifier, limits);
        Service service(*storage, verifiers, key, settings);
        const int bound = service.bind(host, port);
        if (bound < 0) {
            std::fprintf(stderr, "ringwire-server: cannot listen on %s port %d\n", host.c_str(), port);
            return 1;
        }
        const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        std::printf(
            "Leaderboard service on http://%s:%d/ (ranking: http://%s:%d/ranking; %s%s, schema %d; %d verifiers)\n",
            shown.c_str(), bound, shown.c_str(), bound, storage->getBackendName(),
            dbUrl.empty() ? (" in " + sqlitePath).c_str() : "", storage->getSchemaVersion(), limits.processes);
        // Output to a pipe or file is buffered, so a program waiting for this line to learn the
        // port chosen for --port 0 would not see it yet.
        std::fflush(stdout);
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            service.stop();
        });
        // Not joined: if run() returns without a stop signal, a join would wait in sigwait() for
        // one that may not come.
        stopper.detach();
        service.run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ringwire-server: %s\n", e.what());
        return 1;
    }
    return 0;
}
