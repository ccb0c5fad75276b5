#pragma once
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Platform/GameApp.h"
#include "Utils/GameViewHelper.h"
#include "Utils/SoundManager.h"
#include "desktop/DesktopHost.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/View.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Menu.h"
#include "engine/storage/SettingsStore.h"

// The whole app, headless, as the desktop player runs it: start-up on a frame, then frames of
// 1/60 s with taps at the positions of the buttons on screen. What reached the host is read
// back from the desktop host's call log.
class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        dataDir = std::filesystem::path(::testing::TempDir()) /
                  (std::string("flow-") + ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        engine::FileUtils::getInstance()->setWritablePath(dataDir.string());
        engine::FileUtils::getInstance()->setResourceRoot(TEST_RESOURCES);
        DesktopHost::install();
        DesktopHost::getInstance()->setUrlOpener([this](const std::string& url) { openedUrls.push_back(url); });
        launch();
    }
    void TearDown() override { shutDown(); }

    // Start-up as on a phone of this frame size.
    void launch(float w = 640, float h = 960) {
        engine::Director::resetInstance();
        engine::SettingsStore::resetInstance();
        SoundManager::destroyInstance();
        GameViewHelper::resetForTests();
        engine::Director::getInstance()->setView(engine::View::create("flow", {w, h}));
        app = std::make_unique<GameApp>();
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        step();
    }
    // Quitting: what the player does when its window closes.
    void shutDown() {
        engine::SettingsStore::getInstance()->flush();
        engine::Director::resetInstance();
        SoundManager::destroyInstance();
        engine::AudioEngine::shutdown();
        engine::SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        engine::TextureCache::getInstance()->removeAllTextures();
        app.reset();
        engine::setLogSink(nullptr);
    }
    void restart() {
        shutDown();
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        launch();
    }

    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine::Director::getInstance()->mainLoop(1.0f / 60);
    }
    // Runs frames until the condition holds; false after maxFrames.
    bool stepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            step();
        }
        return done();
    }
    template <class T>
    T* running() const {
        return dynamic_cast<T*>(engine::Director::getInstance()->getRunningScene());
    }
    // A tap as the player makes it: down on one frame, up on the next.
    void tapAt(engine::Vec2 p) {
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->dispatchTouch(engine::TouchPhase::Began, 0, p);
        step();
        events->dispatchTouch(engine::TouchPhase::Ended, 0, p);
        step();
    }
    void tapCentre() {
        engine::Size s = engine::Director::getInstance()->getWinSize();
        tapAt({s.width / 2, s.height / 2});
    }
    // The middle of a node on screen.
    static engine::Vec2 screenCentreOf(engine::Node* n) {
        engine::Rect box = n->getBoundingBox();
        engine::Vec2 mid(box.getMidX(), box.getMidY());
        return n->getParent() ? n->getParent()->convertToWorldSpace(mid) : mid;
    }
    void tapNode(engine::Node* n) {
        ASSERT_NE(n, nullptr);
        tapAt(screenCentreOf(n));
    }
    // Item `itemTag` of the menu with tag `menuTag` under `parent`.
    static engine::Node* item(engine::Node* parent, int menuTag, int itemTag) {
        engine::Node* menu = parent ? parent->getChildByTag(menuTag) : nullptr;
        return menu ? menu->getChildByTag(itemTag) : nullptr;
    }

    // Every call the desktop host received, in order.
    std::vector<nlohmann::json> hostCalls() const {
        std::vector<nlohmann::json> calls;
        std::ifstream in(dataDir / DesktopHost::kCallsFile);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty()) calls.push_back(nlohmann::json::parse(line));
        return calls;
    }
    std::vector<nlohmann::json> callsTo(const std::string& method) const {
        std::vector<nlohmann::json> out;
        for (auto& c : hostCalls())
            if (c["method"] == method) out.push_back(c["args"]);
        return out;
    }
    bool logged(const std::string& needle) const {
        for (auto& l : logLines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<GameApp> app;
    std::filesystem::path dataDir;
    std::vector<std::string> logLines;
    std::vector<std::string> openedUrls;
};
