/*
 * Lets a test drive the engine by hand. Each test starts with a new Director that has a view and a
 * resource root; the test then runs a scene, sends touches straight to the event dispatcher and
 * moves time on with explicit steps. Log lines are collected along the way and can be searched.
 * Time passes only when a test asks for it.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/View.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"

// A fresh director on a 640x960 frame with the game's design resolution (320 wide, content
// scale 2), and helpers to step frames and tap.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogQuiet(true);
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        engine::Director::resetInstance();
        setFrame(640, 960);
        engine::FileUtils::getInstance()->setResourceRoot(TEST_RESOURCES);
    }
    void TearDown() override {
        engine::Director::resetInstance();
        // The sink holds a pointer to this fixture, so it must be gone before the fixture is. It
        // goes after the reset, whose own lines are still collected.
        engine::setLogSink(nullptr);
    }
    // The fixtures folder as the resource root, with no search paths.
    static void useFixtureFiles() {
        engine::FileUtils::getInstance()->setResourceRoot(TEST_FIXTURES);
        engine::FileUtils::getInstance()->setSearchPaths({});
    }
    // Portrait 640x960 gets the design size 320x480, landscape 960x640 gets 480x320; a square
    // frame counts as landscape.
    void setFrame(float w, float h) {
        auto* d = engine::Director::getInstance();
        d->setView(engine::View::create("test", {w, h}));
        d->setContentScaleFactor(2);
        d->getView()->setDesignResolutionSize(w < h ? 320 : 480, w < h ? 480 : 320,
                                              engine::ResolutionPolicy::FixedWidth);
    }
    // Runs n frames of 1/60 s.
    void step(int n = 1, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(dt);
    }
    engine::Scene* runScene(const engine::RefPtr<engine::Scene>& s) {
        engine::Director::getInstance()->runWithScene(s);
        return s.get();
    }
    void touch(engine::TouchPhase phase, engine::Vec2 at, int id = 0) {
        engine::Director::getInstance()->getEventDispatcher()->dispatchTouch(phase, id, at);
    }
    // Both phases carry the same id and no frame runs between them.
    void tap(engine::Vec2 at, int id = 0) {
        touch(engine::TouchPhase::Began, at, id);
        touch(engine::TouchPhase::Ended, at, id);
    }
    bool logged(const std::string& needle) const {
        for (auto& l : logLines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> logLines;
};
