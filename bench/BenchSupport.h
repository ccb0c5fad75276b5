#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/GameApp.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/View.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"

// A fresh, quiet director on a phone-sized frame: 640x960 pixels, 320x480 design points.
inline engine::Director* benchDirector() {
    engine::setLogQuiet(true);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    engine::Director::resetInstance();
    engine::Director* d = engine::Director::getInstance();
    d->setView(engine::View::create("bench", {640, 960}));
    d->setContentScaleFactor(2);
    d->getView()->setDesignResolutionSize(320, 480, engine::ResolutionPolicy::FixedWidth);
    return d;
}

// benchDirector() with the game's resources and main sheet; settings and host calls go to a
// folder of that name in the temporary folder, not the user's.
inline engine::Director* benchGame(const std::string& folder) {
    engine::Director* d = benchDirector();
    auto* fu = engine::FileUtils::getInstance();
    fu->setWritablePath((std::filesystem::temp_directory_path() / folder).string());
    fu->setSearchPaths(GameApp::searchPaths());
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("main_gameimage.plist");
    return d;
}
