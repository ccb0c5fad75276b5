/*
 * Gives the game's saved values typed getters and setters on top of SettingsStore. The getValue
 * and setValue overloads do the reading and writing, chosen by the type of the default or the
 * value, and the named accessors add the key. Play count and best scores are read through
 * GameStore but written straight to the settings store, so a change to how either is kept has to
 * cover both routes.
 */
#include "PrivateUserDefault.h"

#include <cstdint>
#include <cstdio>

#include "Game/GameScene.h"
#include "Game/GameStore.h"
#include "engine/storage/SettingsStore.h"

using engine::SettingsStore;

namespace {
SettingsStore* store() { return SettingsStore::getInstance(); }
}  // namespace

std::string PrivateUserDefault::getKeyName(const std::string& name) { return "Vexmond_" + name; }

std::string PrivateUserDefault::getKeyName(const std::string& format, int index) {
    char buf[128];
    // snprintf cuts a name that would not fit the 128 bytes, terminator included. With
    // BestScore_Point_%d and index 3 the key becomes Vexmond_BestScore_Point_3.
    std::snprintf(buf, sizeof buf, format.c_str(), index);
    return getKeyName(buf);
}

std::string PrivateUserDefault::getValue(const std::string& key, const std::string& def) {
    return store()->getStringForKey(key, def);
}
bool PrivateUserDefault::getValue(const std::string& key, bool def) { return store()->getBoolForKey(key, def); }
int PrivateUserDefault::getValue(const std::string& key, int def) { return store()->getIntegerForKey(key, def); }
long long PrivateUserDefault::getValue(const std::string& key, long long def) {
    // The store is read as a 32-bit integer and the result widened, so a default outside the
    // 32-bit range does not come back intact.
    return store()->getIntegerForKey(key, static_cast<int32_t>(def));
}
float PrivateUserDefault::getValue(const std::string& key, float def) { return store()->getFloatForKey(key, def); }

void PrivateUserDefault::setValue(const std::string& key, const std::string& value) {
    store()->setStringForKey(key, value);
}
void PrivateUserDefault::setValue(const std::string& key, bool value) { store()->setBoolForKey(key, value); }
void PrivateUserDefault::setValue(const std::string& key, int value) { store()->setIntegerForKey(key, value); }
void PrivateUserDefault::setValue(const std::string& key, long long value) {
    // Going through uint32_t reduces the value modulo 2^32 before it is taken as signed:
    // 4294967301 (2^32 + 5) is stored as 5. Values that fit in an int32_t are stored unchanged.
    store()->setIntegerForKey(key, static_cast<int32_t>(static_cast<uint32_t>(value)));
}
void PrivateUserDefault::setValue(const std::string& key, float value) { store()->setFloatForKey(key, value); }

int PrivateUserDefault::getPlayCount() { return GameStore::getPlayCount(); }
void PrivateUserDefault::setPlayCount(int count) { setValue(std::string(StoreKey::kPlayCount), count); }
// With nothing stored this gives 0, which as seconds since the epoch is a date long past.
int PrivateUserDefault::getLastViewDateMoreApps() { return getValue(std::string(StoreKey::kLastViewDateMoreApps), 0); }
void PrivateUserDefault::setLastViewDateMoreApps(int seconds) {
    setValue(std::string(StoreKey::kLastViewDateMoreApps), seconds);
}
std::string PrivateUserDefault::getLastViewVersionMoreApps() {
    // The default must be a std::string so that the text overload is picked; an empty result means
    // no version was stored, or an empty one.
    return getValue(std::string(StoreKey::kLastViewVersionMoreApps), std::string());
}
void PrivateUserDefault::setLastViewVersionMoreApps(const std::string& version) {
    setValue(std::string(StoreKey::kLastViewVersionMoreApps), version);
}
long long PrivateUserDefault::getNormalBestScore(int slot) { return GameStore::getBest(GameMode::Normal, slot); }
void PrivateUserDefault::setNormalBestScore(int slot, long long score) {
    // score is a long long, so this picks the overload that keeps only the low 32 bits.
    setValue(getKeyName("BestScore_Point_%d", slot), score);
}
long long PrivateUserDefault::getPremiumBestScore(int slot) { return GameStore::getBest(GameMode::Premium, slot); }
void PrivateUserDefault::setPremiumBestScore(int slot, long long score) {
    setValue(getKeyName("BestScore_Premium_Point_%d", slot), score);
}
