/*
 * Formats printf-style arguments into one string, then hands it to a single output step that
 * writes to stderr and calls the sink. The sink and both flags are shared by the whole process, so
 * a setter affects every later line. Tagged lines are formatted first and get their prefix
 * afterwards.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>

namespace engine {
namespace {
LogSink g_sink;
bool g_quiet = false;
bool g_verbose = false;

void emit(const std::string& line, bool debug = false) {
    // Quiet wins over verbose, and neither flag holds a line back from the sink.
    if (!g_quiet && (!debug || g_verbose)) std::fprintf(stderr, "%s\n", line.c_str());
    if (g_sink) g_sink(line);
}

std::string vformat(const char* format, va_list args) {
    char buf[1024];
    va_list copy;
    // Formatting uses up a va_list, so the first pass takes a copy and `args` stays fresh for the
    // second, needed from 1024 characters on.
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (n < 0) return {};
    if (n < static_cast<int>(sizeof buf)) return std::string(buf, n);
    // The extra character is room for the terminator, which the resize then drops.
    std::string big(n + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    big.resize(n);
    return big;
}
}  // namespace

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = vformat(format, args);
    va_end(args);
    emit(line);
}

void logTag(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = vformat(format, args);
    va_end(args);
    emit(std::string(tag) + ": " + line);
}

void logDebug(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = vformat(format, args);
    va_end(args);
    emit(line, true);
}

void logDebugTag(const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = vformat(format, args);
    va_end(args);
    emit(std::string(tag) + ": " + line, true);
}

void setLogVerbose(bool verbose) { g_verbose = verbose; }

void setLogSink(LogSink sink) { g_sink = std::move(sink); }
void setLogQuiet(bool quiet) { g_quiet = quiet; }

void assertFailed(const char* message) { log("Assert failed: %s", message); }

}  // namespace engine
