#pragma once
#include <functional>
#include <string>

namespace engine {

// printf-style line to the engine's log (stderr, and the sink if one is set).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Same, with a tag in front, as the system log of a phone would show it.
void logTag(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A line only a developer needs (what loaded, sizes, counts): on stderr only when verbose; the
// sink hears it either way.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logDebugTag(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));
void setLogVerbose(bool verbose);

// Tests and the player may watch the log; an empty function removes the sink.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);
// Lines are written to stderr unless quiet (tests keep their output short).
void setLogQuiet(bool quiet);

// An engine assertion logs and goes on; it never aborts the game.
void assertFailed(const char* message);

}  // namespace engine

#define ENGINE_ASSERT(cond, msg)                  \
    do {                                          \
        if (!(cond)) ::engine::assertFailed(msg); \
    } while (0)
