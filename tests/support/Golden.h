#pragma once
// Compares an offscreen frame with a reference picture in tests/golden/.
//
//   EXPECT_TRUE(matchesGolden(surface, "scene_pieces"));
//
// UPDATE_GOLDEN=1 in the environment writes the reference instead (look at it before committing).
// On a mismatch the actual frame is written to the temporary folder and the message says where.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef TEST_GOLDEN
#error "TEST_GOLDEN must name the folder of the reference pictures"
#endif

namespace golden_detail {
inline std::string actualPathFor(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (name + ".actual.png")).string();
}
inline bool updating() {
    const char* v = std::getenv("UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}
}  // namespace golden_detail

// `frame` is RGBA (as SdlTarget::readPixels gives it). A pixel differs when one of its channels
// is more than `tolerance` away; up to `maxDifferingPixels` such pixels are accepted.
inline ::testing::AssertionResult matchesGolden(SDL_Surface* frame, const std::string& name, int tolerance = 8,
                                                int maxDifferingPixels = 0) {
    namespace fs = std::filesystem;
    if (!frame) return ::testing::AssertionFailure() << "no frame to compare with \"" << name << "\"";
    std::string path = std::string(TEST_GOLDEN) + "/" + name + ".png";
    SDL_Surface* actual = SDL_ConvertSurfaceFormat(frame, SDL_PIXELFORMAT_RGBA32, 0);
    if (!actual) return ::testing::AssertionFailure() << "cannot convert the frame: " << SDL_GetError();
    auto fail = [&](const std::string& why) {
        std::string out = golden_detail::actualPathFor(name);
        IMG_SavePNG(actual, out.c_str());
        SDL_FreeSurface(actual);
        return ::testing::AssertionFailure() << why << "; the actual frame is in " << out;
    };

    if (golden_detail::updating()) {
        std::error_code ec;
        fs::create_directories(TEST_GOLDEN, ec);
        bool ok = IMG_SavePNG(actual, path.c_str()) == 0;
        SDL_FreeSurface(actual);
        if (!ok) return ::testing::AssertionFailure() << "cannot write " << path << ": " << IMG_GetError();
        return ::testing::AssertionSuccess() << "wrote " << path;
    }

    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded)
        return fail("no reference " + path +
                    "; run the test with UPDATE_GOLDEN=1 to create it, and look at it before committing");
    SDL_Surface* ref = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!ref) return fail("cannot read " + path);
    if (ref->w != actual->w || ref->h != actual->h) {
        std::string why = "the frame is " + std::to_string(actual->w) + "x" + std::to_string(actual->h) +
                          ", the reference " + std::to_string(ref->w) + "x" + std::to_string(ref->h);
        SDL_FreeSurface(ref);
        return fail(why);
    }
    int differing = 0, worst = 0;
    for (int y = 0; y < ref->h; ++y) {
        auto* a = static_cast<const uint8_t*>(actual->pixels) + y * actual->pitch;
        auto* r = static_cast<const uint8_t*>(ref->pixels) + y * ref->pitch;
        for (int i = 0; i < ref->w * 4; i += 4) {
            int d = 0;
            for (int ch = 0; ch < 4; ++ch) d = std::max(d, std::abs(a[i + ch] - r[i + ch]));
            worst = std::max(worst, d);
            if (d > tolerance) ++differing;
        }
    }
    SDL_FreeSurface(ref);
    if (differing > maxDifferingPixels)
        return fail(std::to_string(differing) + " pixels differ from " + path + " by more than " +
                    std::to_string(tolerance) + " (at most " + std::to_string(maxDifferingPixels) +
                    " may; the largest difference is " + std::to_string(worst) + ")");
    SDL_FreeSurface(actual);
    return ::testing::AssertionSuccess();
}
