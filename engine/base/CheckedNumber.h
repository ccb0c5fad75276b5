#pragma once
#include <optional>
#include <string>

namespace engine {

// Where a number was read: the file, and the key, field or column that held it.
struct NumberSource {
    std::string file;
    std::string key;
};

// Numbers from files are converted here, once, where they are read. A value outside [min, max]
// (NaN and the infinities are outside every range) gives one log line naming the file, the key,
// the value and what is used instead. No conversion here is undefined, whatever the value.

// Truncated toward zero; `fallback` when out of range.
int checkedInt(double value, int min, int max, int fallback, const NumberSource& from);
// Truncated toward zero; the nearer bound when out of range (`min` for NaN).
int clampedInt(double value, int min, int max, const NumberSource& from);
// Nothing when out of range: the caller refuses the file, and `outcome` says so in the log line
// ("the sheet is not loaded").
std::optional<int> requiredInt(double value, int min, int max, const NumberSource& from, const char* outcome);
// The value as a float; `fallback` when out of range.
float checkedFloat(double value, float min, float max, float fallback, const NumberSource& from);

}  // namespace engine
