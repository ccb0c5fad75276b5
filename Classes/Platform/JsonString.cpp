/*
 * Appends text to out as a quoted JSON string, cleaning it first and then escaping it byte by
 * byte.
 */
#include "Platform/JsonString.h"

#include <cstdio>

#include "Platform/Utf8.h"

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : utf8::sanitize(s)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                // Where char is signed, bytes from 0x80 up are negative; without the cast they
                // would pass this test and be escaped.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}
