#pragma once
#include "engine/render/RenderTarget.h"

namespace engine {

// Draws nothing; counts what it is given (logic tests, benchmarks, headless frames not captured).
class NullTarget : public RenderTarget {
public:
    explicit NullTarget(Size pixels) : size_(pixels) {}
    Size getPixelSize() const override { return size_; }
    void begin(std::optional<Color4B>) override { batches_ = 0; }
    void drawBatch(Texture*, BlendMode, std::span<const Vertex>, std::span<const int>) override { ++batches_; }
    void end() override {}
    bool saveLastFrame(const std::string&) override { return false; }
    bool drawsPixels() const override { return false; }
    int getBatches() const { return batches_; }

private:
    Size size_;
    int batches_ = 0;
};

}  // namespace engine
