/*
 * Makes random values, SHA-256 digests and HMACs, and keeps the service's signing key in a file.
 * Bytes leave as lower-case hex, two characters a byte, and a failure in OpenSSL becomes an
 * exception instead of a partial value. loadOrCreateKey() makes a missing key through randomHex()
 * and then reads it back from the file, so that services sharing the folder agree on one key.
 */
#include "Secrets.h"

#include <cerrno>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace secrets {
namespace {
std::string hex(const unsigned char* bytes, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High four bits first: the byte 0xA7 gives "a7".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}
}  // namespace

std::string randomHex(size_t bytes) {
    std::vector<unsigned char> b(bytes);
    if (RAND_bytes(b.data(), static_cast<int>(bytes)) != 1) throw std::runtime_error("no randomness from OpenSSL");
    return hex(b.data(), bytes);
}

std::string sha256Hex(const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(data.data(), data.size(), out, &n, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hex(out, n);
}

std::string hmacHex(const std::string& key, const std::string& message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &n))
        throw std::runtime_error("HMAC failed");
    return hex(out, n);
}

bool sameText(const std::string& a, const std::string& b) {
    // The sizes are tested first because CRYPTO_memcmp() reads a.size() bytes from both.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string loadOrCreateKey(const std::string& dir) {
    const std::string path = dir + "/server-secret";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Written whole under a temporary name, then linked into place: a second service
        // starting at the same time keeps the first one's key.
        const std::string key = randomHex(32);
        const std::string tmp = path + ".new." + std::to_string(getpid());
        const int w = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (w < 0) throw std::runtime_error("cannot write " + tmp);
        // The fsync() comes before the link, so that a crash cannot leave the final name on a key
        // that never reached the disk.
        const bool ok = ::write(w, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(w) == 0;
        ::close(w);
        // link() fails with EEXIST where rename() would replace the other service's key. That case
        // is no error: the open below then reads the key that was there first.
        if (!ok || (::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST)) {
            ::unlink(tmp.c_str());
            throw std::runtime_error("cannot write " + path);
        }
        ::unlink(tmp.c_str());
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw std::runtime_error("cannot read " + path);
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077)) ::fchmod(fd, 0600);
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    // A key made here is 64 hex characters, used as text and not decoded. A failed read gives -1
    // and is refused here too.
    if (n < 32) throw std::runtime_error(path + " is too short to be a key");
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace secrets
