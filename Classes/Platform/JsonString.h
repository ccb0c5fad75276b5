#pragma once
#include <string>
#include <string_view>

// s as a JSON string, quoted and escaped, at the end of out. Bytes that are not UTF-8 are
// replaced first (utf8::sanitize), so that what is written is always JSON.
void appendJsonString(std::string& out, std::string_view s);
