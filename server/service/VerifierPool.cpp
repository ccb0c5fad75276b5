/*
 * Runs replays in child processes and talks to them over two pipes. start forks a child, waits for
 * its "ready" line and keeps the digests that line carries; play picks a worker, sends a header
 * and the replay text, and reads one line of answer into an Outcome. When no usable answer comes,
 * play has stop kill the child and tries to start another before it returns. The mutex is not held
 * while a replay runs.
 */
#include "VerifierPool.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A pipe may take only part of the data at once, so it goes on from where the last write ended.
bool writeAll(int fd, const char* data, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}
}  // namespace

VerifierPool::VerifierPool(std::string program, Limits limits) : program(std::move(program)), limits(limits) {
    // Writing to a child that has died then fails with EPIPE, which writeAll reports, instead of
    // killing the service.
    std::signal(SIGPIPE, SIG_IGN);
    workers.resize(static_cast<size_t>(std::max(1, limits.processes)));
    for (Worker& w : workers) {
        std::string error;
        if (!start(w, error)) {
            // The destructor does not run when the constructor throws, so the children already
            // started are ended here; stop skips workers that have none.
            for (Worker& other : workers) stop(other);
            throw std::runtime_error("cannot start the verifier " + this->program + ": " + error);
        }
    }
}

VerifierPool::~VerifierPool() {
    std::lock_guard lock(mutex);
    for (Worker& w : workers) stop(w);
}

bool VerifierPool::start(Worker& w, std::string& error) {
    int in[2], out[2];
    // Close-on-exec keeps these ends out of other children forked meanwhile; the copies dup2 makes
    // as 0 and 1 stay open.
    if (::pipe2(in, O_CLOEXEC) != 0) return error = "no pipe", false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return error = "no pipe", false;
    }
    // Taken before the fork: if the service dies before the child has asked for its death signal,
    // getppid no longer gives this number and the child exits.
    const pid_t parent = ::getpid();
    const char* path = program.c_str();
    const rlim_t memory = static_cast<rlim_t>(limits.memoryMiB) << 20;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only calls that are safe between fork and exec in a threaded program.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        if (memory > 0) {
            rlimit as{memory, memory};
            ::setrlimit(RLIMIT_AS, &as);
        }
        char* const argv[] = {const_cast<char*>(path), nullptr};
        ::execv(path, argv);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return error = "cannot fork", false;
    }
    w = Worker{};
    w.pid = pid;
    w.toChild = in[1];
    w.fromChild = out[0];
    std::string ready;
    if (!readLine(w, ready, 30000) || ready.rfind("ready ", 0) != 0) {
        stop(w);
        return error = "it did not start (" + ready + ")", false;
    }
    std::istringstream words(ready.substr(6));
    std::string course, levels, rules;
    words >> course >> levels >> rules;
    // Once known, the digests stay as they are when a child is replaced, so the references the
    // getters return do not change under a reader.
    if (courseDigest.empty()) {
        courseDigest = course;
        levelsDigest = levels;
        rulesDigest = rules;
    }
    return true;
}

// Waits for the killed child so that it leaves no zombie, and sets the ids to -1, so a second call
// does nothing.
void VerifierPool::stop(Worker& w) {
    if (w.pid > 0) {
        ::kill(w.pid, SIGKILL);
        while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (w.toChild >= 0) ::close(w.toChild);
    if (w.fromChild >= 0) ::close(w.fromChild);
    w.pid = w.toChild = w.fromChild = -1;
    w.pending.clear();
}

bool VerifierPool::readLine(Worker& w, std::string& line, int timeoutMs) {
    // One deadline for the whole line, so a child that sends it in drips gains no time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const size_t end = w.pending.find('\n'); end != std::string::npos) {
            line = w.pending.substr(0, end);
            w.pending.erase(0, end + 1);
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd p{w.fromChild, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(w.fromChild, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the process is gone
        w.pending.append(buf, static_cast<size_t>(n));
        if (w.pending.size() > 64 * 1024) return false;
    }
}

VerifierPool::Outcome VerifierPool::play(const std::string& replayText, long maxRunSteps) {
    Worker* w = nullptr;
    {
        std::unique_lock lock(mutex);
        // Waits no longer for a free worker than a replay may take; reading the answer then has
        // its own limit of the same length.
        const bool free = freed.wait_for(lock, std::chrono::seconds(limits.secondsPerReplay), [&] {
            for (Worker& candidate : workers)
                if (!candidate.busy) return true;
            return false;
        });
        Outcome busy;
        busy.message = "every verifier is busy";
        if (!free) return busy;
        for (Worker& candidate : workers)
            if (!candidate.busy) {
                w = &candidate;
                break;
            }
        w->busy = true;
    }
    Outcome out;
    std::string line;
    // One that died while idle is replaced before it is given the replay.
    if (w->pid > 0 && ::waitpid(w->pid, nullptr, WNOHANG) == w->pid) {
        // waitpid has reaped it, so its number may belong to another process by now: without this,
        // stop would kill that one.
        w->pid = -1;
        stop(*w);
        std::string error;
        if (start(*w, error)) {
            std::lock_guard lock(mutex);
            ++replaced;
        }
    }
    bool ok = w->pid > 0;
    if (ok) {
        // The byte count marks the end of a text of many lines: 812 bytes, 36000 steps and 30
        // seconds give "play 812 36000 30".
        const std::string header = "play " + std::to_string(replayText.size()) + " " + std::to_string(maxRunSteps) +
                                   " " + std::to_string(limits.secondsPerReplay) + "\n";
        ok = writeAll(w->toChild, header.data(), header.size()) &&
             writeAll(w->toChild, replayText.data(), replayText.size()) &&
             readLine(*w, line, limits.secondsPerReplay * 1000);
    }
    if (ok) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "played") {
            int asRecorded = 0;
            words >> out.distance >> out.deathStep >> out.tapsPlayed >> asRecorded;
            out.tapsAsRecorded = asRecorded == 1;
            // A missing or garbled number leaves the stream failed, so an incomplete answer does
            // not count as played.
            out.kind = words ? Outcome::Played : Outcome::Failed;
        } else if (kind == "unended") {
            out.kind = Outcome::Unended;
        } else if (kind == "refused") {
            out.kind = Outcome::Refused;
            std::getline(words >> std::ws, out.message);
        }
        ok = out.kind != Outcome::Failed;
    }
    if (!ok) {
        // Dead, stuck past its time, or talking nonsense: a new process takes its place.
        out = Outcome{};
        out.message = "the verifier stopped while playing the replay";
        stop(*w);
        std::string error;
        // If this fails, the worker keeps pid -1, and a later play that picks it fails its run but
        // tries the start again.
        if (!start(*w, error)) std::fprintf(stderr, "verifier: cannot start a replacement: %s\n", error.c_str());
        std::lock_guard lock(mutex);
        ++replaced;
    }
    std::lock_guard lock(mutex);
    w->busy = false;
    freed.notify_one();
    return out;
}

std::vector<int> VerifierPool::getProcessIds() {
    std::lock_guard lock(mutex);
    std::vector<int> out;
    for (const Worker& w : workers) out.push_back(w.pid);
    return out;
}

long VerifierPool::getReplacedCount() {
    std::lock_guard lock(mutex);
    return replaced;
}
