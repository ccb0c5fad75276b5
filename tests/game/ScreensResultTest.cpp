/*
 * Tests the result screen from its opening to the scenes its buttons lead to. The fixture stores a
 * best score, builds the screen for a given score and runs it for one frame; tests then step time,
 * tap buttons and read the host, audio and node state. The parameterised suites cover which scores
 * count as a record, where things stand in different frames, and whether drawn digits stay clear
 * of each other. A frame size has to be set before the screen is opened, because opening lays it
 * out.
 */
#include "Platform/StoreLink.h"
#include "Screens/ClearLayer.h"
#include "Screens/MenuItemSpriteFrame.h"
#include "Screens/TitleLayer.h"
#include "ScreensTestSupport.h"
#include "Utils/PrivateUserDefault.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/scene/TransitionFade.h"

using engine::RefPtr;

namespace {
// The result screen as the game scene hands over to it: the best-score table already holds
// this run.
class ClearLayerTest : public ScreensFixture {
protected:
    // The best score is stored before the scene is built, so the screen finds it in place as it
    // would after a real run. The checks are EXPECT because the ASSERT macros work only in
    // functions returning void. The returned pointer is not owning and lasts as long as the scene
    // does.
    ClearLayer* open(long long score, long long storedBest, GameMode mode = GameMode::Normal) {
        if (mode == GameMode::Normal)
            PrivateUserDefault::setNormalBestScore(1, storedBest);
        else
            PrivateUserDefault::setPremiumBestScore(1, storedBest);
        scene = ClearLayer::sceneWithResult(mode, score);
        EXPECT_TRUE(scene);
        layer = dynamic_cast<ClearLayer*>(scene->getChildByTag(1));
        EXPECT_NE(layer, nullptr);
        runScene(scene);
        step();
        return layer;
    }
    // Buttons are found by their order in the menu, and the tests use 0 for title, 1 for retry and
    // 2 for share. An index past the end gives null.
    engine::Node* button(size_t index) const {
        engine::Node* menu = layer->getChildByTag(ClearLayer::kTagMenu);
        return menu && index < menu->getChildren().size() ? menu->getChildren()[index].get() : nullptr;
    }
    RefPtr<engine::Scene> scene;
    ClearLayer* layer = nullptr;
};

// Where a label's glyphs are drawn, in the world.
engine::Rect inkOf(engine::Label* l) { return l->getNodeToWorldTransform().apply(l->getInkRect()); }

struct RecordCase {
    // The stored table already includes the run, so a new record shows up as a score equal to
    // best, not above it: 123 against 123 earns the badge and 122 against 123 does not. 0 against
    // 0 is equal as well but is under one metre.
    long long score, best;
    bool badge;
};

class ClearLayerRecord : public ClearLayerTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ClearLayerRecord, BadgeBurstAndReviewOnlyForARecordOfAtLeastOneMetre) {
    const RecordCase c = GetParam();
    open(c.score, c.best);
    engine::Node* badge = layer->getChildByTag(ClearLayer::kTagNewRecord);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->isVisible(), c.badge);
    // The burst node exists only for a record, whereas the badge node is there in both cases and
    // is merely hidden.
    EXPECT_EQ(layer->getChildByTag(ClearLayer::kTagParticle) != nullptr, c.badge);
    step(52);  // 0.88 s after entering
    EXPECT_EQ(countHost("showReviewPopup"), 0);
    // With the frame run by open(), 53 frames have passed, or 0.88 s at sixty a second. Ten more
    // make about 1.05 s, so the popup has to come between those two moments.
    step(10);
    EXPECT_EQ(countHost("showReviewPopup"), c.badge ? 1 : 0);
    // Two more seconds show that the popup is asked for once and does not repeat.
    step(120);
    EXPECT_EQ(countHost("showReviewPopup"), c.badge ? 1 : 0);
    EXPECT_EQ(sceneCodes(), std::vector<int>{6});
}

// The last case goes past 32 bits: 5000000000 minus 4294967296 is 705032704, so the stored best is
// the low 32 bits of the score, and the run still has to count as a record.
INSTANTIATE_TEST_SUITE_P(Runs, ClearLayerRecord,
                         ::testing::Values(RecordCase{0, 0, false}, RecordCase{1, 1, true}, RecordCase{123, 123, true},
                                           RecordCase{122, 123, false}, RecordCase{5000000000LL, 705032704, true}));

TEST_F(ClearLayerTest, RecordBurstFallsFromAboveTheVisibleTop) {
    // Equal scores make this a record, without which there would be no burst to look at.
    open(50, 50);
    auto* burst = dynamic_cast<engine::ParticleSystem*>(layer->getChildByTag(ClearLayer::kTagParticle));
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->getLocalZOrder(), 30);
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    EXPECT_EQ(burst->getPosition(), engine::Vec2(win.width / 2, win.height + 150));
}

// The death counted the play (GameStore::commitDeath); the result screen reports the count.
TEST_F(ClearLayerTest, AfterTheTransitionItPlaysItsMusicAndReportsTheCount) {
    PrivateUserDefault::setPlayCount(42);
    auto next = ClearLayer::sceneWithResult(GameMode::Normal, 7);
    // An empty scene runs first so that the fade has something to leave.
    runScene(engine::Scene::create());
    step();
    engine::Director::getInstance()->replaceScene(engine::TransitionFade::create(0.3f, next));
    step();
    EXPECT_EQ(countAudio("playBackgroundMusic", "BGM_Result.mp3"), 0);
    EXPECT_EQ(countHost("showOptionalAd"), 0);
    EXPECT_EQ(sceneCodes(), std::vector<int>{6}) << "the scene is reported as it enters";
    // 25 frames last about 0.42 s, longer than the 0.3 s fade. The music, the count report and the
    // ad must therefore wait for the end of the transition, while the scene code is sent at its
    // start.
    step(25);
    EXPECT_EQ(countAudio("playBackgroundMusic", "BGM_Result.mp3"), 1);
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), 42);
    std::vector<std::string> tail;
    for (auto& c : hostCalls())
        if (c.method == "reportFlurryWithGameCount" || c.method == "showOptionalAd")
            tail.push_back(c.method + " " + c.args[0].dump());
    // dump() would put quotes round a string, so the bare 42 also shows that the argument is sent
    // as a number.
    EXPECT_EQ(tail, (std::vector<std::string>{"reportFlurryWithGameCount 42", "showOptionalAd 42"}));
    step(60);
    EXPECT_EQ(countHost("showOptionalAd"), 1) << "once per result screen";
    EXPECT_EQ(PrivateUserDefault::getPlayCount(), 42) << "the result screen counts nothing";
}

TEST_F(ClearLayerTest, TitleButtonPressedTwiceChangesSceneOnce) {
    open(10, 20);
    engine::Node* title = button(0);
    ASSERT_NE(title, nullptr);
    // Clearing here makes audio[0] the first sound call caused by the tap, not one left from
    // opening the screen.
    audio.clear();
    tapNode(title);
    // No frame runs between the two taps, so the button must already be disabled when the first
    // one returns.
    tapNode(title);
    EXPECT_FALSE(static_cast<engine::MenuItem*>(title)->isEnabled());
    EXPECT_EQ(analytics(), std::vector<std::string>{"E_TITLE_BUTTON"});
    EXPECT_EQ(countHost("showOptionalAdRank"), 1);
    ASSERT_GE(audio.size(), 2u);
    EXPECT_EQ(audio[0].first, "stopBackgroundMusic");
    EXPECT_EQ(audio[1], (std::pair<std::string, std::string>{"playEffect", "SE_Enter.mp3"}));
    EXPECT_EQ(countAudio("playEffect"), 1);
    // The scene change takes effect on the next frame, after which the running scene is the fade
    // and the title is still its incoming scene.
    step();
    auto* fade = dynamic_cast<engine::TransitionFade*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_NE(dynamic_cast<TitleLayer*>(fade->getIncomingScene()), nullptr);
    // The fixture's scene reference keeps the old button alive, so it can be tapped once more in
    // mid-fade; the analytics check at the end proves that nothing came of it.
    tapNode(title);
    step(60);
    EXPECT_NE(dynamic_cast<TitleLayer*>(engine::Director::getInstance()->getRunningScene()), nullptr);
    EXPECT_EQ(analytics(), std::vector<std::string>{"E_TITLE_BUTTON"});
}

TEST_F(ClearLayerTest, RetryStartsANormalRunWhateverTheMode) {
    // Opened in Premium so that a retry which merely carried the mode over would fail the last
    // check.
    open(10, 20, GameMode::Premium);
    audio.clear();
    tapNode(button(1));
    EXPECT_EQ(analytics(), std::vector<std::string>{"E_RETRY_BUTTON"});
    EXPECT_EQ(audio[0].first, "stopBackgroundMusic");
    EXPECT_EQ(countAudio("playEffect", "SE_Enter.mp3"), 1);
    step();
    auto* fade = dynamic_cast<engine::TransitionFade*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    auto* game = dynamic_cast<GameScene*>(fade->getIncomingScene());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getGameMode(), GameMode::Normal);
}

TEST_F(ClearLayerTest, ShareSendsTheDistanceMessageByteForByte) {
    // The link is stored before the screen opens, and the message must end with it on a line of
    // its own.
    engine::SettingsStore::getInstance()->setStringForKey(kStoreLinkKey, "https://example.com/s");
    open(123, 500);
    audio.clear();
    tapNode(button(2));
    EXPECT_EQ(analytics(), std::vector<std::string>{"E_TWITTER"});
    EXPECT_EQ(countAudio("playEffect", "SE_Enter.mp3"), 1);
    auto calls = hostCalls();
    ASSERT_EQ(calls.back().method, "launchTwitterWithMessage");
    // で as て and U+3099 (E3 82 99).
    const std::string expected =
        "\xE3\x83\x8C\xE3\x83\x97\xE3\x82\xAB\xE9\x80\x9A\xE3\x81\x97"  // ヌプカ通し
        "123"
        "m\xE3\x81\xBE\xE3\x81\xA6\xE3\x82\x99\xE6\x88\x90\xE5\x8A\x9Fwww"  // mまて゛成功www
        "\n#\xE3\x83\x9F\xE3\x83\xAC\xE3\x83\xAD #Mirelo #\xE3\x83\x8C\xE3\x83\x97\xE3\x82\xAB"
        "\nhttps://example.com/s";
    // The expected text is split after the opening characters because a hex escape takes in every
    // hex digit that follows; joined to 123, the last escape would swallow the digits.
    EXPECT_EQ(calls.back().args[0].get<std::string>(), expected);
    EXPECT_EQ(calls.back().args.size(), 1u) << "no picture on this screen";
    // The five opening characters take three bytes each in UTF-8, so the number starts at byte 15.
    // A negative score is written with its sign.
    EXPECT_EQ(ClearLayer::shareMessage(-5).substr(15, 2), "-5");
}

struct ResultFrame {
    float w, h;
    // Expected values for the frame: the scale of the buttons and the height of the row's lower
    // edge.
    float buttonScale, rowBottom;
};

class ClearLayerLayout : public ClearLayerTest, public ::testing::WithParamInterface<ResultFrame> {};

TEST_P(ClearLayerLayout, ButtonsStandOnTheirRowAndThePanelClearsIt) {
    const ResultFrame f = GetParam();
    // Both calls must come before open(), which lays the screen out for the frame in force.
    setFrame(f.w, f.h);
    GameViewHelper::resetForTests();
    open(4321, 4321);
    const engine::Size win = engine::Director::getInstance()->getWinSize();

    for (int tag : {1, 4, 9, 12, 21, 24}) {
        engine::Node* child = layer->getChildByTag(tag);
        ASSERT_NE(child, nullptr) << tag;
        // These children use one number as tag and z-order, so renumbering a tag without its
        // z-order fails here.
        EXPECT_EQ(child->getLocalZOrder(), tag);
    }
    engine::Node* menu = layer->getChildByTag(ClearLayer::kTagMenu);
    EXPECT_EQ(menu->getPosition(), engine::Vec2(win.width / 2, f.rowBottom));
    ASSERT_EQ(menu->getChildren().size(), 3u);
    float rowTop = 0;
    for (size_t i = 0; i < 3; ++i) {
        auto* b = static_cast<MenuItemSpriteFrame*>(button(i));
        EXPECT_FLOAT_EQ(b->getScaleX(), f.buttonScale);
        EXPECT_EQ(b->getAnchorPoint(), engine::Vec2(0.5f, 0));
        EXPECT_EQ(b->getSelectedColor(), engine::Color3B::gray());
        EXPECT_NEAR(b->getBoundingBox().getMinY(), 0, 1e-3);
        // Overwritten on each pass, so the panel checks below use the top of the last button.
        rowTop = f.rowBottom + b->getBoundingBox().size.height;
        if (i > 0) {
            EXPECT_NEAR(b->getBoundingBox().getMinX() - button(i - 1)->getBoundingBox().getMaxX(), 20, 1e-3);
        }
    }

    engine::Rect panel = layer->getChildByTag(ClearLayer::kTagPanel)->getBoundingBox();
    EXPECT_NEAR(panel.getMidX(), win.width / 2, 1e-3);
    // 110 below the top unless that reaches into the row; then 10 above the row.
    const float top110 = win.height - 110;
    // In a window 960 high with the row's top at 370, a panel 400 high hangs from 850 down to 450
    // and stays. One 500 high would reach 350, so its lower edge goes to 380 instead.
    if (top110 - panel.size.height >= rowTop) {
        EXPECT_NEAR(panel.getMaxY(), top110, 1e-3);
    } else {
        EXPECT_NEAR(panel.getMinY(), rowTop + 10, 1e-3);
    }
    EXPECT_GE(panel.getMinY(), rowTop);

    // A score that leaves room is centred.
    engine::Node* score = layer->getChildByTag(ClearLayer::kTagScoreGroup);
    EXPECT_NEAR(score->getPositionX() + score->getContentSize().width / 2, win.width / 2, 1e-3);

    engine::Node* badge = layer->getChildByTag(ClearLayer::kTagNewRecord);
    EXPECT_FLOAT_EQ(badge->getScaleX(), 0.9f);
    // The offset is measured from the layer's left edge, not the panel's: a panel 600 wide puts
    // the badge at x = 420.
    EXPECT_NEAR(badge->getPositionX(), panel.size.width * 0.7f, 1e-3);
    EXPECT_NEAR(badge->getPositionY(), panel.getMaxY() - badge->getContentSize().height * 0.3f, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Frames, ClearLayerLayout,
                         ::testing::Values(ResultFrame{640, 960, 1.0f, 270}, ResultFrame{768, 1024, 0.9f, 135}));

class ClearLayerDigits : public ClearLayerTest, public ::testing::WithParamInterface<engine::Size> {};

// One free direction is enough. With a gap of 1, boxes spanning 0 to 10 and 11 to 20 across are
// apart however they overlap vertically; if the second began at 10.5, they would need a vertical
// gap.
bool apart(const engine::Rect& a, const engine::Rect& b, float gap) {
    return a.getMaxX() + gap <= b.getMinX() || b.getMaxX() + gap <= a.getMinX() || a.getMaxY() + gap <= b.getMinY() ||
           b.getMaxY() + gap <= a.getMinY();
}

TEST_P(ClearLayerDigits, NoGlyphsTouchEachOtherOrThePanelsRimOrWire) {
    setFrame(GetParam().width, GetParam().height);
    GameViewHelper::resetForTests();
    // One value for each length from one to six digits.
    const long long values[] = {7, 48, 999, 4444, 98765, 888888};
    for (long long score : values)
        for (long long best : values) {
            SCOPED_TRACE(testing::Message() << "score " << score << ", best " << best);
            // The best score is raised to at least the score, since the table already holds the
            // run and can never be lower.
            open(score, std::max(score, best));
            const engine::Rect panel = layer->getChildByTag(ClearLayer::kTagPanel)->getBoundingBox();
            // Inside the rim (a line 6 points in) and below the wire drawn 57 points above the bottom.
            const engine::Rect inner(panel.getMinX() + 7, panel.getMinY() + 7, panel.size.width - 14, 57 - 7 - 1);
            const engine::Rect inks[] = {inkOf(layer->getScoreLabel()), inkOf(layer->getScorePtLabel()),
                                         inkOf(layer->getBestTitleLabel()), inkOf(layer->getBestLabel()),
                                         inkOf(layer->getBestPtLabel())};
            for (size_t i = 0; i < std::size(inks); ++i) {
                // An empty box could pass the checks below without anything being drawn, so each
                // label must have ink first.
                ASSERT_GT(inks[i].size.width, 0) << "label " << i;
                EXPECT_GE(inks[i].getMinX(), inner.getMinX()) << "label " << i;
                EXPECT_LE(inks[i].getMaxX(), inner.getMaxX()) << "label " << i;
                EXPECT_GE(inks[i].getMinY(), inner.getMinY()) << "label " << i;
                EXPECT_LE(inks[i].getMaxY(), inner.getMaxY()) << "label " << i;
                // Starting at i + 1 compares each pair once, ten pairs for five labels.
                for (size_t j = i + 1; j < std::size(inks); ++j)
                    EXPECT_TRUE(apart(inks[i], inks[j], 1)) << "labels " << i << " and " << j;
            }
            // The digits and their units stand on one line.
            EXPECT_NEAR(inks[0].getMinY(), inks[1].getMinY(), 0.5f);
            EXPECT_NEAR(inks[3].getMinY(), inks[4].getMinY(), 0.5f);
            // Drops this pass's scene before the next one is built; open() then sets both scene
            // and layer anew.
            scene.reset();
        }
}

INSTANTIATE_TEST_SUITE_P(Frames, ClearLayerDigits,
                         ::testing::Values(engine::Size(640, 960), engine::Size(768, 1024), engine::Size(640, 1136)),
                         [](const auto& info) {
                             // Test names may not contain a dot, which to_string would add for a
                             // float, so the sizes are cast to whole numbers and read like
                             // 640x960.
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

TEST_F(ClearLayerTest, GroupsHoldTheirLabelsAndTheBestGroupIsAtLeastAsWideAsItsCaption) {
    // A one-digit best score makes the caption wider than the digits and unit below it. The screen
    // has to show the stored 1 even though the score is larger.
    open(98765, 1);
    EXPECT_EQ(layer->getScoreLabel()->getString(), "98765");
    EXPECT_EQ(layer->getScorePtLabel()->getString(), "m");
    EXPECT_EQ(layer->getScoreTitleLabel()->getString(), "");
    EXPECT_EQ(layer->getBestLabel()->getString(), "1");
    EXPECT_EQ(layer->getBestPtLabel()->getString(), "m");
    EXPECT_EQ(layer->getBestTitleLabel()->getString(), "BEST");
    EXPECT_EQ(layer->getBestLabel()->getTTFConfig().fontSize, 22);
    EXPECT_EQ(layer->getScoreLabel()->getTTFConfig().fontSize, 35);
    EXPECT_EQ(layer->getNewRecord(), nullptr);
    EXPECT_EQ(layer->getScorePoint(), 98765);

    engine::Node* group = layer->getChildByTag(ClearLayer::kTagBestGroup);
    EXPECT_EQ(group->getChildByTag(ClearLayer::kTagBest), layer->getBestLabel());
    EXPECT_EQ(group->getChildByTag(ClearLayer::kTagBestTitle), layer->getBestTitleLabel());
    // Widths of the glyphs as drawn.
    const float captionWidth = layer->getBestTitleLabel()->getInkRect().size.width;
    const float digitsWidth =
        layer->getBestLabel()->getInkRect().size.width + layer->getBestPtLabel()->getInkRect().size.width;
    ASSERT_GT(captionWidth, digitsWidth) << "the case this test is about";
    // The wider line sets the group's width: with a caption of 60 over digits and unit of 25
    // together, the group is 60 wide.
    EXPECT_FLOAT_EQ(group->getContentSize().width, captionWidth);
    // The digits sit in the middle under it.
    const engine::Rect caption = inkOf(layer->getBestTitleLabel());
    const engine::Rect digits = inkOf(layer->getBestLabel());
    const engine::Rect unit = inkOf(layer->getBestPtLabel());
    EXPECT_NEAR((digits.getMinX() + unit.getMaxX()) / 2, caption.getMidX(), 0.5f);
}

TEST_F(ScreensFixture, ResultSheetLivesAsLongAsTheResultScreen) {
    auto* frames = engine::SpriteFrameCache::getInstance();
    {
        auto layer = ClearLayer::createWithResult(GameMode::Normal, 3);
        ASSERT_TRUE(layer);
        EXPECT_NE(frames->getSpriteFrameByName("new/ending_btn_retry.png"), nullptr);
    }
    EXPECT_EQ(frames->getSpriteFrameByName("new/ending_btn_retry.png"), nullptr);
    // The texture must go along with the frames, or the sheet's image would stay in memory after
    // the screen.
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey(ClearLayer::kSheetTexture), nullptr);
}
}  // namespace
