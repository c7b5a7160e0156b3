#include "GTestPrinters.h"

#include "desk/DeskRecognition.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace cindral::autoroute;

namespace
{
struct Case
{
    const char* name;   // UTF-8
    int kind;
    const char* maker;
    const char* model;  // nullptr: the device name itself
};

const Case cases[] = {
    { "", 0, "", "" },
    { "Built-in Audio Analog Stereo", 0, "", nullptr },
    { "Dante Virtual Soundcard", 2, "", "Dante Virtual Soundcard" },
    { "Dante PCIe-R", 2, "", nullptr },
    { "Dante MADI Bridge", 2, "", nullptr },
    { "Waves SoundGrid", 2, "Waves", "SoundGrid" },
    { "MADIface USB", 3, "", nullptr },
    { "Nomadic Box", 3, "", nullptr },
    { "SQ-6", 1, "Allen & Heath", "SQ" },
    { "SQ 7", 1, "Allen & Heath", "SQ" },
    { "Allen&Heath SQ5", 1, "Allen & Heath", "SQ" },
    { "Avantis USB", 1, "Allen & Heath", "Avantis" },
    { "dLive MixRack", 1, "Allen & Heath", "dLive" },
    { "Qu-16", 1, "Allen & Heath", "Qu" },
    { "QU32", 1, "Allen & Heath", "Qu" },
    { "QuPac", 1, "Allen & Heath", "Qu" },
    { "Qu Pac", 0, "", nullptr },
    { "Quantum", 0, "", nullptr },
    { "CQ-20B", 1, "Allen & Heath", "CQ" },
    { "WING", 1, "Behringer", "WING" },
    { "Swing", 0, "", nullptr },
    { "X-USB", 1, "Behringer", "X32" },
    { "X USB", 1, "Behringer", "X32" },
    { "X-LIVE", 1, "Behringer", "X32" },
    { "X32 Compact", 1, "Behringer", "X32" },
    { "DN32-USB", 1, "Midas", "M32" },
    { "M32R", 1, "Midas", "M32" },
    { "XR18", 1, "Behringer", "X Air" },
    { "X18", 1, "Behringer", "X Air" },
    { "MR18", 1, "Midas", "M Air" },
    { "Midas HD96-24", 1, "Midas", "HD96" },
    { "Midas PRO2", 1, "Midas", "M32" },
    { "Yamaha Steinberg USB", 1, "Yamaha", "desk" },
    { "Yamaha RIVAGE PM", 1, "Yamaha", "Rivage" },
    { "Yamaha TF 5", 1, "Yamaha", "TF" },
    { "Yamaha TF5", 1, "Yamaha", "TF5" },
    { "Yamaha CL5 Dante", 2, "", nullptr },
    { "Yamaha DM7 (USB)", 1, "Yamaha", "DM7" },
    { "Ui16", 1, "Soundcraft", "desk" },
    { "Soundcraft Ui24R", 1, "Soundcraft", "Ui24R" },
    { "Soundcraft Signature 12", 1, "Soundcraft", "desk" },
    { "StudioLive 32SC", 1, "PreSonus", "StudioLive" },
    { "DiGiCo UB MADI", 3, "", nullptr },
    { "DiGiCo SD9", 1, "DiGiCo", "desk" },
    // Names beyond ASCII tokenise by a fixed rule, whatever the locale.
    { "\xc3\x89glise SQ\xe2\x80\x93" "6 (B\xc3\xbchne)", 1, "Allen & Heath", "SQ" },
    { "Qu\xc2\xb7" "16 Salle", 1, "Allen & Heath", "Qu" },
    { "\xc3\x84WING", 0, "", nullptr },
    { "\xe9\x9f\xb3\xe9\x9f\xbf X32", 1, "Behringer", "X32" },
};

void checkAll (const char* locale)
{
    for (const auto& c : cases)
    {
        const auto name = juce::String (juce::CharPointer_UTF8 (c.name));
        const auto desk = identify (name);
        EXPECT_EQ (desk.kind, c.kind) << c.name << " in " << locale;
        EXPECT_EQ (desk.maker, c.maker) << c.name << " in " << locale;
        EXPECT_EQ (desk.model, c.model != nullptr ? juce::String (c.model) : name) << c.name << " in " << locale;
    }
}
} // namespace

TEST (DeskRecognition, RecognisesDeviceNames)
{
    checkAll ("the test's locale");
}

TEST (DeskRecognition, GivesTheSameAnswersInTheCLocale)
{
    const std::string before = std::setlocale (LC_ALL, nullptr);
    std::setlocale (LC_ALL, "C");
    checkAll ("C");
    std::setlocale (LC_ALL, before.c_str());
}

TEST (DeskRecognition, ShowsMakerAndModel)
{
    EXPECT_EQ (identify ("").displayName(), "");
    EXPECT_EQ (identify ("SQ-6").displayName(), "Allen & Heath SQ");
    EXPECT_EQ (identify ("WING").displayName(), "Behringer WING");
    EXPECT_EQ (identify ("SoundGrid").displayName(), "Waves SoundGrid");
    EXPECT_EQ (identify ("Dante Virtual Soundcard").displayName(), "Dante Virtual Soundcard");
    EXPECT_EQ ((Desk { 1, "Behringer", "" }).displayName(), "Behringer");
}

TEST (DeskRecognition, KeysJoinTypeAndDeviceWithOneBar)
{
    EXPECT_EQ (keyFor ("CoreAudio", "SQ"), "CoreAudio|SQ");
    const auto key = keyFor ("ALSA", "Odd|Name");
    EXPECT_EQ (key, "ALSA|Odd|Name");
    EXPECT_EQ (key.fromFirstOccurrenceOf ("|", false, false), "Odd|Name");
}
