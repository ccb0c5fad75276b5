#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/DurableFile.h"

namespace engine {

// Writes the game's stored files durably off the game thread. A batch is the files of one event
// (a death: the settings, then the replays), written in the order given, each whole
// (writeFileDurably); batches are written in the order they were submitted. The first file of a
// batch that cannot be written stops that batch, so a later file never gets ahead of an earlier
// one. Where there are no threads (a browser page built without them) a batch is written at once.
class StoreWriter {
public:
    struct File {
        std::string path;
        std::string bytes;
    };
    // Called on the writer's thread once the batch is done: true when every file was written.
    using Done = std::function<void(bool written)>;

    static StoreWriter* getInstance();

    // Queues the batch and returns at once: the caller never waits on the disk.
    void submit(std::vector<File> files, Done done = nullptr);
    // Waits until every batch submitted so far is written (or the writer was stopped).
    void drain();

    // Test seam: called before each step of each file (see WriteStepHook); false stops the writer
    // there as a kill would, and it drops every later batch until resetForTesting.
    static void setStepHookForTesting(WriteStepHook hook);
    // Waits for the queue, then starts afresh (not stopped, no hook).
    static void resetForTesting();
    // Files written whole since the start.
    long getFilesWritten() const;

    ~StoreWriter();

private:
    StoreWriter() = default;
    void finish();
    void run();
    bool write(const std::vector<File>& files);

    struct Batch {
        std::vector<File> files;
        Done done;
    };
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Batch> queue_;
    bool busy_ = false, quit_ = false, stopped_ = false;
    long filesWritten_ = 0;
    WriteStepHook hook_;
    std::thread thread_;
};

}  // namespace engine
