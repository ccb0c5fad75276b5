#pragma once
#include <functional>
#include <string>

namespace engine {

// The steps of a durable write, in order. A process killed between two of them leaves either
// the old file or the new one in place (and perhaps a temporary beside it).
enum class WriteStep { CreateTemporary, WriteAndSync, Rename, SyncFolder };
const char* writeStepName(WriteStep step);

// Called before each step; false stops the write there as a killed process would stop it
// (nothing is undone). For tests that cut writes short.
using WriteStepHook = std::function<bool(const std::string& path, WriteStep step)>;

enum class WriteResult { Written, Failed, Stopped };

// Writes `bytes` as the file at `path`, whole or not at all: a temporary file in the same folder
// ("NAME." and six letters or digits), flushed to disk, renamed over the old one, then the folder
// flushed. On a failure the old file is kept, the temporary removed and `error` says why. A
// kill leaves at most the temporary, which FileUtils::removeTemporariesOf finds.
WriteResult writeFileDurably(const std::string& path, const std::string& bytes, std::string& error,
                             const WriteStepHook& hook = nullptr);

// fsync calls made so far by the calling thread: the game thread's stays put while the store
// writes (tests and benchmarks read it).
long fsyncsOnThisThread();

// Test seam: replaces the rename that puts a written file in place (nullptr for the real one).
using RenameFunction = std::function<int(const char* from, const char* to)>;
void setDurableRenameForTesting(RenameFunction rename);

}  // namespace engine
