#pragma once

#include "desk/DeskDriver.h"
#include "tools/deskstandin/WingTable.h"
#include "tools/deskstandin/X32Table.h"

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

/** Loads `desk` as a small desk of `family` ("X32" or a WING) with something
    to route: an X32 on its factory routing, or a WING whose channels 1-6
    listen to local inputs. */
inline void loadSmallDesk (deskstandin::OscStandIn& desk, const juce::String& family)
{
    if (family == "X32")
    {
        deskstandin::loadX32 (desk, deskstandin::factoryX32());
        return;
    }
    deskstandin::loadWing (desk, "USB");
    for (int n = 1; n <= 6; ++n)
        deskstandin::setWingChannel (desk, n, { "Ch" + juce::String (n), "LCL", n, "OFF", 1, 0, 0, "M" });
}
