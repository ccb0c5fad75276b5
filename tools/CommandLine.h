#pragma once
#include <filesystem>
#include <string>
#include <system_error>

// A file named on a tool's command line is first looked for from where the command runs; other
// names are the game's own, resolved through its resources ("data/ring_levels.tmx").
inline std::string fileFromCommandLine(const char* name) {
    std::error_code ec;
    if (std::filesystem::exists(name, ec)) {
        const std::filesystem::path full = std::filesystem::absolute(name, ec);
        if (!ec) return full.string();
    }
    return name;
}
