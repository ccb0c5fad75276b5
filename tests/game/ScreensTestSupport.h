/*
 * Gives the screen tests a separate environment for each test and ways to see what a screen did.
 * SetUp points the engine at an empty folder, restarts the settings, audio and sound objects, and
 * installs a host that writes its calls to a file in that folder. Tests tap or step and then query
 * the record, either as a whole or through the filters built on hostCalls(). TearDown undoes the
 * global changes, since these objects are shared by every test in the process.
 */
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform/GameApp.h"
#include "Utils/GameViewHelper.h"
#include "Utils/SoundManager.h"
#include "desktop/DesktopHost.h"
#include "engine/audio/AudioEngine.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/storage/SettingsStore.h"
#include "support/EngineFixture.h"

// The screens' world: a fresh director (EngineFixture), the game's search paths and start-up
// sheets, an empty writable folder (settings, captures, the host-call record), a fresh sound
// manager whose audio calls are recorded, and a desktop host that opens nothing.
class ScreensFixture : public EngineFixture {
protected:
    // One line of the record file; args is the call's argument list, read by index.
    struct HostRecord {
        std::string method;
        nlohmann::json args;
    };

    void SetUp() override {
        EngineFixture::SetUp();
        auto* fu = engine::FileUtils::getInstance();
        // Kept before the path is changed so that TearDown can put it back.
        savedWritable = fu->getWritablePath();
        // The process id and test name keep parallel runs apart. A parameterised test's name
        // contains a slash, which makes this a nested path, so create_directories is needed to
        // make the parents too.
        dir =
            std::filesystem::temp_directory_path() / ("screens-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        fu->setWritablePath(dir.string() + "/");
        fu->setSearchPaths(GameApp::searchPaths());
        engine::SettingsStore::resetInstance();
        engine::AudioEngine::shutdown();
        SoundManager::destroyInstance();
        // The observer and the URL opener below capture this fixture, so TearDown has to detach
        // them before the object is destroyed.
        engine::AudioEngine::getInstance()->setObserver(
            [this](const std::string& call, const std::string& file) { audio.emplace_back(call, file); });
        DesktopHost::install();
        DesktopHost::getInstance()->setUrlOpener([this](const std::string& url) { urls.push_back(url); });
        GameViewHelper::resetForTests();
        auto* frames = engine::SpriteFrameCache::getInstance();
        // Frames left by an earlier test would spoil the checks on how long a screen's own sheet
        // stays loaded.
        frames->removeAllSpriteFrames();
        // What start-up preloads.
        frames->addSpriteFramesWithFile("main_gameimage.plist");
        frames->addSpriteFramesWithFile("help_gameimage.plist");
    }

    void TearDown() override {
        // The engine fixture goes first, while the host, the settings and the folder are still
        // there for anything its tear-down sets off.
        EngineFixture::TearDown();
        engine::SpriteFrameCache::getInstance()->removeAllSpriteFrames();
        DesktopHost::getInstance()->setUrlOpener(nullptr);
        SoundManager::destroyInstance();
        engine::AudioEngine::shutdown();
        engine::SettingsStore::resetInstance();
        GameViewHelper::resetForTests();
        auto* fu = engine::FileUtils::getInstance();
        fu->setSearchPaths({});
        fu->setWritablePath(savedWritable);
        std::filesystem::remove_all(dir);
    }

    // A 768x1024 (3:4, wide) frame instead of the 2:3 one; before anything is laid out.
    void useWideFrame() {
        setFrame(768, 1024);
        GameViewHelper::resetForTests();
    }

    // Everything that reached the host so far, in order.
    std::vector<HostRecord> hostCalls() const {
        std::vector<HostRecord> out;
        std::ifstream in(dir / DesktopHost::kCallsFile);
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            out.push_back({j["method"].get<std::string>(), j["args"]});
        }
        return out;
    }
    std::vector<std::string> hostMethods() const {
        std::vector<std::string> out;
        for (auto& c : hostCalls()) out.push_back(c.method);
        return out;
    }
    // Calls of a method, optionally with a given first argument.
    int countHost(const std::string& method, const nlohmann::json& firstArg = nullptr) const {
        int n = 0;
        for (auto& c : hostCalls())
            if (c.method == method && (firstArg.is_null() || (!c.args.empty() && c.args[0] == firstArg))) ++n;
        return n;
    }
    // Holds named events only; the game count goes out under another method and is not listed.
    std::vector<std::string> analytics() const {
        std::vector<std::string> out;
        for (auto& c : hostCalls())
            if (c.method == "reportFlurryWithEvent") out.push_back(c.args[0].get<std::string>());
        return out;
    }
    std::vector<int> sceneCodes() const {
        std::vector<int> out;
        for (auto& c : hostCalls())
            if (c.method == "onSceneEnter") out.push_back(c.args[0].get<int>());
        return out;
    }
    // An empty file name matches any file.
    int countAudio(const std::string& call, const std::string& file = "") const {
        int n = 0;
        for (auto& [c, f] : audio)
            if (c == call && (file.empty() || f == file)) ++n;
        return n;
    }

    // The middle of a node's box, in world coordinates.
    static engine::Vec2 worldCenter(const engine::Node* node) {
        const engine::Size& s = node->getContentSize();
        return node->convertToWorldSpace({s.width / 2, s.height / 2});
    }
    // Sends a tap to that point on the screen instead of activating the node, so something lying
    // over it can take the touch.
    void tapNode(const engine::Node* node) { tap(worldCenter(node)); }

    std::filesystem::path dir;
    std::string savedWritable;
    std::vector<std::pair<std::string, std::string>> audio;
    std::vector<std::string> urls;
};
