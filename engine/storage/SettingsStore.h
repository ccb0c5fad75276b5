#pragma once
#include <functional>
#include <string>

#include "engine/base/Value.h"
#include "engine/storage/StoreWriter.h"

namespace engine {

// The game's key-value settings, kept in "settings.xml" in FileUtils' writable folder. Loaded on
// first use; setters change memory only; commit() has the whole store written off the calling
// thread (StoreWriter), flush() writes it and waits. Main thread only.
//
// A missing file is an empty store. A damaged file is renamed aside ("settings.xml.damaged-...")
// for inspection, logged, and the store starts empty; the game goes on either way. A getter for a
// key that is absent, or that was stored with another type, returns its default. Temporary files
// of flushes that were cut short (the process killed mid-write) are removed when the store loads.
class SettingsStore {
public:
    static SettingsStore* getInstance();
    // Forgets the store in memory (unflushed changes too); the next getInstance reads the file of
    // the writable folder of that moment. For tests and for switching data folders.
    static void resetInstance();

    bool getBoolForKey(const std::string& key, bool defaultValue = false) const;
    int getIntegerForKey(const std::string& key, int defaultValue = 0) const;
    float getFloatForKey(const std::string& key, float defaultValue = 0) const;
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;

    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int value);
    void setFloatForKey(const std::string& key, float value);
    // Any bytes but NUL; UTF-8 text comes back as it went in.
    void setStringForKey(const std::string& key, const std::string& value);

    // Queues the whole store, as it is now, to be written durably (a temporary file in the same
    // folder, flushed to disk, renamed over the old file, then the folder flushed); returns at
    // once. A failed write logs one line and leaves the old file as it was.
    void commit();
    // The same, waiting for the write: false when it failed. For shutting down and for tests.
    bool flush();
    // The store's file as it would be written now, for a commit of several files (StoreWriter);
    // false (and one log line) when the store must not write its file.
    bool snapshot(StoreWriter::File& file) const;
    // What a commit's batch calls when written: tells the flush listener.
    static StoreWriter::Done whenWritten();
    // The file's text for the values as they are now.
    std::string toText() const;

    // Called after every commit or flush that wrote the file, on the thread that wrote it: a
    // platform whose files live only in memory (a browser page, where that is the game's thread)
    // copies them to its persistent storage then. Nullptr removes it.
    using FlushListener = std::function<void()>;
    static void setFlushListener(FlushListener listener);

    // Where the store lives.
    const std::string& getFilePath() const { return path_; }

    // Test seam: replaces the rename that puts a flushed file in place (nullptr for the real one).
    using RenameFunction = std::function<int(const char* from, const char* to)>;
    static void setRenameFunctionForTesting(RenameFunction rename);

private:
    SettingsStore();
    void load();
    const Value* find(const std::string& key, Value::Type type) const;

    std::string path_;
    ValueMap values_;
    // Set when a file was there but could be neither read nor moved aside: writing would destroy it.
    bool writeBlocked_ = false;
};

}  // namespace engine
