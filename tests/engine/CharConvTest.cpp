/*
 * Runs the portable number conversions and the standard library's on the same input and requires
 * equal results: value, stopping point and error code. Parsing is compared for double and float
 * over a list of texts, printing for float over a table, the powers of two and random bit
 * patterns. Two further tests fix the limits of the given range and of a small buffer.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/base/CharConv.h"

// The stand-in for libraries without floating-point charconv is built everywhere, so that here,
// where the standard library has them, it is held to their results.
namespace {
// Besides malformed text and the names of infinity and NaN, the list holds values at the limits of
// both types and hard roundings. 1.0000000596046448 lies just above the middle between two floats
// and must round up; read as a double first, it would land on the middle and then round down to 1.
const char* const kTexts[] = {
    "0",
    "-0",
    "1",
    "1.5",
    "-2.25",
    ".5",
    "5.",
    ".",
    "-",
    "",
    "+1",
    " 1",
    "1 ",
    "00012.50",
    "1e5",
    "1E-3",
    "1e",
    "1e+",
    "1e-x",
    "2.5e+0x",
    "0x1A",
    "0X1p3",
    "123abc",
    "1.2.3",
    "--1",
    "inf",
    "-Infinity",
    "INFINITE",
    "infinit",
    "nan",
    "-NaN",
    "nan(123_ab)",
    "nan(",
    "nan(1",
    "1e400",
    "-1e400",
    "1e-400",
    "1e-310",
    "4.9e-324",
    "2.2250738585072011e-308",
    "3.4028235e38",
    "3.4028236e38",
    "3.5e38",
    "1e-39",
    "1e-46",
    "1.17549435e-38",
    "0.1",
    "0.30000000000000004",
    "9007199254740993",
    "1.0000000596046448",
    "123456789012345678901234567890",
};

template <class T>
void expectSameParse(const char* text) {
    const char* end = text + std::strlen(text);
    // Both sides start from -7, which shows whether a failed parse leaves the result alone: after
    // "." both must still hold it.
    T mine = T(-7), theirs = T(-7);
    auto a = engine::portable::fromChars(text, end, mine);
    auto b = std::from_chars(text, end, theirs);
    EXPECT_EQ(a.ptr - text, b.ptr - text) << '"' << text << '"';
    EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
    // NaN never equals itself and its payload bits may differ, so only its kind and sign are
    // compared.
    if (std::isnan(theirs)) {
        EXPECT_TRUE(std::isnan(mine)) << '"' << text << '"';
        EXPECT_EQ(std::signbit(mine), std::signbit(theirs)) << '"' << text << '"';
    } else {
        using Bits = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;
        // Compared as bits, because == would take -0 for 0.
        EXPECT_EQ(std::bit_cast<Bits>(mine), std::bit_cast<Bits>(theirs))
            << '"' << text << "\" gave " << mine << ", not " << theirs;
    }
}

std::string standardText(float v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string portableText(float v) {
    char buf[64];
    auto r = engine::portable::toChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    // No terminating zero is relied on; the text ends where the returned pointer says.
    return std::string(buf, r.ptr);
}
}  // namespace

TEST(CharConvTest, ParsesAsTheStandardLibraryDoes) {
    for (const char* text : kTexts) {
        expectSameParse<double>(text);
        expectSameParse<float>(text);
    }
}

TEST(CharConvTest, ParsesOnlyTheGivenRange) {
    const char text[] = "12.5e3";
    double v = 0;
    auto r = engine::portable::fromChars(text, text + 4, v);  // "12.5", the exponent left outside
    EXPECT_EQ(r.ptr, text + 4);
    // Reading on past the given end would give 12500.
    EXPECT_EQ(v, 12.5);
}

TEST(CharConvTest, PrintsFloatsAsTheStandardLibraryDoes) {
    // Holds both zeros, values where plain and exponent form compete for the shorter text, 2^24
    // and the next float above it, and the limits and special values.
    const float table[] = {
        0.0f,
        -0.0f,
        1.0f,
        -1.5f,
        0.1f,
        0.3f,
        1.0f / 3,
        100.0f,
        1e7f,
        1.5e7f,
        123456789.0f,
        1e10f,
        1e-4f,
        1e-5f,
        0.00012345f,
        16777216.0f,
        16777218.0f,
        8.589973e9f,
        2.0f,
        4096.0f,
        0.5f,
        0.25f,
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
    };
    for (float v : table) EXPECT_EQ(portableText(v), standardText(v));

    // Every power of two (where the gap below is half the gap above), and random bit patterns.
    for (int e = -149; e <= 127; ++e) {
        // The exponents run from the smallest subnormal, 2^-149, to the largest power of two a
        // float can hold.
        float v = std::ldexp(1.0f, e);
        ASSERT_EQ(portableText(v), standardText(v)) << "2^" << e;
    }
    // A fixed seed gives the same patterns on each run, so a failure can be repeated.
    std::mt19937 rng(20261224);
    for (int i = 0; i < 100000; ++i) {
        float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (std::isnan(v)) continue;
        // ASSERT stops at the first mismatch instead of reporting thousands, and the message gives
        // the bits to try again.
        ASSERT_EQ(portableText(v), standardText(v)) << std::bit_cast<uint32_t>(v);
    }
}

TEST(CharConvTest, PrintingRefusesATooSmallBuffer) {
    char buf[4];
    auto r = engine::portable::toChars(buf, buf + sizeof buf, 0.125f);  // needs five characters
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
    // Four characters fill the buffer to its last byte, so no room may be asked for a terminator.
    r = engine::portable::toChars(buf, buf + sizeof buf, 0.25f);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(std::string(buf, r.ptr), "0.25");
}
