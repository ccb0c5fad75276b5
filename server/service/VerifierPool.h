#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

// Verifier processes (the ringwire-verifier program), each playing one replay at a time under
// limits of memory and processor time, and killed when a replay takes longer than the time
// limit. One that dies is replaced; the replay it was playing fails, and nothing else does.
class VerifierPool {
public:
    struct Limits {
        int processes = 1;
        int secondsPerReplay = 30;  // wall time; the processor time limit is the same
        long memoryMiB = 1024;      // address space of a verifier; 0: none
    };
    struct Outcome {
        enum Kind { Played, Unended, Refused, Failed } kind = Failed;
        long long distance = -1;
        long deathStep = -1;
        long tapsPlayed = 0;
        bool tapsAsRecorded = false;
        std::string message;  // Refused, Failed: why
    };

    // Starts the processes; throws when the first cannot start.
    VerifierPool(std::string program, Limits limits);
    ~VerifierPool();
    VerifierPool(const VerifierPool&) = delete;
    VerifierPool& operator=(const VerifierPool&) = delete;

    Outcome play(const std::string& replayText, long maxRunSteps);

    // What the game the verifiers run was built with.
    const std::string& getCourseDigest() const { return courseDigest; }
    const std::string& getLevelsDigest() const { return levelsDigest; }
    const std::string& getRulesDigest() const { return rulesDigest; }
    std::vector<int> getProcessIds();
    long getReplacedCount();

private:
    struct Worker {
        int pid = -1;
        int toChild = -1, fromChild = -1;
        std::string pending;  // read from the child but not yet a whole line
        bool busy = false;
    };
    bool start(Worker& w, std::string& error);
    void stop(Worker& w);
    bool readLine(Worker& w, std::string& line, int timeoutMs);

    std::string program;
    Limits limits;
    std::string courseDigest, levelsDigest, rulesDigest;
    std::vector<Worker> workers;
    std::mutex mutex;
    std::condition_variable freed;
    long replaced = 0;
};
