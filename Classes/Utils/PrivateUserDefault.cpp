#include "PrivateUserDefault.h"

#include <cstdint>
#include <cstdio>

#include "engine/storage/SettingsStore.h"

using engine::SettingsStore;

namespace {
SettingsStore* store() { return SettingsStore::getInstance(); }
}  // namespace

std::string PrivateUserDefault::getKeyName(const std::string& name) { return "Vexmond_" + name; }

std::string PrivateUserDefault::getKeyName(const std::string& format, int index) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format.c_str(), index);
    return getKeyName(buf);
}

std::string PrivateUserDefault::getValue(const std::string& key, const std::string& def) {
    return store()->getStringForKey(key, def);
}
bool PrivateUserDefault::getValue(const std::string& key, bool def) { return store()->getBoolForKey(key, def); }
int PrivateUserDefault::getValue(const std::string& key, int def) { return store()->getIntegerForKey(key, def); }
long long PrivateUserDefault::getValue(const std::string& key, long long def) {
    return store()->getIntegerForKey(key, static_cast<int32_t>(def));
}
float PrivateUserDefault::getValue(const std::string& key, float def) { return store()->getFloatForKey(key, def); }

void PrivateUserDefault::setValue(const std::string& key, const std::string& value) {
    store()->setStringForKey(key, value);
    store()->flush();
}
void PrivateUserDefault::setValue(const std::string& key, bool value) {
    store()->setBoolForKey(key, value);
    store()->flush();
}
void PrivateUserDefault::setValue(const std::string& key, int value) {
    store()->setIntegerForKey(key, value);
    store()->flush();
}
void PrivateUserDefault::setValue(const std::string& key, long long value) {
    store()->setIntegerForKey(key, static_cast<int32_t>(static_cast<uint32_t>(value)));
    store()->flush();
}
void PrivateUserDefault::setValue(const std::string& key, float value) {
    store()->setFloatForKey(key, value);
    store()->flush();
}

int PrivateUserDefault::getPlayCount() { return getValue(getKeyName("playCount"), 0); }
void PrivateUserDefault::setPlayCount(int count) { setValue(getKeyName("playCount"), count); }
int PrivateUserDefault::getLastViewDateMoreApps() { return getValue(getKeyName("LastViewDateMoreApps"), 0); }
void PrivateUserDefault::setLastViewDateMoreApps(int seconds) { setValue(getKeyName("LastViewDateMoreApps"), seconds); }
long long PrivateUserDefault::getNormalBestScore(int slot) {
    return getValue(getKeyName("BestScore_Point_%d", slot), 0LL);
}
void PrivateUserDefault::setNormalBestScore(int slot, long long score) {
    setValue(getKeyName("BestScore_Point_%d", slot), score);
}
long long PrivateUserDefault::getPremiumBestScore(int slot) {
    return getValue(getKeyName("BestScore_Premium_Point_%d", slot), 0LL);
}
void PrivateUserDefault::setPremiumBestScore(int slot, long long score) {
    setValue(getKeyName("BestScore_Premium_Point_%d", slot), score);
}
