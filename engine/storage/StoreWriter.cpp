#include "engine/storage/StoreWriter.h"

#include <cstdlib>

#include <unistd.h>

#include "engine/base/Log.h"

namespace engine {
namespace {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif
}  // namespace

StoreWriter* StoreWriter::getInstance() {
    // One a process: a child made by fork has no writer thread, and what its parent had queued
    // is the parent's to write, so the child starts a writer of its own (the parent's copy is left
    // alone: its lock may be held by a thread the child does not have). At exit the writer
    // writes what is queued, then ends.
    static StoreWriter* writer = nullptr;
    static pid_t owner = 0;
    if (!writer || owner != ::getpid()) {
        if (!writer) std::atexit([] { getInstance()->finish(); });
        writer = new StoreWriter();
        owner = ::getpid();
    }
    return writer;
}

StoreWriter::~StoreWriter() { finish(); }

void StoreWriter::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void StoreWriter::submit(std::vector<File> files, Done done) {
    if (!kThreads) {
        const bool ok = write(files);
        if (done) done(ok);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        queue_.push_back({std::move(files), std::move(done)});
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void StoreWriter::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void StoreWriter::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
        if (queue_.empty()) return;  // quitting with nothing left to write
        Batch batch = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        const bool ok = write(batch.files);
        if (batch.done) batch.done(ok);
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

bool StoreWriter::write(const std::vector<File>& files) {
    WriteStepHook hook;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return false;
        hook = hook_;
    }
    for (const File& f : files) {
        std::string error;
        switch (writeFileDurably(f.path, f.bytes, error, hook)) {
            case WriteResult::Written: {
                std::lock_guard<std::mutex> lock(mutex_);
                ++filesWritten_;
                break;
            }
            case WriteResult::Failed:
                log("StoreWriter: cannot write \"%s\": %s; the old file is kept%s", f.path.c_str(), error.c_str(),
                    &f == &files.back() ? "" : ", and the files after it in this commit are not written");
                return false;
            case WriteResult::Stopped: {
                std::lock_guard<std::mutex> lock(mutex_);
                stopped_ = true;
                queue_.clear();
                return false;
            }
        }
    }
    return true;
}

void StoreWriter::setStepHookForTesting(WriteStepHook hook) {
    StoreWriter* w = getInstance();
    w->drain();
    std::lock_guard<std::mutex> lock(w->mutex_);
    w->hook_ = std::move(hook);
}

void StoreWriter::resetForTesting() {
    StoreWriter* w = getInstance();
    w->drain();
    std::lock_guard<std::mutex> lock(w->mutex_);
    w->stopped_ = false;
    w->hook_ = nullptr;
}

long StoreWriter::getFilesWritten() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return filesWritten_;
}

}  // namespace engine
