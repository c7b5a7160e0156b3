#pragma once

#include "desk/DeskDriver.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

/** A user settings file of its own for one test, removed afterwards. */
struct TempSettings
{
    TempSettings() : file (juce::File::createTempFile ("settings")), settings (file, juce::PropertiesFile::Options()) {}
    ~TempSettings()
    {
        settings.setNeedsToBeSaved (false);
        file.deleteFile();
    }

    juce::File file;
    juce::PropertiesFile settings;
};

/** The routing the desk on loopback `port` reports now, read by `driver`. */
inline juce::ValueTree readDesk (const cindral::remote::Desk& driver, int port)
{
    cindral::wing::Link link ("127.0.0.1", port);
    juce::ValueTree tree;
    juce::String error;
    EXPECT_TRUE (driver.read (link, tree, error, {})) << error;
    return tree;
}
