#include "Platform/StoreLink.h"

#include "engine/storage/SettingsStore.h"

// An address stored as empty also falls back to the default link.
std::string getStoreLink() {
    std::string link = engine::SettingsStore::getInstance()->getStringForKey(kStoreLinkKey, "");
    return link.empty() ? kDefaultStoreLink : link;
}
