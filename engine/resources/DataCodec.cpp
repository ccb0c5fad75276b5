/*
 * Turns packed text and compressed streams back into plain bytes: one function decodes base64, the
 * other inflates zlib or gzip data. They share no state, so the output of the first can be fed to
 * the second. Both collect their result in a local string and move it to `out` as the last step,
 * which is what leaves `out` alone on failure.
 */
#include "engine/resources/DataCodec.h"

#include <zlib.h>

#include <climits>

namespace engine {
namespace {
int base64Digit(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
}  // namespace

bool decodeBase64(const std::string& text, std::string& out) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    unsigned acc = 0;
    int bits = 0, digits = 0, padding = 0;
    for (unsigned char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        int d = base64Digit(c);
        if (d < 0 || padding) return false;  // nothing may follow the padding
        // For "TWE=" the digits are 19, 22 and 4. After 22, acc is 1238 and bits is 12, so 1238 >>
        // 4 gives 77, 'M'. After 4 the next byte is 97, 'a', and two bits stay unused.
        acc = (acc << 6) | static_cast<unsigned>(d);
        bits += 6;
        ++digits;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    // A last group of one digit carries no whole byte; padding may only fill the group.
    int rest = digits % 4;
    // "TQ==" passes with rest 2 and padding 2; "TQ=" fails because 2 + 1 does not fill a group,
    // and so does "TWFu=", whose group was already full.
    if (rest == 1 || padding > 2 || (padding && (rest + padding) % 4 != 0)) return false;
    out = std::move(bytes);
    return true;
}

bool inflateData(const std::string& compressed, std::string& out, std::string& error, size_t maxSize) {
    if (compressed.empty()) {
        error = "no data";
        return false;
    }
    z_stream zs{};
    // 15 window bits, +32: accept a zlib or a gzip header.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) {
        error = "zlib could not start";
        return false;
    }
    std::string result;
    char buf[65536];
    size_t offset = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0 && offset < compressed.size()) {
            // avail_in is an unsigned int, so input longer than that is handed over in pieces.
            size_t chunk = std::min<size_t>(compressed.size() - offset, UINT_MAX);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data() + offset));
            zs.avail_in = static_cast<uInt>(chunk);
            offset += chunk;
        }
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            // inflate gives Z_BUF_ERROR when it can make no progress; with the whole input
            // consumed, the stream simply has no end.
            bool truncated = rc == Z_BUF_ERROR && zs.avail_in == 0 && offset == compressed.size();
            error = truncated ? "the data ends early" : (zs.msg ? zs.msg : "damaged data");
            inflateEnd(&zs);
            return false;
        }
        size_t produced = sizeof buf - zs.avail_out;
        // Checked before the append, so result never grows past maxSize; at most one buffer is
        // inflated in excess.
        if (result.size() + produced > maxSize) {
            error = "inflated data larger than " + std::to_string(maxSize) + " bytes";
            inflateEnd(&zs);
            return false;
        }
        result.append(buf, produced);
    }
    inflateEnd(&zs);
    out = std::move(result);
    return true;
}

}  // namespace engine
