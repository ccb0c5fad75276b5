/*
 * Checks the decoding of base64 text and the inflating of zlib and gzip streams. Good input must
 * come out byte for byte; bad input must return false and leave the output string as it was. The
 * compressed streams are made here with zlib from computed bytes, so no data files are needed.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/resources/DataCodec.h"

using engine::decodeBase64;
using engine::inflateData;

namespace {
struct Base64Case {
    const char* text;
    bool ok;
    // A std::string rather than a C string, because decoded bytes may include zeros.
    std::string bytes;
};

TEST(Base64Test, DecodesValidAndRefusesBrokenText) {
    const Base64Case cases[] = {
        {"", true, ""},
        {"QQ==", true, "A"},
        {"QUI=", true, "AB"},
        {"QUJD", true, "ABC"},
        {"QQ", true, "A"},  // padding left out
        {" QU\nJD\r\n RA==\t", true, "ABCD"},
        {"AP8A", true, std::string("\0\xff\0", 3)},
        {"+/+/", true, "\xfb\xff\xbf"},
        {"Q", false, ""},    // a lone digit holds no byte
        {"QQ=", false, ""},  // padding that does not fill the group
        {"Q*==", false, ""},
        {"QQ==QUI=", false, ""},  // data after padding
        {"====", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Filled beforehand, so that a refused decode which clears or partly writes its output is
        // noticed.
        std::string out = "untouched";
        EXPECT_EQ(decodeBase64(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.bytes : "untouched");
    }
}

std::string deflateWith(const std::string& data, int windowBits) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the largest size the stream can take with these settings, so a single
    // deflate call with Z_FINISH can complete it.
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Larger than the helper's buffer, so the stream is inflated in several steps.
std::string sampleData() {
    std::string s;
    // The bytes repeat every 251 positions and so compress well. The largest product, 199999 *
    // 7919, is about 1.58 billion and still fits an int.
    for (int i = 0; i < 200000; ++i) s.push_back(static_cast<char>((i * 7919) % 251));
    return s;
}

TEST(InflateTest, InflatesGzipAndZlibStreams) {
    const std::string data = sampleData();
    for (int windowBits : {15, 15 + 16}) {  // zlib, gzip
        SCOPED_TRACE(windowBits);
        std::string out, error;
        ASSERT_TRUE(inflateData(deflateWith(data, windowBits), out, error)) << error;
        EXPECT_EQ(out, data);
    }
}

TEST(InflateTest, RefusesDamagedTruncatedAndOversizedData) {
    const std::string data = sampleData();
    const std::string gz = deflateWith(data, 15 + 16);
    std::string corrupt = gz;
    // The middle byte lies in the compressed data, well past the gzip header, so the damage shows
    // only once inflating is under way.
    corrupt[corrupt.size() / 2] ^= 0x5a;
    struct Case {
        const char* what;
        std::string input;
        size_t maxSize;
    } cases[] = {
        {"empty", "", 1u << 20},
        {"not compressed", "plain text, no header", 1u << 20},
        {"truncated", gz.substr(0, gz.size() / 2), 1u << 20},
        {"corrupted", corrupt, 1u << 20},
        {"too large", gz, data.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "untouched", error;
        // The last case allows one byte less than the data holds, so the limit has to be exact. A
        // failure found after much output must still leave out untouched.
        EXPECT_FALSE(inflateData(c.input, out, error, c.maxSize));
        EXPECT_EQ(out, "untouched");
        EXPECT_FALSE(error.empty());
    }
}
}  // namespace
