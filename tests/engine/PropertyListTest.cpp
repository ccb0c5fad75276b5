/*
 * Feeds property list XML to parsePropertyList as strings and to loadPropertyList as fixture
 * files, then checks the Value tree, the error text or the log. The string cases wrap a body with
 * plist(), so each spells out just the elements under test. A refused input must leave the
 * caller's Value as it was, which the malformed cases check by starting from one that holds a
 * known string. The file cases read what a load reports from logLines, and one carries an embedded
 * texture on through base64, inflating and SDL_image.
 */
#include <gtest/gtest.h>

#include <SDL_image.h>

#include "engine/base/Log.h"
#include "engine/resources/DataCodec.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "support/FixtureFiles.h"

using engine::Value;

namespace {
// Declaration and doctype without a root element, so the "no plist" case can put a bare dict after
// them.
const char* kHeader = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
)";

// The explicit std::string is needed because two character pointers cannot be added. An empty body
// leaves only line breaks inside the element, which is the "empty plist" case.
std::string plist(const std::string& body) {
    return kHeader + std::string("<plist version=\"1.0\">\n") + body + "\n</plist>\n";
}

TEST(PropertyListTest, ReadsEveryKindOfValue) {
    const std::string text = plist(R"(<dict>
    <key>frames</key>
    <dict>
        <key>ring.png</key>
        <dict>
            <key>frame</key><string>{{2,4},{60,62}}</string>
            <key>rotated</key><true/>
            <key>trimmed</key><false/>
        </dict>
    </dict>
    <key>list</key>
    <array>
        <integer>-42</integer>
        <real>2.5e-1</real>
        <string/>
        <array/>
    </array>
    <key>big</key><integer>9000000000</integer>
    <key>text</key><string>a &lt;b&gt; &amp; "c" ‚ 日本語</string>
    <key>spaces</key><string>  </string>
    <key>blob</key><data>
        AP8A
    </data>
    <key>when</key><date>2024-01-02T03:04:05Z</date>
</dict>)");
    Value v;
    std::string error;
    ASSERT_TRUE(engine::parsePropertyList(text, v, error)) << error;
    ASSERT_EQ(v.getType(), Value::Type::Map);

    const Value& frame = v["frames"]["ring.png"];
    EXPECT_EQ(frame["frame"].asString(), "{{2,4},{60,62}}");
    EXPECT_EQ(frame["rotated"].getType(), Value::Type::Bool);
    EXPECT_TRUE(frame["rotated"].asBool());
    EXPECT_FALSE(frame["trimmed"].asBool());

    const auto& list = v["list"].asVector();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].getType(), Value::Type::Int);
    EXPECT_EQ(list[0].asInt(), -42);
    EXPECT_EQ(list[1].getType(), Value::Type::Double);
    EXPECT_DOUBLE_EQ(list[1].asDouble(), 0.25);
    EXPECT_EQ(list[2].getType(), Value::Type::String);
    EXPECT_EQ(list[2].asString(), "");
    EXPECT_EQ(list[3].getType(), Value::Type::Vector);

    // Past the 32-bit maximum of 2147483647, so the integer has to be parsed and kept in 64 bits.
    EXPECT_EQ(v["big"].asLongLong(), 9000000000LL);
    EXPECT_EQ(v["text"].asString(), "a <b> & \"c\" ‚ 日本語");
    // Blanks inside a string element are content, unlike the white space between elements.
    EXPECT_EQ(v["spaces"].asString(), "  ");
    // AP8A is the six-bit groups 0, 15, 60, 0, which make the bytes 00 FF 00; the line breaks
    // around it do not count. The length is given because the literal starts with a zero byte and
    // would otherwise end there.
    EXPECT_EQ(v["blob"].asString(), std::string("\0\xff\0", 3));
    EXPECT_EQ(v["when"].asString(), "2024-01-02T03:04:05Z");
}

TEST(PropertyListTest, RefusesMalformedText) {
    struct Case {
        const char* what;
        std::string text;
        // A fragment the message must contain, so that a case cannot pass by failing for another
        // reason.
        const char* inError;
    } cases[] = {
        {"bad XML", plist("<dict><key>a</key><string>x</dict>"), "bad XML"},
        {"no plist", std::string(kHeader) + "<dict/>", "<plist>"},
        {"empty plist", plist(""), "empty"},
        {"two values", plist("<dict/><array/>"), "more than one"},
        {"key without value", plist("<dict><key>a</key></dict>"), "\"a\" has no value"},
        {"two keys in a row", plist("<dict><key>a</key><key>b</key><integer>1</integer></dict>"), "\"a\" has no value"},
        {"value without key", plist("<dict><string>x</string></dict>"), "<key>"},
        {"bad integer", plist("<array><integer>12abc</integer></array>"), "integer"},
        {"empty integer", plist("<array><integer/></array>"), "integer"},
        {"bad real", plist("<array><real>1.5.2</real></array>"), "real"},
        {"bad data", plist("<data>AP8*</data>"), "base64"},
        {"unknown element", plist("<array><float>1</float></array>"), "<float>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Value v("untouched");
        std::string error;
        EXPECT_FALSE(engine::parsePropertyList(c.text, v, error));
        EXPECT_NE(error.find(c.inError), std::string::npos) << error;
        EXPECT_EQ(v.asString(), "untouched");
    }
}

// The text is well formed, so depth is the one reason to refuse it. A parser that recursed once
// per level without a limit would run out of stack here.
TEST(PropertyListTest, DeepNestingIsRefusedNotOverflowed) {
    std::string body;
    for (int i = 0; i < 100000; ++i) body += "<array>";
    for (int i = 0; i < 100000; ++i) body += "</array>";
    Value v;
    std::string error;
    EXPECT_FALSE(engine::parsePropertyList(plist(body), v, error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
}

using PropertyListFileTest = FixtureFilesTest;

TEST_F(PropertyListFileTest, EmbeddedParticleTextureDecodesToAnImage) {
    Value v;
    ASSERT_TRUE(engine::loadPropertyList("particle_embedded.plist", v));
    EXPECT_EQ(v["maxParticles"].asInt(), 40);
    EXPECT_EQ(v["duration"].asFloat(), -1.0f);

    std::string gz, png, error;
    // The texture is unpacked in the reverse order of its packing: base64 to compressed bytes,
    // then those to the image file.
    ASSERT_TRUE(engine::decodeBase64(v["textureImageData"].asString(), gz));
    ASSERT_TRUE(engine::inflateData(gz, png, error)) << error;
    // The stream reads png's bytes in place, so png must outlive the call. The final 1 has
    // SDL_image close the stream, whether or not decoding works.
    SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(png.data(), static_cast<int>(png.size())), 1);
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, 2);
    EXPECT_EQ(s->h, 3);
    SDL_FreeSurface(s);
    EXPECT_TRUE(logLines.empty());
}

TEST_F(PropertyListFileTest, MissingOrMalformedFileLogsOneLineNamingIt) {
    // A TMX file is XML but no property list.
    for (const char* name : {"no_such.plist", "course_good.tmx"}) {
        SCOPED_TRACE(name);
        // Each name needs an empty log, or the count of one below would include the line of the
        // name before.
        logLines.clear();
        Value v("untouched");
        EXPECT_FALSE(engine::loadPropertyList(name, v));
        EXPECT_EQ(v.asString(), "untouched");
        ASSERT_EQ(logLines.size(), 1u);
        EXPECT_NE(logLines[0].find(name), std::string::npos) << logLines[0];
    }
}
}  // namespace
