#include "Game/Object/PlayerObject.h"

#include "engine/actions/Action.h"

using namespace engine;

RefPtr<PlayerObject> PlayerObject::create() { return engine::create<PlayerObject>(); }

bool PlayerObject::init() {
    if (!initWithSpriteFrameName("game_player_2.png")) return false;
    isAlive = true;
    jumpSpeed = 212.5f;
    speed = 0;
    gravity = -540;
    minSpeed = -960;
    maxSpeed = 960;
    collisionRadius = 8;

    // Two points left of the centre line, just inside the ring's bottom and top rims.
    const Size size = getBoundingBox().size;
    const double w = size.width, h = size.height, r = collisionRadius;
    const Vec2 lower(static_cast<float>(w * 0.5 - 2), static_cast<float>(r * 0.5 + 10));
    const Vec2 upper(static_cast<float>(w * 0.5 - 2), static_cast<float>(h - r * 0.5 - 6));
    collisionPoints = {lower, upper};
    worldCollisionPoints = collisionPoints;
    return true;
}

void PlayerObject::update(float dt) {
    if (!isAlive) return;
    speed += gravity * dt;
    if (speed < minSpeed) speed = minSpeed;
    if (speed > maxSpeed) speed = maxSpeed;
    setPositionY(getPositionY() + speed * dt);
    if (playerMask) playerMask->setPosition(getPosition());
}

void PlayerObject::die() {
    stopAllActions();
    runAction(TintTo::create(0.2f, 100, 100, 100));
    if (playerMask) {
        playerMask->stopAllActions();
        playerMask->runAction(TintTo::create(0.2f, 100, 100, 100));
    }
}

const std::vector<Vec2>& PlayerObject::getCollisionPoints() {
    const AffineTransform toWorld = getNodeToWorldTransform();
    for (size_t i = 0; i < collisionPoints.size(); ++i) worldCollisionPoints[i] = toWorld.apply(collisionPoints[i]);
    return worldCollisionPoints;
}
