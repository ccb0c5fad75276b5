/*
 * Drives the title screen with taps, steps and a clock it can set, and checks what comes out: the
 * layout, host calls, audio calls, analytics keys and stored settings. Most cases begin with
 * open(), which builds a title, runs its scene and steps once; item() and tapItem() then reach a
 * button by its menu's tag and its own. The recorded calls pile up over a whole test, so a case
 * notes the count or clears the audio log before it taps. The clock and the render target are set
 * globally, which is why the fixture takes both back after each test.
 */
#include <memory>

#include "Platform/HostServices.h"
#include "Platform/StoreLink.h"
#include "Screens/HelpLayer.h"
#include "Screens/MenuItemSpriteFrame.h"
#include "Screens/TitleLayer.h"
#include "ScreensTestSupport.h"
#include "Utils/CommonFunction.h"
#include "Utils/PrivateUserDefault.h"
#include "engine/render/NullTarget.h"
#include "engine/render/SdlTarget.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/TransitionFade.h"

using engine::RefPtr;

namespace {
constexpr time_t kNow = 1800000000;  // the test's calendar clock
constexpr const char* kStoreLink = "https://example.com/store/ringwire";

// The title as start-up runs it, on a clock of the test's choosing, with a target that draws
// pixels so that the share flow's capture completes.
class TitleLayerTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // The lambda reads the `clock` member whenever the title asks for the time, so a test can
        // assign `clock` between openings and need not install it again. It holds `this`, so it
        // must be removed before the fixture goes.
        TitleLayer::setClockForTesting([this] { return clock; });
    }
    void TearDown() override {
        TitleLayer::setClockForTesting(nullptr);
        engine::Director::getInstance()->setRenderTarget(nullptr);
        ScreensFixture::TearDown();
    }
    // Replaces the title held in `title` with a new one and steps once, so that the work done on
    // entering is over when a test looks. A second call in the same test gives a fresh title over
    // the same stored settings. The returned pointer is good only while `title` holds that object.
    TitleLayer* open() {
        title = TitleLayer::scene();
        EXPECT_TRUE(title);
        runScene(title);
        step();
        return title.get();
    }
    // Finds the menu among the title's children, then the item among the menu's. Gives null if
    // either is absent. It goes through `title`, so open() must have run.
    engine::Node* item(int menuTag, int itemTag) const {
        engine::Node* menu = title->getChildByTag(menuTag);
        return menu ? menu->getChildByTag(itemTag) : nullptr;
    }
    void tapItem(int menuTag, int itemTag) {
        engine::Node* n = item(menuTag, itemTag);
        // A failed ASSERT leaves only this helper: the missing button is reported with its two
        // tags, nothing is tapped, and the calling test goes on.
        ASSERT_NE(n, nullptr) << menuTag << "/" << itemTag;
        tapNode(n);
    }
    // Host calls since the given count.
    std::vector<std::string> methodsSince(size_t from) const {
        // Kept in a local so that both iterators below come from the same list.
        auto all = hostMethods();
        // The start is capped at the list's size, so a count past the end gives an empty list.
        // With 7 calls recorded and `from` at 5, the last two names come back.
        return {all.begin() + std::min(from, all.size()), all.end()};
    }
    // World rectangle of a node's content.
    static engine::Rect worldBox(const engine::Node* n) {
        const engine::Size& s = n->getContentSize();
        // The rectangle starts at the node's own origin, and the transform takes it through the
        // node's parents as well, so boxes of nodes under different menus can be compared with
        // each other and with the window.
        return n->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
    }

    time_t clock = kNow;
    // A reference of the test's own, so the title can still be examined when its scene is no
    // longer the running one.
    RefPtr<TitleLayer> title;
};

// One screen with the values expected on it. iconTopGap is the space between the top of the window
// and the top of the icons. The checks measure against the director's window size, not against w
// and h.
struct TitleFrame {
    float w, h;
    float buttonScale, iconTopGap;
};

class TitleLayerLayout : public TitleLayerTest, public ::testing::WithParamInterface<TitleFrame> {};

TEST_P(TitleLayerLayout, ChildrenSitWhereTheLayoutPutsThem) {
    const TitleFrame f = GetParam();
    setFrame(f.w, f.h);
    // The frame size is changed before this reset and before open(), because the layout is worked
    // out as the title is built.
    GameViewHelper::resetForTests();
    open();
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    const float W = win.width, H = win.height;

    // These eight children have a z order equal to their tag, so a higher tag is drawn over a
    // lower one.
    for (int tag : {1, 6, 7, 8, 11, 23, 24, 26}) {
        engine::Node* child = title->getChildByTag(tag);
        ASSERT_NE(child, nullptr) << tag;
        EXPECT_EQ(child->getLocalZOrder(), tag);
    }
    engine::Node* back = title->getChildByTag(1);
    EXPECT_NEAR(worldBox(back).size.width, W, 0.01);
    EXPECT_NEAR(worldBox(back).size.height, H, 0.01);
    EXPECT_EQ(title->getChildByTag(6)->getPosition(), engine::Vec2(W * 0.5f, H * 0.58f));

    EXPECT_EQ(title->getChildByTag(7)->getPosition(), engine::Vec2(W * 0.5f, H * 0.3f));
    EXPECT_EQ(title->getChildByTag(8)->getPosition(), engine::Vec2(W * 0.5f, H * 0.17f));
    // The boxes are in the menu's coordinates, with x = 0 at the middle of the row, and they
    // include the button scale. With buttons 200 wide, the left one runs from -210 to -10 and the
    // right one from 10 to 210: the gap is 20 and the outer edges add up to 0.
    for (auto [menu, left, right] : {std::tuple{7, 14, 15}, std::tuple{8, 17, 18}}) {
        engine::Rect a = item(menu, left)->getBoundingBox(), b = item(menu, right)->getBoundingBox();
        EXPECT_NEAR(b.getMinX() - a.getMaxX(), 20, 1e-3);
        EXPECT_NEAR(a.getMinX() + b.getMaxX(), 0, 1e-3) << "the row is centred";
        EXPECT_FLOAT_EQ(item(menu, left)->getScaleX(), f.buttonScale);
        EXPECT_FLOAT_EQ(item(menu, right)->getScaleX(), f.buttonScale);
    }

    // The icon row starts 10 from the left edge, its own size whatever the screen.
    engine::Node* sound = item(11, 19);
    engine::Node* twitter = item(11, 20);
    engine::Node* help = item(11, 22);
    ASSERT_TRUE(sound && twitter && help);
    EXPECT_NEAR(worldBox(sound).getMinX(), 10, 1e-3);
    // From left to right: sound, twitter, help. The gap of 10 is checked between the first two
    // only.
    EXPECT_LT(worldBox(sound).getMaxX(), worldBox(twitter).getMinX());
    EXPECT_LT(worldBox(twitter).getMaxX(), worldBox(help).getMinX());
    EXPECT_NEAR(worldBox(twitter).getMinX() - worldBox(sound).getMaxX(), 10, 1e-3);
    EXPECT_FLOAT_EQ(help->getScaleX(), 1.0f);
    // The row's y is the middle of the icons, so half an icon's height comes off along with the
    // gap. With H = 960, an icon 80 high and a gap of 60, iconY is 960 - 40 - 60 = 860.
    const float iconY = H - sound->getBoundingBox().size.height / 2 - f.iconTopGap;
    EXPECT_FLOAT_EQ(title->getChildByTag(11)->getPositionY(), iconY);

    auto* best = title->getBestLabel();
    ASSERT_NE(best, nullptr);
    // Anchored at the middle of its right edge, 10 short of the window's edge, so a longer
    // distance extends to the left.
    EXPECT_EQ(best->getPosition(), engine::Vec2(W - 10, iconY + 10));
    EXPECT_EQ(best->getAnchorPoint(), engine::Vec2(1, 0.5f));
    EXPECT_EQ(best->getTextColor(), (engine::Color4B{0, 0, 0, 255}));
    EXPECT_EQ(best->getTTFConfig().fontSize, 17);

    // The large buttons are grey while pressed; the icons' switch is not tinted.
    for (auto [menu, tag] :
         {std::pair{7, 14}, std::pair{7, 15}, std::pair{8, 18}, std::pair{11, 20}, std::pair{11, 22}})
        EXPECT_EQ(static_cast<MenuItemSpriteFrame*>(item(menu, tag))->getSelectedColor(), engine::Color3B::gray());
}

// The frames differ in shape, 2:3 against 3:4. The second expects smaller buttons and an icon row
// nearer the top.
INSTANTIATE_TEST_SUITE_P(Frames, TitleLayerLayout,
                         ::testing::Values(TitleFrame{640, 960, 1.0f, 60}, TitleFrame{768, 1024, 0.9f, 30}));

TEST_F(TitleLayerTest, EnteringReportsTheTitleStartsItsMusicAndShowsTheBestDistance) {
    struct Case {
        bool stored;
        long long best;
        const char* text;
    };
    // The order counts, because a stored score stays for the later cases: the one with nothing
    // stored has to come first. A missing score and a score of 0 both show an empty label.
    for (const Case& c : {Case{false, 0, ""}, Case{true, 0, ""}, Case{true, 123, "123m"}, Case{true, 1, "1m"}}) {
        SCOPED_TRACE(c.best);
        if (c.stored) PrivateUserDefault::setNormalBestScore(1, c.best);
        PrivateUserDefault::setNormalBestScore(2, 999);  // only rank 1 counts
        open();
        EXPECT_EQ(title->getBestLabel()->getString(), c.text);
    }
    // Each of the four openings reports code 1 once and starts the title music once.
    EXPECT_EQ(sceneCodes(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(countAudio("playBackgroundMusic", "BGM_Title.mp3"), 4);
}

TEST_F(TitleLayerTest, StartStopsTheMusicPlaysTheButtonSoundReportsAndFadesToANormalRun) {
    open();
    audio.clear();
    tapItem(7, 14);
    EXPECT_EQ(analytics(), std::vector<std::string>{"T_GAME_START"});
    // Guards the indexing below. Only the first two entries are fixed, the music stopping before
    // the button sounds; what follows them is left open.
    ASSERT_GE(audio.size(), 2u);
    EXPECT_EQ(audio[0].first, "stopBackgroundMusic");
    EXPECT_EQ(audio[1], (std::pair<std::string, std::string>{"playEffect", "SE_Enter.mp3"}));
    step();
    // After the step the running scene is the fade, not the game, so the game has to be fetched
    // from it as the incoming scene.
    auto* fade = dynamic_cast<engine::TransitionFade*>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(fade, nullptr);
    auto* game = dynamic_cast<GameScene*>(fade->getIncomingScene());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->getGameMode(), GameMode::Normal);
}

TEST_F(TitleLayerTest, EachButtonPlaysItsSoundAndTellsTheHostInOrder) {
    struct Case {
        int menu, item;
        // Compared whole and in order, so an extra call, or an event reported before the ranking
        // opens instead of after, fails the case.
        std::vector<std::string> host;
        const char* key;
    };
    const Case cases[] = {
        {7, 15, {"rankingShowLeaderBoard", "reportFlurryWithEvent", "showOptionalAdRank"}, "T_WORLD_RANKING"},
        {8, 18, {"launchWebView", "reportFlurryWithEvent"}, "T_MIRELO_APPS"},
        {8, 17, {"showWallAd", "reportFlurryWithEvent"}, "T_RECOMMEND_BUTTON"},
        {11, 22, {"reportFlurryWithEvent", "onSceneEnter"}, "T_HELP"},
        {11, 20, {"reportFlurryWithEvent", "showIndicator"}, "T_TWITTER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new title for each case, so that the help screen opened by one tap does not take the
        // next.
        open();
        // Counted after open(), so that calls made on entering the title are not taken for the
        // button's.
        size_t before = hostCalls().size();
        audio.clear();
        tapItem(c.menu, c.item);
        EXPECT_EQ(methodsSince(before), c.host);
        // The log still holds the keys of the earlier cases; only the last one belongs to this
        // tap.
        EXPECT_EQ(analytics().back(), c.key);
        EXPECT_EQ(countAudio("playEffect", "SE_Enter.mp3"), 1);
    }
    auto calls = hostCalls();
    // Gives the arguments of the first call of that name, or a null JSON value if there was none,
    // which then fails the comparison with an array.
    auto find = [&](const std::string& m) {
        for (auto& c : calls)
            if (c.method == m) return c.args;
        return nlohmann::json();
    };
    EXPECT_EQ(find("rankingShowLeaderBoard"), nlohmann::json::array({1}));
    EXPECT_EQ(find("launchWebView"), nlohmann::json::array({"mirelo_appinfo"}));
}

TEST_F(TitleLayerTest, ShareCapturesTheScreenThenOpensTheComposerWithTheMessageAndThePicture) {
    engine::SettingsStore::getInstance()->setStringForKey(kStoreLinkKey, kStoreLink);
    auto target = engine::SdlTarget::createOffscreen(640, 960);
    engine::Director::getInstance()->setRenderTarget(target.get());
    open();
    tapItem(11, 20);
    // The tap itself only shows the indicator. The capture completes in the step that follows, so
    // the composer call is looked for after it.
    EXPECT_EQ(countHost("hideIndicator"), 0);
    step();
    EXPECT_EQ(countHost("hideIndicator"), 1);
    auto calls = hostCalls();
    // An ASSERT, because the call made when the capture fails has one argument only, and args[1]
    // is read below.
    ASSERT_EQ(calls.back().method, "launchTwitterWithImage");
    EXPECT_EQ(calls.back().args[0], TitleLayer::shareMessage());
    const std::string path = calls.back().args[1];
    EXPECT_EQ(path, (dir / "result.png").string());
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(TitleLayerTest, AFailedCaptureSharesTheTextAlone) {
    engine::NullTarget target({640, 960});  // draws no pixels: nothing can be saved
    engine::Director::getInstance()->setRenderTarget(&target);
    open();
    tapItem(11, 20);
    step();
    // The target is a local of this test, so the director lets go of it before it is destroyed.
    engine::Director::getInstance()->setRenderTarget(nullptr);
    auto calls = hostCalls();
    ASSERT_EQ(calls.back().method, "launchTwitterWithMessage");
    EXPECT_EQ(calls.back().args.size(), 1u);
    // The indicator has to go on the failure path too, or it would stay over the title.
    EXPECT_EQ(countHost("hideIndicator"), 1);
}

TEST_F(ScreensFixture, TitleShareMessageIsTheTitlesOwnTextByteForByte) {
    // ゲ, で and ず as the unvoiced kana and U+3099 (E3 82 99).
    const std::string expected =
        "\xE8\xB6\x85\xE3\x82\xB7\xE3\x83\xA5\xE3\x83\xBC\xE3\x83\xAB"                          // 超シュール
        "\xE3\x82\xB1\xE3\x82\x99\xE3\x83\xBC\xE3\x83\xA0w"                                     // ケ゛ーム w
        "\xE3\x80\x8C\xE3\x83\x8C\xE3\x83\x97\xE3\x82\xAB\xE3\x80\x8D"                          // 「ヌプカ」
        "\xE4\xBD\x95m\xE3\x81\xBE\xE3\x81\xA6\xE3\x82\x99"                                     // 何mまて゛
        "\xE6\xA3\x92\xE3\x81\xAB\xE5\xBD\x93\xE3\x81\x9F\xE3\x82\x89"                          // 棒に当たら
        "\xE3\x81\x99\xE3\x82\x99\xE3\x81\xAB\xE9\x80\xB2\xE3\x82\x81\xE3\x82\x8B\xEF\xBC\x9F"  // す゛に進める？
        "\n#\xE3\x83\x9F\xE3\x83\xAC\xE3\x83\xAD #Mirelo #\xE3\x83\x8C\xE3\x83\x97\xE3\x82\xAB\n";
    // The link comes last and is looked up at each call: the default while none is stored, then
    // the stored one.
    EXPECT_EQ(TitleLayer::shareMessage(), expected + kDefaultStoreLink);
    engine::SettingsStore::getInstance()->setStringForKey(kStoreLinkKey, kStoreLink);
    EXPECT_EQ(TitleLayer::shareMessage(), expected + kStoreLink);
}

TEST_F(TitleLayerTest, SoundSwitchTurnsBothChannelsOffAndOnWithoutAButtonSound) {
    open();
    auto* toggle = dynamic_cast<engine::MenuItemToggle*>(item(11, 19));
    ASSERT_NE(toggle, nullptr);
    // Index 0 is the switch showing on, 1 showing off.
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    audio.clear();

    tapNode(toggle);
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    EXPECT_FALSE(SoundManager::getInstance()->isSoundEnable());
    EXPECT_FALSE(SoundManager::getInstance()->isBackgroundMusicEnable());
    EXPECT_GE(countAudio("stopBackgroundMusic"), 1);
    EXPECT_EQ(analytics(), std::vector<std::string>{"T_SOUND_OFF"});

    tapNode(toggle);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_TRUE(SoundManager::getInstance()->isSoundEnable());
    EXPECT_TRUE(SoundManager::getInstance()->isBackgroundMusicEnable());
    // The log was cleared after open(), so this one start comes from switching the sound back on.
    EXPECT_EQ(countAudio("playBackgroundMusic", "BGM_Title.mp3"), 1);
    EXPECT_EQ(analytics(), (std::vector<std::string>{"T_SOUND_OFF", "T_SOUND_ON"}));
    EXPECT_EQ(countAudio("playEffect"), 0);

    // Stored at once: a restart finds the switch as it was left.
    tapNode(toggle);
    // Both instances are dropped, so the values read below have to come from what was written to
    // storage and not from memory.
    SoundManager::destroyInstance();
    engine::SettingsStore::resetInstance();
    EXPECT_FALSE(SoundManager::getInstance()->isSoundEnable());
    EXPECT_FALSE(SoundManager::getInstance()->isBackgroundMusicEnable());
}

TEST_F(TitleLayerTest, SoundSwitchStartsOffWhenEitherChannelIsOff) {
    struct Case {
        bool sound, music;
        unsigned index;
    };
    // One switch stands for two settings and shows on only when both are. Sound on with music off
    // gives index 1. The settings are made before open(), because the switch takes its index from
    // them as the title opens.
    for (const Case& c : {Case{true, true, 0}, Case{false, true, 1}, Case{true, false, 1}, Case{false, false, 1}}) {
        SCOPED_TRACE(std::to_string(c.sound) + std::to_string(c.music));
        SoundManager::getInstance()->setSoundEnable(c.sound);
        SoundManager::getInstance()->setBackgroundMusicEnable(c.music);
        open();
        EXPECT_EQ(static_cast<engine::MenuItemToggle*>(item(11, 19))->getSelectedIndex(), c.index);
    }
}

TEST_F(TitleLayerTest, NewBadgeOnAFreshInstallUntilTheMakersAppsAreOpenedThenAfterTenDays) {
    open();
    engine::Node* badge = title->getChildByTag(TitleLayer::kTagNewBadge);
    ASSERT_NE(badge, nullptr);
    // At the top right corner of the maker's-apps button, a quarter of its width in.
    engine::Node* maker = item(8, 18);
    engine::Rect r = worldBox(maker);
    // The badge is a child of the title, not of the button, so its position is compared with the
    // button's world box. With the button's right edge at 500 and a badge 60 wide, x is 485.
    EXPECT_NEAR(badge->getPositionX(), r.getMaxX() - badge->getContentSize().width * 0.25f, 1e-3);
    EXPECT_NEAR(badge->getPositionY(), r.getMaxY(), 1e-3);

    // The tap removes the badge at once and stores the clock's time, from which the visits below
    // are measured.
    tapNode(maker);
    EXPECT_EQ(title->getChildByTag(TitleLayer::kTagNewBadge), nullptr);
    EXPECT_EQ(PrivateUserDefault::getLastViewDateMoreApps(), kNow);

    // No visit taps the button, so the last look stays at kNow throughout. One second short of ten
    // days shows no badge and exactly ten days does, so the limit itself counts.
    struct Visit {
        time_t at;
        bool badge;
    };
    // 10 days are 864000 s; a clock set back before the last look never shows it.
    for (const Visit& v :
         {Visit{kNow + 1, false}, Visit{kNow + 863999, false}, Visit{kNow + 864000, true}, Visit{kNow - 100, false}}) {
        SCOPED_TRACE(v.at - kNow);
        clock = v.at;
        open();
        EXPECT_EQ(title->getChildByTag(TitleLayer::kTagNewBadge) != nullptr, v.badge);
    }
}

TEST_F(TitleLayerTest, NewBadgeShowsWhenTheLastLookWasBeforeTheRelease) {
    PrivateUserDefault::setLastViewDateMoreApps(static_cast<int>(CommonFunction::getEntryReleaseDate() - 1));
    clock = CommonFunction::getEntryReleaseDate() + 5;  // not ten days later: the release date decides
    open();
    EXPECT_NE(title->getChildByTag(TitleLayer::kTagNewBadge), nullptr);
    // A look in the very second of the release is not before it, so the badge stays away. Only 5
    // seconds have passed, so the ten days do not bring it either.
    PrivateUserDefault::setLastViewDateMoreApps(static_cast<int>(CommonFunction::getEntryReleaseDate()));
    open();
    EXPECT_EQ(title->getChildByTag(TitleLayer::kTagNewBadge), nullptr);
}

// A host that tells the version of the maker's page, passing every call on to the one installed.
class PageVersionHost : public HostServices {
public:
    // Keeps a reference only, so the inner host must live at least as long as this one.
    explicit PageVersionHost(HostServices& inner) : inner_(inner) {}
    // Read at each call, so a test can change `version` while the host is installed.
    std::string getMakerPageVersion() override { return version; }
// The list expands this once for each host call, giving an override that hands its arguments to
// the inner host. A call added to the list is therefore forwarded without an edit here.
// getMakerPageVersion is written by hand above, so it must stay out of the list or it would be
// defined twice.
#define HOST_CALL_FORWARD(result, name, params, args) \
    result name params override { return inner_.name args; }
    RINGWIRE_HOST_CALLS(HOST_CALL_FORWARD)
#undef HOST_CALL_FORWARD
    std::string version;

private:
    HostServices& inner_;
};

// Where the host tells what the maker's page is, "new" is that page changed since it was last
// opened, however long ago: the dates no longer decide.
TEST_F(TitleLayerTest, NewBadgeFollowsTheMakersPageVersionWhereTheHostTellsIt) {
    // Serves both as the host to forward to and as the one to put back. The unique_ptr below does
    // not own it: its deleter installs the pointer again and deletes nothing.
    HostServices* desktop = HostServices::installed();
    PageVersionHost host(*desktop);
    HostServices::install(&host);
    // Put back however the test ends, before `host` goes.
    std::unique_ptr<HostServices, void (*)(HostServices*)> restore(desktop,
                                                                   [](HostServices* h) { HostServices::install(h); });
    struct Visit {
        const char* what;
        const char* version;
        time_t at;
        bool badge, open;
    };
    constexpr time_t kYear = 365 * 86400;
    // The order counts: only the first visit taps the button, which stores version 1.4.0 and the
    // date kNow for the rest. A year later the same version shows no badge, though the ten days
    // are long over.
    for (const Visit& v : {Visit{"never opened", "1.4.0", kNow, true, true},
                           Visit{"opened, a year later", "1.4.0", kNow + kYear, false, false},
                           Visit{"a new version of the page", "1.5.0", kNow + kYear, true, false},
                           Visit{"no version told, ten days on: the dates", "", kNow + 864000, true, false},
                           Visit{"no version told, a day on: the dates", "", kNow + 86400, false, false}}) {
        SCOPED_TRACE(v.what);
        clock = v.at;
        // Set before open(), since the title decides about the badge as it opens.
        host.version = v.version;
        open();
        EXPECT_EQ(title->getChildByTag(TitleLayer::kTagNewBadge) != nullptr, v.badge);
        if (v.open) {
            tapItem(8, 18);
            EXPECT_EQ(title->getChildByTag(TitleLayer::kTagNewBadge), nullptr);
            EXPECT_EQ(PrivateUserDefault::getLastViewVersionMoreApps(), v.version);
        }
    }
}

TEST_F(TitleLayerTest, MoreAppsBadgeIsAddedTransparentAndPulsing) {
    // A look at this very moment, so the ten-day rule does not add the other badge here.
    PrivateUserDefault::setLastViewDateMoreApps(static_cast<int>(kNow));
    open();
    engine::Node* badge = title->getChildByTag(TitleLayer::kTagMoreAppsBadge);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getOpacity(), 0);
    engine::Rect r = worldBox(item(8, 17));
    EXPECT_NEAR(badge->getPositionX(), r.getMaxX() - badge->getContentSize().width * 0.1f, 1e-3);
    EXPECT_NEAR(badge->getPositionY(), r.getMaxY(), 1e-3);
    step(48);  // 0.8 s
    EXPECT_NEAR(badge->getScaleX(), 0.8f, 0.01);
    // Going in again does not add a second one.
    title->onEnterTransitionDidFinish();
    // Counted by hand, because getChildByTag gives a single node and would not reveal a second
    // one.
    int badges = 0;
    for (auto& c : title->getChildren()) badges += c->getTag() == TitleLayer::kTagMoreAppsBadge;
    EXPECT_EQ(badges, 1);
}

TEST_F(TitleLayerTest, HelpOpensOnceAndClosesOnceHoweverFastTheTaps) {
    open();
    // The points are taken before help covers the title. The taps then go to places on the screen,
    // so whatever lies on top receives them.
    engine::Vec2 helpAt = worldCenter(item(11, 22));
    engine::Vec2 startAt = worldCenter(item(7, 14));
    tap(helpAt);
    tap(helpAt);  // lands on the help screen: closes it
    tap(startAt);
    tap(helpAt);
    // The next tap comes while help is still closing; the 20 steps after it let the closing finish
    // and the layer go.
    step(4);
    tap(startAt);
    step(20);
    // Title, help, title: five taps make one opening and one closing.
    EXPECT_EQ(sceneCodes(), (std::vector<int>{1, 3, 1}));
    EXPECT_EQ(analytics(), std::vector<std::string>{"T_HELP"}) << "the title's buttons heard nothing meanwhile";
    EXPECT_EQ(title->getChildByTag(TitleLayer::kTagHelpLayer), nullptr);
    // Afterwards the title's buttons work again.
    tap(helpAt);
    EXPECT_NE(dynamic_cast<HelpLayer*>(title->getChildByTag(TitleLayer::kTagHelpLayer)), nullptr);
    EXPECT_EQ(title->getChildByTag(TitleLayer::kTagHelpLayer)->getLocalZOrder(), 28);
}

TEST_F(TitleLayerTest, BackKeyDoesNothing) {
    open();
    size_t before = hostCalls().size();
    // Press and release are both sent, so a handler on either would be noticed.
    engine::Director::getInstance()->getEventDispatcher()->dispatchKey(engine::KeyCode::Back, true);
    engine::Director::getInstance()->getEventDispatcher()->dispatchKey(engine::KeyCode::Back, false);
    step();
    EXPECT_EQ(hostCalls().size(), before);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), title.get());
}

TEST_F(ScreensFixture, TitleSheetLivesAsLongAsTheTitle) {
    auto* frames = engine::SpriteFrameCache::getInstance();
    {
        // The scope holds the only reference taken here, so the title is destroyed at the closing
        // brace.
        auto title = TitleLayer::create();
        EXPECT_NE(frames->getSpriteFrameByName("title_btn_start.png"), nullptr);
        EXPECT_NE(engine::TextureCache::getInstance()->getTextureForKey(TitleLayer::kSheetTexture), nullptr);
    }
    EXPECT_EQ(frames->getSpriteFrameByName("title_btn_start.png"), nullptr);
    EXPECT_EQ(engine::TextureCache::getInstance()->getTextureForKey(TitleLayer::kSheetTexture), nullptr);
    // A frame from another sheet is still there: the title removes its own frames and does not
    // empty the cache.
    EXPECT_NE(frames->getSpriteFrameByName("help_help.png"), nullptr);
}
}  // namespace
