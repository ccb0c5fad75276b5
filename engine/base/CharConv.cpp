#include "engine/base/CharConv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace engine::portable {
namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether [p, last) starts with `word`, ignoring case.
bool startsWithWord(const char* p, const char* last, const char* word) {
    size_t n = std::strlen(word);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// The end of the longest number at `first` in from_chars' general format, or `first` if none.
// strtod alone would also take leading blanks, '+', hexadecimal and the locale's decimal point.
const char* scanNumber(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (startsWithWord(p, last, "infinity")) return p + 8;
    if (startsWithWord(p, last, "inf")) return p + 3;
    if (startsWithWord(p, last, "nan")) {
        p += 3;
        const char* q = p;
        if (q != last && *q == '(') {
            ++q;
            while (q != last && (isDigit(*q) || *q == '_' || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z'))) ++q;
            if (q != last && *q == ')') return q + 1;
        }
        return p;
    }
    const char* digits = p;
    while (p != last && isDigit(*p)) ++p;
    bool any = p != digits;
    if (p != last && *p == '.') {
        const char* fraction = ++p;
        while (p != last && isDigit(*p)) ++p;
        any = any || p != fraction;
    }
    if (!any) return first;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        const char* exponent = q;
        while (q != last && isDigit(*q)) ++q;
        if (q != exponent) p = q;
    }
    return p;
}

template <class T, class Convert>
std::from_chars_result parse(const char* first, const char* last, T& value, Convert convert) {
    const char* end = scanNumber(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    std::string text(first, end);
    char* stop = nullptr;
    errno = 0;
    T v = convert(text.c_str(), &stop);
    if (errno == ERANGE) {
        // Only a result that left the type's range is an error; a denormal one is a value.
        if (std::isinf(v) || v == 0) return {end, std::errc::result_out_of_range};
    }
    value = v;
    return {end, std::errc()};
}
}  // namespace

std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    return parse(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}

std::from_chars_result fromChars(const char* first, const char* last, float& value) {
    return parse(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}

std::to_chars_result toChars(char* first, char* last, float value) {
    std::string out;
    if (std::signbit(value)) out = "-";
    float magnitude = std::fabs(value);
    if (std::isnan(value)) {
        out += "nan";
    } else if (std::isinf(value)) {
        out += "inf";
    } else if (magnitude == 0) {
        out += "0";
    } else {
        // The fewest significant digits that read back to the same float (nine always do). The
        // nearest such decimal is printf's; next to a power of two, where the gap below is half
        // the gap above, only its neighbour may read back.
        std::string digits;
        int exponent = 0;
        for (int precision = 1; precision <= 9 && digits.empty(); ++precision) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.*e", precision - 1, magnitude);
            std::string nearest;
            const char* p = buf;
            for (; *p && *p != 'e'; ++p)
                if (isDigit(*p)) nearest += *p;
            exponent = std::atoi(p + 1);
            long long d = std::atoll(nearest.c_str());
            long long lowest = precision == 1 ? 1 : std::atoll(("1" + std::string(precision - 1, '0')).c_str());
            for (long long candidate : {d, d + 1, d - 1}) {
                std::string text = std::to_string(candidate);
                if (candidate < lowest || static_cast<int>(text.size()) != precision) continue;
                std::string check = text + "e" + std::to_string(exponent - precision + 1);
                if (std::strtof(check.c_str(), nullptr) == magnitude) {
                    digits = text;
                    break;
                }
            }
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        int n = static_cast<int>(digits.size());

        std::string scientific = digits.substr(0, 1);
        if (n > 1) scientific += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        scientific += e;

        std::string fixed;
        if (exponent >= n - 1) {
            // A whole number: its exact digits are as short as zeros after the shortest ones.
            char whole[64];
            std::snprintf(whole, sizeof whole, "%.0f", magnitude);
            fixed = whole;
        } else if (exponent >= 0) {
            fixed = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
        } else {
            fixed = "0." + std::string(-exponent - 1, '0') + digits;
        }
        // As std::to_chars: the shorter form, plain notation on a tie.
        out += fixed.size() <= scientific.size() ? fixed : scientific;
    }
    if (out.size() > static_cast<size_t>(last - first)) return {last, std::errc::value_too_large};
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): as std::to_chars, no terminator
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc()};
}

}  // namespace engine::portable
