#pragma once

#include "telemetry/Consent.h"
#include "telemetry/Paths.h"
#include "ui/privacy/Card.h"
#include "ui/privacy/Look.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace privacy_testing
{
inline const halvo::privacy::AppText appText { "Pondera", "pondera",
                                                "Features used: scenes, routing, plug-in search, presets, the phone remote" };

/** A fresh support folder, a launcher that records, and a host to cover. */
class PrivacyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        support = testing_support::makeTempFolder ("support");
        setenv ("HALVO_AUDIO_SUPPORT_DIR", support.getFullPathName().toRawUTF8(), 1);
        halvo::privacy::launcher() = [this] (const juce::String& address) { launched.add (address); };
        host.setBounds (0, 0, 1000, 800);
        // As in the application: the cards take their typeface from the
        // product's default look-and-feel.
        cindral::theme::startUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    void TearDown() override
    {
        host.deleteAllChildren();
        settle();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    static void settle()
    {
        bool done = false;
        juce::MessageManager::callAsync ([&done] { done = true; });
        testing_support::pumpMessagesUntil ([&] { return done; }, 30000);
    }

    /** A click delivered the way JUCE delivers one, then the posted work. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        settle();
    }

    halvo::privacy::Overlay* overlayOn() const
    {
        for (auto* child : host.getChildren())
            if (auto* overlay = dynamic_cast<halvo::privacy::Overlay*> (child))
                return overlay;
        return nullptr;
    }

    juce::File support;
    juce::StringArray launched;
    cindral::CindralLookAndFeel lookAndFeel;
    juce::Component host;
};
} // namespace privacy_testing
