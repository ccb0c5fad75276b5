#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

// The fixtures folder as the resource root (no search paths) and the log captured, for tests of
// readers that need no director; the previous root and search paths come back afterwards.
class FixtureFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* fu = engine::FileUtils::getInstance();
        savedRoot = fu->getResourceRoot();
        savedPaths = fu->getSearchPaths();
        fu->setResourceRoot(TEST_FIXTURES);
        fu->setSearchPaths({});
        engine::setLogQuiet(true);
        engine::setLogSink([this](const std::string& line) { logLines.push_back(line); });
    }
    void TearDown() override {
        engine::setLogSink(nullptr);
        auto* fu = engine::FileUtils::getInstance();
        fu->setResourceRoot(savedRoot);
        fu->setSearchPaths(savedPaths);
    }
    std::vector<std::string> logLines;

private:
    std::string savedRoot;
    std::vector<std::string> savedPaths;
};
