#pragma once
#include <string>

// Typed access to the game's values in the settings store, keys prefixed "Vexmond_" (GameStore
// names them all). Setters change memory only: GameStore commits at the event that changed them.
// Scores are 64-bit in the game and keep their low 32 bits in the store.
class PrivateUserDefault {
public:
    static std::string getKeyName(const std::string& name);
    static std::string getKeyName(const std::string& format, int index);

    static std::string getValue(const std::string& key, const std::string& def);
    static std::string getValue(const std::string& key, const char* def) { return getValue(key, std::string(def)); }
    static bool getValue(const std::string& key, bool def);
    static int getValue(const std::string& key, int def);
    static long long getValue(const std::string& key, long long def);
    static float getValue(const std::string& key, float def);
    static void setValue(const std::string& key, const std::string& value);
    static void setValue(const std::string& key, const char* value) { setValue(key, std::string(value)); }
    static void setValue(const std::string& key, bool value);
    static void setValue(const std::string& key, int value);
    static void setValue(const std::string& key, long long value);
    static void setValue(const std::string& key, float value);

    static int getPlayCount();
    static void setPlayCount(int count);
    static int getLastViewDateMoreApps();
    static void setLastViewDateMoreApps(int secondsSinceEpoch);
    static std::string getLastViewVersionMoreApps();
    static void setLastViewVersionMoreApps(const std::string& version);
    static long long getNormalBestScore(int slot);
    static void setNormalBestScore(int slot, long long score);
    static long long getPremiumBestScore(int slot);
    static void setPremiumBestScore(int slot, long long score);
};
