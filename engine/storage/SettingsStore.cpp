/*
 * Keeps typed settings in memory and saves them as one XML file. The first getInstance loads the
 * file; getters and setters then touch only the map, and nothing reaches the disk until commit or
 * flush. Both of those turn the whole map into text and hand it to StoreWriter, but only flush
 * waits for the result. A file that cannot be read or parsed is moved aside, and if even that
 * fails, writeBlocked_ stops later writes from replacing it.
 */
#include "engine/storage/SettingsStore.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/CharConv.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/storage/DurableFile.h"

namespace engine {
namespace {
constexpr const char* kFileName = "settings.xml";
std::unique_ptr<SettingsStore> g_instance;
// Held outside the instance, so the listener outlasts resetInstance.
SettingsStore::FlushListener g_flushed;

// Attribute values keep tabs and newlines as they were written (pugixml escapes them).
constexpr unsigned kParseFlags = pugi::parse_default & ~pugi::parse_wconv_attribute;

std::string formatFloat(float v) {
    char buf[64];
    auto r = toChars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The whole string must be a number: "12" passes, "12x" stops at the x and fails, and an empty
// string fails on s != e.
template <class T>
bool parseNumber(const char* s, T& v) {
    const char* e = s + std::strlen(s);
    auto r = fromChars(s, e, v);
    return s != e && r.ec == std::errc() && r.ptr == e;
}

// The store holds scores, switches and a short queue: far below this.
constexpr size_t kMaxStoreBytes = 16u << 20;

// err is 0 on success and otherwise an errno value; load tells a missing file from an unreadable
// one by it.
bool readWhole(const std::string& path, std::string& out, int& err) {
    err = FileUtils::readRegularFile(path, kMaxStoreBytes, out);
    return err == 0;
}

// Fills `out` from the file's text; false with the fault otherwise.
bool parseStore(const std::string& text, ValueMap& out, std::string& error) {
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_buffer(text.data(), text.size(), kParseFlags, pugi::encoding_utf8);
    if (!res) {
        error = std::string("bad XML: ") + res.description() + " at byte " + std::to_string(res.offset);
        return false;
    }
    pugi::xml_node root = doc.child("settings");
    if (!root) {
        error = "no <settings> element";
        return false;
    }
    for (pugi::xml_node n : root.children()) {
        if (n.type() != pugi::node_element) continue;
        pugi::xml_attribute key = n.attribute("key"), value = n.attribute("value");
        std::string type = n.name();
        // Tests whether the attributes are there, not whether they hold anything: value="" is
        // accepted for a string.
        if (!key || !value) {
            error = "<" + type + "> without key or value";
            return false;
        }
        Value v;
        bool ok = true;
        if (type == "bool") {
            std::string t = value.value();
            // Nothing but these two spellings passes, so "1" or "True" counts as damage.
            ok = t == "true" || t == "false";
            v = Value(t == "true");
        } else if (type == "int") {
            int i = 0;
            ok = parseNumber(value.value(), i);
            v = Value(i);
        } else if (type == "float") {
            float f = 0;
            ok = parseNumber(value.value(), f);
            v = Value(f);
        } else if (type == "string") {
            v = Value(std::string(value.value()));
        } else {
            error = "unknown entry <" + type + ">";
            return false;
        }
        // One bad entry rejects the whole file. `out` may by then hold the entries before it, so
        // the caller must not use it after a failure.
        if (!ok) {
            error = "key \"" + std::string(key.value()) + "\" holds a bad " + type + " \"" + value.value() + "\"";
            return false;
        }
        // When a key appears twice, the later entry wins, even if its type differs.
        out[key.value()] = std::move(v);
    }
    return true;
}

std::string asideName(const std::string& path) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string base = path + ".damaged-" + stamp;
    std::string name = base;
    struct stat st;
    // A rename would replace a file of the same name, so a taken name gets "-2", then "-3" and so
    // on. Two damaged files within one second are both kept this way.
    for (int i = 2; ::stat(name.c_str(), &st) == 0; ++i) name = base + "-" + std::to_string(i);
    return name;
}

// A flush cut short between making its temporary and renaming it (the process killed) leaves the
// temporary behind: "settings.xml." and the six letters or digits that mkstemp chose.
void removeStaleTemporaries(const std::string& path) {
    const int removed = FileUtils::removeTemporariesOf(path);
    if (removed > 0)
        log("SettingsStore: removed %d temporary file%s left by a write that was cut short", removed,
            removed == 1 ? "" : "s");
}

class StringWriter : public pugi::xml_writer {
public:
    std::string text;
    // pugixml may hand over the document in several chunks, so each is appended.
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};
}  // namespace

// The pointer stays valid until resetInstance; the next call after that makes a new store and
// reads the file again.
SettingsStore* SettingsStore::getInstance() {
    if (!g_instance) {
        g_instance.reset(new SettingsStore());
        g_instance->load();
    }
    return g_instance.get();
}

void SettingsStore::resetInstance() {
    // What is queued belongs to the store being forgotten; the next one reads it back.
    StoreWriter::getInstance()->drain();
    g_instance.reset();
}

void SettingsStore::setRenameFunctionForTesting(RenameFunction rename) {
    setDurableRenameForTesting(std::move(rename));
}
void SettingsStore::setFlushListener(FlushListener listener) { g_flushed = std::move(listener); }

SettingsStore::SettingsStore() : path_(FileUtils::getInstance()->getWritablePath() + kFileName) {}

void SettingsStore::load() {
    // Done before this store has queued a write. resetInstance drains the writer before a new
    // store can be made, so no temporary of the old store's own writes is still in use here.
    removeStaleTemporaries(path_);
    std::string text;
    int err = 0;
    if (!readWhole(path_, text, err)) {
        // A missing file is no damage: the store starts empty and may write.
        if (err == ENOENT) return;  // first run
        std::string aside = asideName(path_);
        if (std::rename(path_.c_str(), aside.c_str()) == 0) {
            log("SettingsStore: cannot read \"%s\" (%s); moved it to \"%s\" and started empty", path_.c_str(),
                FileUtils::describeReadError(err, kMaxStoreBytes).c_str(), aside.c_str());
        } else {
            // The unreadable file is still at path_, and a write would rename a new one over it.
            // The flag stays set for the life of this store, so settings work in memory but are
            // not saved.
            writeBlocked_ = true;
            log("SettingsStore: cannot read \"%s\" (%s); started empty and will not write over it", path_.c_str(),
                FileUtils::describeReadError(err, kMaxStoreBytes).c_str());
        }
        return;
    }
    // Parsed into a local map so that a file failing halfway leaves values_ empty rather than
    // partly filled.
    ValueMap values;
    std::string error;
    if (parseStore(text, values, error)) {
        values_ = std::move(values);
        return;
    }
    std::string aside = asideName(path_);
    if (std::rename(path_.c_str(), aside.c_str()) == 0) {
        log("SettingsStore: \"%s\" is damaged (%s); moved it to \"%s\" and started empty", path_.c_str(), error.c_str(),
            aside.c_str());
    } else {
        writeBlocked_ = true;
        log("SettingsStore: \"%s\" is damaged (%s) and cannot be moved aside (%s); started empty and will not write "
            "over it",
            path_.c_str(), error.c_str(), std::strerror(errno));
    }
}

// Null when the key is missing or holds another type; there is no conversion. After
// setIntegerForKey("n", 3), getFloatForKey("n", 1.5f) returns 1.5. The pointer leads into values_,
// so it is for use at once, before the entry changes.
const Value* SettingsStore::find(const std::string& key, Value::Type type) const {
    auto it = values_.find(key);
    return it != values_.end() && it->second.getType() == type ? &it->second : nullptr;
}

bool SettingsStore::getBoolForKey(const std::string& key, bool defaultValue) const {
    const Value* v = find(key, Value::Type::Bool);
    return v ? v->asBool() : defaultValue;
}

int SettingsStore::getIntegerForKey(const std::string& key, int defaultValue) const {
    const Value* v = find(key, Value::Type::Int);
    return v ? v->asInt() : defaultValue;
}

float SettingsStore::getFloatForKey(const std::string& key, float defaultValue) const {
    // Floats are kept under Value's Double type, which toText writes as <float>.
    const Value* v = find(key, Value::Type::Double);
    return v ? v->asFloat() : defaultValue;
}

std::string SettingsStore::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    const Value* v = find(key, Value::Type::String);
    return v ? v->asString() : defaultValue;
}

// The setters replace both the value and the type under a key.
void SettingsStore::setBoolForKey(const std::string& key, bool value) { values_[key] = Value(value); }
void SettingsStore::setIntegerForKey(const std::string& key, int value) { values_[key] = Value(value); }
void SettingsStore::setFloatForKey(const std::string& key, float value) { values_[key] = Value(value); }
void SettingsStore::setStringForKey(const std::string& key, const std::string& value) { values_[key] = Value(value); }

// The element names must match those parseStore accepts, since an unknown one makes the next load
// treat the whole file as damaged.
std::string SettingsStore::toText() const {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("settings");
    for (const auto& [key, v] : values_) {
        const char* type = "string";
        std::string text;
        switch (v.getType()) {
            case Value::Type::Bool:
                type = "bool";
                text = v.asBool() ? "true" : "false";
                break;
            case Value::Type::Int:
                type = "int";
                text = std::to_string(v.asInt());
                break;
            case Value::Type::Double:
                type = "float";
                text = formatFloat(v.asFloat());
                break;
            // Any type without a case of its own is written as <string>, so it comes back as a
            // string.
            default:
                text = v.asString();
                break;
        }
        pugi::xml_node n = root.append_child(type);
        n.append_attribute("key") = key.c_str();
        n.append_attribute("value") = text.c_str();
    }
    StringWriter out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.text;
}

// Takes the text as it is now: a setter called after this does not change what was queued. False
// means writing is blocked and `file` is left untouched.
bool SettingsStore::snapshot(StoreWriter::File& file) const {
    if (writeBlocked_) {
        log("SettingsStore: not writing \"%s\": the file there could not be read or moved aside", path_.c_str());
        return false;
    }
    // FileUtils makes the folder again if it went away since the store was loaded.
    FileUtils::getInstance()->getWritablePath();
    file = {path_, toText()};
    return true;
}

// Captures nothing from the store, so it can still run after the store is gone. g_flushed is
// looked up when the write ends, so the listener set at that time is the one called, and only for
// a write that succeeded.
StoreWriter::Done SettingsStore::whenWritten() {
    return [](bool written) {
        if (written && g_flushed) g_flushed();
    };
}

// Does not wait for the write or report its result; the listener hears of a success.
void SettingsStore::commit() {
    StoreWriter::File file;
    if (snapshot(file)) StoreWriter::getInstance()->submit({std::move(file)}, whenWritten());
}

bool SettingsStore::flush() {
    StoreWriter::File file;
    if (!snapshot(file)) return false;
    // Through the writer's queue, so that it lands after every commit before it.
    bool ok = false;
    // `ok` is captured by reference, so this function must not return before the callback has run.
    // The drain below sees to that, and without it the callback would write to a dead variable.
    StoreWriter::getInstance()->submit({std::move(file)}, [&ok, listener = whenWritten()](bool written) {
        ok = written;
        listener(written);
    });
    StoreWriter::getInstance()->drain();
    return ok;
}

}  // namespace engine
