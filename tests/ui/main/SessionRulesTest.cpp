// The session commands' and the start page's decisions that need no window.

#include "ui/main/RoutingMode.h"
#include "ui/main/SessionRules.h"
#include "ui/welcome/WelcomeAudio.h"

#include <gtest/gtest.h>

using namespace cindral;

// Runs the decision functions behind the session commands and the start page over plain values,
// with no window, engine or message loop. Where a rule has several cases, the test lists them in a
// local table, calls one function for each row and streams the row's label or input into the
// check, so a failure names its row. The loops use EXPECT, so one wrong row does not hide the
// later ones. The tests share no state, so rows and tests can be added in any order.
TEST (SessionRules, RecentListPutsTheFileFirstOnceAndKeepsEight)
{
    struct Case
    {
        const char* what;
        juce::StringArray before;
        const char* path;
        juce::StringArray after;
    };
    // The last row traces both rules: "/3" leaves its third place for the front, seven of the nine
    // other paths still fit, and "/9" and "/10" fall off.
    const Case cases[] {
        { "into an empty list", {}, "/a.pondera", { "/a.pondera" } },
        { "again: moves to the front, listed once", { "/b", "/a.pondera", "/c", "/a.pondera" }, "/a.pondera",
          { "/a.pondera", "/b", "/c" } },
        { "other letter case is another path", { "/Show.pondera" }, "/show.pondera", { "/show.pondera", "/Show.pondera" } },
        { "blank lines go", { "", "/b", "  ", "\t" }, "/a", { "/a", "/b" } },
        { "a ninth pushes the oldest out", { "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8" }, "/9",
          { "/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7" } },
        { "an over-long stored list is cut", { "/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10" }, "/3",
          { "/3", "/1", "/2", "/4", "/5", "/6", "/7", "/8" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sessionrules::remembered (c.before, c.path), c.after) << c.what;
}

TEST (SessionRules, SaveAsAppendsTheExtensionInsteadOfReplacingOne)
{
    // The folder just gives each name an absolute parent, since the function works on files rather
    // than text. The test itself writes nothing there.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // "Service 10.5" shows why the ending is appended: replacing what follows the last dot would
    // give "Service 10.pondera". A .pondera ending is recognised in either letter case and stays
    // as typed.
    const Case cases[] {
        { "Service 10.5", "Service 10.5.pondera" },
        { "mix.txt", "mix.txt.pondera" },
        { "Sunday", "Sunday.pondera" },
        { "Sunday.pondera", "Sunday.pondera" },
        { "LOUD.PONDERA", "LOUD.PONDERA" },
        { "old.cindral", "old.cindral.pondera" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sessionrules::withSessionExtension (folder.getChildFile (c.chosen)), folder.getChildFile (c.written)) << c.chosen;
}

TEST (SessionRules, ContinueButtonText)
{
    // After "Continue", the leading word "Your" is written small. With false as the second
    // argument the name is ignored.
    EXPECT_EQ (sessionrules::continueText ("Your last mix", true), "Continue your last mix");
    EXPECT_EQ (sessionrules::continueText ("Sunday", true), "Continue Sunday");
    EXPECT_EQ (sessionrules::continueText ("Yours truly", true), "Continue Yours truly") << "only the word \"Your\"";
    EXPECT_EQ (sessionrules::continueText ("Your last mix", false), "Go to the mixer");
}

TEST (SessionRules, MixesInPonderaNeedsEveryShownChannelOnMainAndMainOnTheChannels)
{
    // A directOut of -1 means the channel has no direct output.
    auto channel = [] (int index, bool toMain, int directOut, bool pairedRight = false)
    {
        ChannelRouting c;
        c.index = index;
        c.toMain = toMain;
        c.directOut = directOut;
        c.pairedRight = pairedRight;
        return c;
    };
    struct Case
    {
        const char* what;
        std::vector<ChannelRouting> channels;
        int mainInput;
        bool mixing;
    };
    // Of the main inputs tried, -2 alone counts as mixing: -1 is no input and 0 is the first one.
    // The last two rows keep an empty set of shown channels from passing as "all on Main".
    const Case cases[] {
        { "two channels to Main", { channel (0, true, -1), channel (1, true, -1) }, -2, true },
        { "a right half off Main does not count", { channel (0, true, -1), channel (1, false, 4, true) }, -2, true },
        { "one direct output", { channel (0, true, -1), channel (1, true, 1) }, -2, false },
        { "one channel off Main", { channel (0, false, -1), channel (1, true, -1) }, -2, false },
        { "Main listens to nothing", { channel (0, true, -1) }, -1, false },
        { "Main listens to input 1", { channel (0, true, -1) }, 0, false },
        { "no channels", {}, -2, false },
        { "only right halves", { channel (1, true, -1, true) }, -2, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mixesInPondera (c.channels, c.mainInput), c.mixing) << c.what;
}

TEST (WelcomeAudioText, LabelsNameTheTypeOnlyWhereTwoDevicesShareAName)
{
    // A key is the device type, a bar and the device name.
    const juce::StringArray keys { "ALSA|USB Audio", "JACK|USB Audio", "ALSA|Built-in", "JACK|system" };
    EXPECT_EQ (welcome::deviceLabels (keys),
               juce::StringArray ({ "USB Audio (ALSA)", "USB Audio (JACK)", "Built-in", "system" }));
    EXPECT_EQ (welcome::deviceLabels ({ "A|x|y" }), juce::StringArray ("x|y")) << "the name is everything after the first bar";
}

TEST (WelcomeAudioText, RatesShowOneDecimalOnlyWhenThereIsOne)
{
    struct Case { double rate; const char* text; };
    // 48000.4 Hz rounds to 48.0 kHz at one decimal, so the decimal is dropped.
    for (const auto& c : { Case { 44100.0, "44.1 kHz" }, Case { 48000.0, "48 kHz" }, Case { 88200.0, "88.2 kHz" },
                           Case { 96000.0, "96 kHz" }, Case { 192000.0, "192 kHz" }, Case { 48000.4, "48 kHz" } })
        EXPECT_EQ (welcome::rateText (c.rate), c.text) << c.rate;
}
