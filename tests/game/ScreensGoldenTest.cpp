/*
 * Draws the title, help, result and pause screens offscreen and compares the pixels with stored
 * pictures, one for each screen and frame shape. A test runs its scene, steps it to a chosen
 * moment and calls expectGolden, which draws one more frame into a target of the parameter's size.
 * Whatever could differ between two runs is pinned beforehand: the title's clock, the burst's
 * random seed, the stored best score and the number of steps.
 */
#include <memory>

#include "Screens/ClearLayer.h"
#include "Screens/PauseLayer.h"
#include "Screens/TitleLayer.h"
#include "ScreensTestSupport.h"
#include "Utils/PrivateUserDefault.h"
#include "engine/render/SdlTarget.h"
#include "engine/scene/Label.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/Sprite.h"
#include "support/Golden.h"

using engine::RefPtr;

namespace {
// The frame's size in pixels, and the ending of its pictures' names: the title on the first shape
// is compared with "title_2x3". The same name labels the test instance.
struct Frame {
    int w, h;
    const char* name;
};

// Each screen drawn offscreen on a 2:3 and a 3:4 frame and compared with its reference.
class ScreensGolden : public ScreensFixture, public ::testing::WithParamInterface<Frame> {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        setFrame(GetParam().w, GetParam().h);
        // The scale rate outlives a test, so it is dropped once the new frame is set and then
        // worked out for that shape.
        GameViewHelper::resetForTests();
        TitleLayer::setClockForTesting([] { return time_t(1800000000); });
    }
    void TearDown() override {
        // The clock is set on the class, not on one title, so it would carry over into later
        // tests.
        TitleLayer::setClockForTesting(nullptr);
        ScreensFixture::TearDown();
    }
    // The next frame's pixels.
    SDL_Surface* draw() {
        auto target = engine::SdlTarget::createOffscreen(GetParam().w, GetParam().h);
        engine::Director::getInstance()->setRenderTarget(target.get());
        step();
        // The target dies with this function, so the Director has to let go of it first. The
        // surface returned belongs to the caller, who frees it.
        engine::Director::getInstance()->setRenderTarget(nullptr);
        return target->readPixels();
    }
    void expectGolden(const std::string& screen, int maxDiffering = 0) {
        SDL_Surface* frame = draw();
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(matchesGolden(frame, screen + "_" + GetParam().name, 8, maxDiffering));
        // Reached on a mismatch too, since EXPECT_TRUE does not return, so the surface is freed
        // either way.
        SDL_FreeSurface(frame);
    }
    // What a run looks like under the pause screen, without the moving parts.
    RefPtr<engine::Scene> frozenRun() {
        auto scene = engine::Scene::create();
        const engine::Size win = engine::Director::getInstance()->getWinSize();
        // Two pictures side by side, at x = 0 and x = 320. A sprite that cannot be created is
        // skipped, here and below, so a lacking frame shows up as a picture that differs and not
        // as a crash.
        for (int i = 0; i < 2; ++i)
            if (auto back = engine::Sprite::createWithSpriteFrameName("main_back.png")) {
                back->setAnchorPoint({0, 0});
                back->setPosition(320.0f * i, 0);
                scene->addChild(back, 0);
            }
        if (auto frame = engine::Sprite::createWithSpriteFrameName("main_frame_score.png")) {
            frame->setAnchorPoint({1, 1});
            frame->setPosition(win.width, win.height - 5);
            scene->addChild(frame, 6);
        }
        // The ring's back half behind the wire's place, its front half over it.
        const char* halves[] = {"game_player_2.png", "game_player_1.png"};
        for (int i = 0; i < 2; ++i)
            if (auto ring = engine::Sprite::createWithSpriteFrameName(halves[i])) {
                ring->setPosition(win.width / 2, win.height / 2);
                // Orders 1 and 3, which leave 2 free between the halves.
                scene->addChild(ring, 1 + 2 * i);
            }
        if (auto score = engine::Label::createWithTTF("1234m", "fonts/Mirelo_Basic.ttf", 20)) {
            score->setAnchorPoint({1, 0.5f});
            score->setPosition(win.width - 20, win.height - 25);
            scene->addChild(score, 7);
        }
        if (auto pause = engine::Sprite::createWithSpriteFrameName("main_frame_pause.png")) {
            pause->setPosition(30, win.height - 25);
            scene->addChild(pause, 8);
        }
        return scene;
    }
};

TEST_P(ScreensGolden, Title) {
    // Stored before the scene is built, so the score is there whenever the screen reads it.
    PrivateUserDefault::setNormalBestScore(1, 1234);
    runScene(TitleLayer::scene());
    step(30);
    expectGolden("title");
}

TEST_P(ScreensGolden, Help) {
    auto title = TitleLayer::scene();
    runScene(title);
    step();
    // Called directly, so the picture does not depend on where the title puts its button.
    title->helpTouched(nullptr);
    step(2);
    expectGolden("help");
}

TEST_P(ScreensGolden, ResultWithANewRecord) {
    // The stored best equals the result, 1234, and the burst is still expected: a result that
    // matches the stored best is shown as the record.
    PrivateUserDefault::setNormalBestScore(1, 1234);
    auto scene = ClearLayer::sceneWithResult(GameMode::Normal, 1234);
    auto* burst =
        dynamic_cast<engine::ParticleSystem*>(scene->getChildByTag(1)->getChildByTag(ClearLayer::kTagParticle));
    EXPECT_EQ(burst, nullptr) << "the burst comes with entering";
    runScene(scene);
    burst = dynamic_cast<engine::ParticleSystem*>(scene->getChildByTag(1)->getChildByTag(ClearLayer::kTagParticle));
    ASSERT_NE(burst, nullptr);
    // Seeded before the 90 steps, so the sparks drawn in them follow the same sequence in each
    // run.
    burst->setRandomSeed(7);
    step(90);
    expectGolden("result_record", 40);
}

TEST_P(ScreensGolden, ResultWithoutARecord) {
    // 87 is below the stored 4321, so this is the plain result.
    PrivateUserDefault::setNormalBestScore(1, 4321);
    runScene(ClearLayer::sceneWithResult(GameMode::Normal, 87));
    step(2);
    expectGolden("result");
}

TEST_P(ScreensGolden, Pause) {
    auto scene = frozenRun();
    runScene(scene);
    auto pause = PauseLayer::create(nullptr, false);
    // Order 303 lies above all of frozenRun's parts, whose highest is 8.
    scene->addChild(pause, 303, 303);
    step(2);
    expectGolden("pause");
}

INSTANTIATE_TEST_SUITE_P(Frames, ScreensGolden, ::testing::Values(Frame{640, 960, "2x3"}, Frame{768, 1024, "3x4"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The result screen's long scores, on the tall phone shape too.
class ResultGolden : public ScreensGolden {};

// Tests written for ScreensGolden are not run again for a class derived from it, so the third
// shape needs pictures for these two cases only.
TEST_P(ResultGolden, LongScores) {
    // Five and six digits both: the widest the score and the best get side by side.
    const struct {
        long long best, score;
        const char* golden;
    } cases[] = {{99999, 98765, "result_five"}, {999999, 888888, "result_long"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        // Both scores stay below their best, 98765 under 99999 and 888888 under 999999, so the two
        // numbers differ.
        PrivateUserDefault::setNormalBestScore(1, c.best);
        runScene(ClearLayer::sceneWithResult(GameMode::Normal, c.score));
        step(2);
        expectGolden(c.golden);
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, ResultGolden,
                         ::testing::Values(Frame{640, 960, "2x3"}, Frame{768, 1024, "3x4"}, Frame{640, 1136, "9x16"}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
