#pragma once

#include "engine/AudioEngine.h"
#include "tests/common/TestSupport.h"
#include "ui/Theme.h"
#include "ui/main/MainComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace main_test
{
/** A real engine, a settings file of the test's own and a controller over
    them, built the way the application builds its window's content. */
class ControllerFixture : public ::testing::Test
{
protected:
    ControllerFixture()
    {
        cindral::theme::startUp();
        folder = testing_support::makeTempFolder ("controller");
        juce::PropertiesFile::Options options;
        options.applicationName = "Pondera";
        options.filenameSuffix = ".settings";
        settings = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("Pondera.settings"), options);
        engine = std::make_unique<cindral::AudioEngine>();
        engine->prepare (48000.0, 256, 8, 8);
        engine->setChannelCount (8);
    }

    ~ControllerFixture() override
    {
        controller.reset();
        engine.reset();
    }

    cindral::AppContext context()
    {
        cindral::AppContext c;
        c.engine = engine.get();
        c.userSettings = settings.get();
        c.marker = &marker;
        c.dataFolder = folder;
        return c;
    }

    cindral::MainComponent& build()
    {
        controller = std::make_unique<cindral::MainComponent> (context());
        return *controller;
    }

    /** Starts a take of the main mix in a "take" folder of the test's own;
        returns the recorder's error, empty on success. */
    std::string startMainMixTake()
    {
        const auto takeFolder = folder.getChildFile ("take");
        takeFolder.createDirectory();
        cindral::RecordSourceList sources (8);
        sources.addMainMix();
        std::string error;
        engine->recording.start (takeFolder.getFullPathName().toStdString(), 48000.0, "Test", sources.sources(), error);
        return error;
    }

    /** Runs `n` timer ticks by hand, as the 33 ms timer would. */
    void tickTimes (int n)
    {
        for (int i = 0; i < n; ++i)
            controller->timerCallback();
    }

    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> settings;
    cindral::RunningMarker marker;
    std::unique_ptr<cindral::AudioEngine> engine;
    std::unique_ptr<cindral::MainComponent> controller;
};
} // namespace main_test
