#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Game/CourseLoader.h"
#include "Game/Object/AnimationObject.h"
#include "Game/Object/LineData.h"
#include "Utils/CSVParser.h"

// One frame of the wire's width pulse.
static void BM_AnimationObjectUpdate(benchmark::State& state) {
    auto anim = AnimationObject::create();
    anim->setMinValue(10);
    anim->setMaxValue(30);
    anim->setNormalValue(20);
    anim->setCurrentValue(20);
    anim->setAnimationUpTime(1);
    anim->setAnimationDownTime(1);
    anim->setDelayTime(0.25f);
    anim->start();
    for (auto _ : state) {
        anim->update(1.0f / 60);
        benchmark::DoNotOptimize(anim->getCurrentValue());
    }
}
BENCHMARK(BM_AnimationObjectUpdate);

// One line of a level table with state.range(0) columns, some of them quoted.
static void BM_CsvSplitLine(benchmark::State& state) {
    std::string line = "dist";
    for (int i = 0; i < state.range(0); ++i)
        line += (i % 4 == 0) ? ",\"" + std::to_string(i * 100) + "\"" : "," + std::to_string(i * 100);
    CSVParser parser(",");
    for (auto _ : state) {
        std::vector<std::string> fields;
        parser.split(fields, line);
        benchmark::DoNotOptimize(fields.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_CsvSplitLine)->Arg(16)->Arg(256);

// Choosing a piece's effect, called for every piece added after the first seconds of a run.
static void BM_RandomAnimationType(benchmark::State& state) {
    auto line = LineData::create();
    line->setScaleProbability(0.3f);
    line->setBlinkProbability(0.2f);
    for (auto _ : state) benchmark::DoNotOptimize(line->randomAnimationType());
}
BENCHMARK(BM_RandomAnimationType);

// Reading a course, done each time a run's world is built.
static void BM_LoadCourse(benchmark::State& state) {
    std::string file = __FILE__;
    file = file.substr(0, file.rfind('/')) + "/../tests/fixtures/course_good.tmx";
    for (auto _ : state) {
        Course course;
        if (!loadCourse(file, 2.0f, course)) {
            state.SkipWithError("course fixture not readable");
            break;
        }
        benchmark::DoNotOptimize(course.start.get());
    }
}
BENCHMARK(BM_LoadCourse);
