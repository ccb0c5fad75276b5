#pragma once
#include <string>

#include "Game/GameStore.h"

// Settings key and default of the store page address that ends the share messages.
constexpr const char* kStoreLinkKey = StoreKey::kStoreLink;
constexpr const char* kDefaultStoreLink = "https://play.google.com/store/apps/details?id=com.vexmond.ringwire";

// The app's store page address: the "store_link" setting, or the default when it is unset.
std::string getStoreLink();
