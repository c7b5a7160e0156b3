/*
 * Checks how a device name is turned into a kind, maker and model, how those become display text,
 * and how a device type and name join into one key. A table pairs each name with its expected
 * answer, and one shared loop runs it twice: in the locale the process already has, then in the
 * "C" locale. Display text and keys are checked directly, without the table.
 */
#include "GTestPrinters.h"

#include "desk/DeskRecognition.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace cindral::autoroute;
using Kind = cindral::autoroute::Desk::Kind;

namespace
{
struct Case
{
    const char* name;   // UTF-8
    Desk::Kind kind;
    const char* maker;
    const char* model;  // nullptr: the device name itself
};

// Near-miss rows pin the matching rules. "WING" must stand as its own word, so "Swing" stays a
// plain interface, while "madi" counts inside a word, as in "Nomadic Box". Dante or MADI in a name
// outranks the desk's maker: "Yamaha CL5 Dante" is an audio network. Some literals are split, as
// in "\x93" "6", because a hex escape would otherwise take the following digit as part of itself.
const Case cases[] = {
    { "", Kind::plainInterface, "", "" },
    { "Built-in Audio Analog Stereo", Kind::plainInterface, "", nullptr },
    { "Dante Virtual Soundcard", Kind::audioNetwork, "", "Dante Virtual Soundcard" },
    { "Dante PCIe-R", Kind::audioNetwork, "", nullptr },
    { "Dante MADI Bridge", Kind::audioNetwork, "", nullptr },
    { "Waves SoundGrid", Kind::audioNetwork, "Waves", "SoundGrid" },
    { "MADIface USB", Kind::madi, "", nullptr },
    { "Nomadic Box", Kind::madi, "", nullptr },
    { "SQ-6", Kind::mixingDesk, "Allen & Heath", "SQ" },
    { "SQ 7", Kind::mixingDesk, "Allen & Heath", "SQ" },
    { "Allen&Heath SQ5", Kind::mixingDesk, "Allen & Heath", "SQ" },
    { "Avantis USB", Kind::mixingDesk, "Allen & Heath", "Avantis" },
    { "dLive MixRack", Kind::mixingDesk, "Allen & Heath", "dLive" },
    { "Qu-16", Kind::mixingDesk, "Allen & Heath", "Qu" },
    { "QU32", Kind::mixingDesk, "Allen & Heath", "Qu" },
    { "QuPac", Kind::mixingDesk, "Allen & Heath", "Qu" },
    { "Qu Pac", Kind::plainInterface, "", nullptr },
    { "Quantum", Kind::plainInterface, "", nullptr },
    { "CQ-20B", Kind::mixingDesk, "Allen & Heath", "CQ" },
    { "WING", Kind::mixingDesk, "Behringer", "WING" },
    { "Swing", Kind::plainInterface, "", nullptr },
    { "X-USB", Kind::mixingDesk, "Behringer", "X32" },
    { "X USB", Kind::mixingDesk, "Behringer", "X32" },
    { "X-LIVE", Kind::mixingDesk, "Behringer", "X32" },
    { "X32 Compact", Kind::mixingDesk, "Behringer", "X32" },
    { "DN32-USB", Kind::mixingDesk, "Midas", "M32" },
    { "M32R", Kind::mixingDesk, "Midas", "M32" },
    { "XR18", Kind::mixingDesk, "Behringer", "X Air" },
    { "X18", Kind::mixingDesk, "Behringer", "X Air" },
    { "MR18", Kind::mixingDesk, "Midas", "M Air" },
    { "Midas HD96-24", Kind::mixingDesk, "Midas", "HD96" },
    { "Midas PRO2", Kind::mixingDesk, "Midas", "M32" },
    { "Yamaha Steinberg USB", Kind::mixingDesk, "Yamaha", "desk" },
    { "Yamaha RIVAGE PM", Kind::mixingDesk, "Yamaha", "Rivage" },
    { "Yamaha TF 5", Kind::mixingDesk, "Yamaha", "TF" },
    { "Yamaha TF5", Kind::mixingDesk, "Yamaha", "TF5" },
    { "Yamaha CL5 Dante", Kind::audioNetwork, "", nullptr },
    { "Yamaha DM7 (USB)", Kind::mixingDesk, "Yamaha", "DM7" },
    { "Ui16", Kind::mixingDesk, "Soundcraft", "desk" },
    { "Soundcraft Ui24R", Kind::mixingDesk, "Soundcraft", "Ui24R" },
    { "Soundcraft Signature 12", Kind::mixingDesk, "Soundcraft", "desk" },
    { "StudioLive 32SC", Kind::mixingDesk, "PreSonus", "StudioLive" },
    { "DiGiCo UB MADI", Kind::madi, "", nullptr },
    { "DiGiCo SD9", Kind::mixingDesk, "DiGiCo", "desk" },
    // Names beyond ASCII tokenise by a fixed rule, whatever the locale.
    { "\xc3\x89glise SQ\xe2\x80\x93" "6 (B\xc3\xbchne)", Kind::mixingDesk, "Allen & Heath", "SQ" },
    { "Qu\xc2\xb7" "16 Salle", Kind::mixingDesk, "Allen & Heath", "Qu" },
    { "\xc3\x84WING", Kind::plainInterface, "", nullptr },
    { "\xe9\x9f\xb3\xe9\x9f\xbf X32", Kind::mixingDesk, "Behringer", "X32" },
};

// `locale` only labels failures; the caller must set the locale first. The checks are non-fatal,
// so one wrong row doesn't hide the rest.
void checkAll (const char* locale)
{
    for (const auto& c : cases)
    {
        // Decoded explicitly as UTF-8, since the table holds names beyond ASCII.
        const auto name = juce::String (juce::CharPointer_UTF8 (c.name));
        const auto desk = identify (name);
        EXPECT_EQ (desk.kind, c.kind) << c.name << " in " << locale;
        EXPECT_EQ (desk.maker, c.maker) << c.name << " in " << locale;
        // A null model expects the full name back: "MADIface USB" gives the model "MADIface USB".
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
    // Passing nullptr only queries. The result is copied because a later setlocale call may
    // overwrite the returned text.
    const std::string before = std::setlocale (LC_ALL, nullptr);
    std::setlocale (LC_ALL, "C");
    checkAll ("C");
    // The locale is shared by the whole process, so it is put back for the tests that follow.
    std::setlocale (LC_ALL, before.c_str());
}

TEST (DeskRecognition, ShowsMakerAndModel)
{
    EXPECT_EQ (identify ("").displayName(), "");
    EXPECT_EQ (identify ("SQ-6").displayName(), "Allen & Heath SQ");
    EXPECT_EQ (identify ("WING").displayName(), "Behringer WING");
    EXPECT_EQ (identify ("SoundGrid").displayName(), "Waves SoundGrid");
    // With no maker, the model stands alone, with no leading space.
    EXPECT_EQ (identify ("Dante Virtual Soundcard").displayName(), "Dante Virtual Soundcard");
    // Built by hand to cover an empty model, which leaves no trailing space. The outer parentheses
    // keep the macro from splitting the braces at their commas.
    EXPECT_EQ ((Desk { Desk::Kind::mixingDesk, "Behringer", "" }).displayName(), "Behringer");
}

TEST (DeskRecognition, KeysJoinTypeAndDeviceWithOneBar)
{
    EXPECT_EQ (keyFor ("CoreAudio", "SQ"), "CoreAudio|SQ");
    const auto key = keyFor ("ALSA", "Odd|Name");
    EXPECT_EQ (key, "ALSA|Odd|Name");
    // Cutting at the first bar recovers the device name even when it holds a bar itself, provided
    // the type has none.
    EXPECT_EQ (key.fromFirstOccurrenceOf ("|", false, false), "Odd|Name");
}
