/*
 * Builds a scene from a texture made in memory and drawn shapes, and swaps it for its other
 * variant when a touch ends. init lays a coloured background, two sprites sharing one texture and
 * a row of dots, then registers a touch listener. Its end handler creates the next scene and fades
 * to it in half a second.
 */
#include "EngineTestScene.h"

#include "engine/actions/Action.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/render/Texture.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/TransitionFade.h"

using namespace engine;

RefPtr<EngineTestScene> EngineTestScene::create(int variant) { return engine::create<EngineTestScene>(variant); }

bool EngineTestScene::init(int variant) {
    if (!Scene::init()) return false;
    variant_ = variant;
    Size win = Director::getInstance()->getWinSize();
    Color4B bg = variant == 0 ? Color4B{40, 60, 110, 255} : Color4B{110, 50, 60, 255};
    addChild(LayerColor::create(bg), -1);

    // A checker texture made in memory, so the scene needs no files.
    auto tex = Texture::createSolid(64, 64, {250, 210, 80, 255});
    auto sprite = Sprite::createWithTexture(tex);
    sprite->setPosition(win.width * 0.3f, win.height * 0.6f);
    addChild(sprite, 1);

    auto copy = Sprite::createWithTexture(tex);
    copy->setPosition(win.width * 0.7f, win.height * 0.6f);
    copy->setRotation(30);
    copy->setColor({120, 220, 255});
    copy->setOpacity(200);
    addChild(copy, 1);
    copy->runAction(RepeatForever::create(Sequence::create({ScaleTo::create(0.8f, 1.3f), ScaleTo::create(0.8f, 1.0f)})));

    auto dots = DrawNode::create();
    // From i = 0 to 7 the centres run from x = 40 to 278 and the radii from 6 to 13.
    for (int i = 0; i < 8; ++i)
        dots->drawDot({40.0f + i * 34, win.height * 0.3f}, 6.0f + i, {0.98f, 0.98f, 0.98f, 1});
    addChild(dots, 2);

    auto listener = EventListenerTouchOneByOne::create();
    // Claims the touch, without which this listener would not be told of its end.
    listener->onTouchBegan = [](Touch*) { return true; };
    listener->onTouchEnded = [this](Touch*) {
        // 1 - variant_ turns 0 into 1 and 1 into 0.
        Director::getInstance()->replaceScene(TransitionFade::create(0.5f, EngineTestScene::create(1 - variant_)));
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}
