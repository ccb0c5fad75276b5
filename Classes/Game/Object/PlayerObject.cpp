/*
 * Moves the ring by the rise that stepRing gives for a frame, and hands out its two test points,
 * which init sets in the sprite's own coordinates and a request carries into the world.
 */
#include "Game/Object/PlayerObject.h"

#include "engine/actions/Action.h"

using namespace engine;

RefPtr<PlayerObject> PlayerObject::create() { return engine::create<PlayerObject>(); }

bool PlayerObject::init() {
    if (!initWithSpriteFrameName("game_player_2.png")) return false;
    isAlive = true;
    speed = 0;
    physics = RingPhysics();
    collisionRadius = RunRules::kCollisionRadius;

    const RingRims rims = RunRules::collisionPoints(getBoundingBox().size, collisionRadius);
    collisionPoints = {rims.lower, rims.upper};
    // Gives the world list its length: getCollisionPoints writes into it by index and does not
    // grow it.
    worldCollisionPoints = collisionPoints;
    return true;
}

void PlayerObject::update(float dt) {
    if (!isAlive) return;
    // stepRing also writes the new speed back, so a second call would advance the motion twice.
    setPositionY(getPositionY() + RunRules::stepRing(speed, physics, dt));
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
