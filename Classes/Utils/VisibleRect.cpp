/*
 * Turns the Director's visible origin and size into one shared rectangle and into points placed at
 * fractions of it.
 */
#include "VisibleRect.h"

#include "engine/core/Director.h"

using namespace engine;

Rect VisibleRect::s_visibleRect;

// Nothing is cached despite the name: each call overwrites the shared rectangle, so an accessor
// must run this before reading it.
void VisibleRect::lazyInit() {
    Director* d = Director::getInstance();
    s_visibleRect = Rect(d->getVisibleOrigin(), d->getVisibleSize());
}

Rect VisibleRect::getVisibleRect() {
    lazyInit();
    return s_visibleRect;
}

// fx and fy are fractions measured from the left and bottom edges, added to the origin: with
// origin (0, 20) and size 320x440, center gives (160, 240).
#define VISIBLE_POINT(name, fx, fy)                                                   \
    Vec2 VisibleRect::name() {                                                        \
        lazyInit();                                                                   \
        const Rect& r = s_visibleRect;                                                \
        return {r.origin.x + r.size.width * (fx), r.origin.y + r.size.height * (fy)}; \
    }
VISIBLE_POINT(left, 0.0f, 0.5f)
VISIBLE_POINT(right, 1.0f, 0.5f)
VISIBLE_POINT(top, 0.5f, 1.0f)
VISIBLE_POINT(bottom, 0.5f, 0.0f)
VISIBLE_POINT(center, 0.5f, 0.5f)
VISIBLE_POINT(leftTop, 0.0f, 1.0f)
VISIBLE_POINT(rightTop, 1.0f, 1.0f)
VISIBLE_POINT(leftBottom, 0.0f, 0.0f)
VISIBLE_POINT(rightBottom, 1.0f, 0.0f)
#undef VISIBLE_POINT
