/*
 * Replaces one running scene with another, with and without a fade, and compares the order in
 * which both scenes' lifecycle hooks run. HookScene appends each hook to the global g_hooks, which
 * outlives a single test, so every test clears it first. With a fade the new scene enters while
 * the old one is still there; without one the old scene is finished with before the new one
 * enters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/TransitionFade.h"
#include "support/EngineFixture.h"

using namespace engine;

namespace {
std::vector<std::string> g_hooks;

class HookScene : public Scene {
public:
    static RefPtr<HookScene> create(const std::string& name) {
        RefPtr<HookScene> s(new HookScene());
        s->name = name;
        s->init();
        return s;
    }
    // As in the other hooks, the base class runs first and the name is recorded after it.
    void onEnter() override {
        Scene::onEnter();
        g_hooks.push_back(name + ".enter");
    }
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        g_hooks.push_back(name + ".finished");
    }
    void onExit() override {
        Scene::onExit();
        g_hooks.push_back(name + ".exit");
    }
    void cleanup() override {
        Scene::cleanup();
        g_hooks.push_back(name + ".cleanup");
    }
    std::string name;
};
}  // namespace

class TransitionTest : public EngineFixture {};

TEST_F(TransitionTest, FadeRunsTheHooksInSceneGraphOrder) {
    g_hooks.clear();
    auto a = HookScene::create("a");
    runScene(a);
    step();
    // Drops a's own start-up hooks, so the lists below hold only what the replacement causes.
    g_hooks.clear();
    auto b = HookScene::create("b");
    Director::getInstance()->replaceScene(TransitionFade::create(0.5f, b));
    step();
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"b.enter"}));
    // Events are switched off while the fade runs and must be back on once b is the running scene.
    EXPECT_FALSE(Director::getInstance()->getEventDispatcher()->isEnabled());
    // Has to outlast the fade: at 60 frames a second, 0.5 s is 30 frames.
    step(40);
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"b.enter", "a.exit", "b.finished", "a.cleanup"}));
    EXPECT_EQ(Director::getInstance()->getRunningScene(), b.get());
    EXPECT_TRUE(Director::getInstance()->getEventDispatcher()->isEnabled());
}

TEST_F(TransitionTest, PlainReplaceEndsTheOldSceneBeforeTheNewOneEnters) {
    g_hooks.clear();
    runScene(HookScene::create("a"));
    step();
    Director::getInstance()->replaceScene(HookScene::create("b"));
    step();
    EXPECT_EQ(g_hooks,
              (std::vector<std::string>{"a.enter", "a.finished", "a.exit", "a.cleanup", "b.enter", "b.finished"}));
}
