// The pure rules behind the window's settings and its status line.

#include "ui/main/MainSettings.h"
#include "ui/main/StatusLine.h"

#include <gtest/gtest.h>

using namespace cindral;

// Text that fails to parse, has the wrong root or holds an unusable routing must still give a tree
// of the right type with no children, so a caller can go on using it without a special case.
TEST (MainSettings, ADamagedRoutingMemoryReadsAsAnEmptyOne)
{
    const char* damaged[] {
        "",
        "<DeviceRouting",                                    // not well formed
        "<Other/>",                                          // another document
        "<DeviceRouting><Device device=\"a|b\"><Routing channelCount=\"x\"/></Device></DeviceRouting>",
    };
    for (const auto* text : damaged)
    {
        const auto tree = mainsettings::routingMemoryFrom (text);
        EXPECT_TRUE (tree.hasType ("DeviceRouting")) << text;
        EXPECT_EQ (tree.getNumChildren(), 0) << text;
    }
}

// A line of only spaces or tabs counts as blank, and the carriage return of a Windows line ending
// must not stay attached to "a".
TEST (MainSettings, BlankLinesAreDroppedAndTheOrderKept)
{
    EXPECT_EQ (mainsettings::nonBlankLines ("b\n\n  \na\r\n\t\nc"), juce::StringArray ("b", "a", "c"));
    EXPECT_TRUE (mainsettings::nonBlankLines ("\n \n").isEmpty());
}

// Part seconds are cut, so 999 ms still reads as zero. Hours are padded to two digits but may grow
// to three, as 100 hours shows, rather than starting again after a day.
TEST (StatusLine, UptimeNeverWrapsItsHours)
{
    struct Case { juce::uint32 ms; const char* text; };
    for (const auto& c : { Case { 0, "00:00:00" }, Case { 999, "00:00:00" }, Case { (3600 + 120 + 3) * 1000u, "01:02:03" },
                           Case { 100u * 3600u * 1000u, "100:00:00" } })
        EXPECT_EQ (status::uptimeText (c.ms), c.text);
}

// The sample counts are added and divided by the rate: 48 + 48 + 480 = 576 samples at 48 kHz is 12
// ms, and 2 ms without the 480. A rate of zero or less gives 0 instead of a division.
TEST (StatusLine, LatencyCountsCompensationOnlyWhenItIsOn)
{
    EXPECT_DOUBLE_EQ (status::latencyMs (48, 48, 480, true, 48000.0), 12.0);
    EXPECT_DOUBLE_EQ (status::latencyMs (48, 48, 480, false, 48000.0), 2.0);
    EXPECT_DOUBLE_EQ (status::latencyMs (0, 0, 480, true, 48000.0), 10.0) << "no device: compensation alone";
    EXPECT_EQ (status::latencyMs (48, 48, 480, true, 0.0), 0.0);
    EXPECT_EQ (status::latencyMs (48, 48, 480, true, -1.0), 0.0);
}

// One layout is named only when every counted channel agrees; a mixture is "Custom", and so is an
// empty list. Mixed channels also need the main input at -2, since the same channels with input 3
// are "Custom".
TEST (StatusLine, RoutingNamesTheLayoutOfTheShownChannels)
{
    auto oneToOne = [] (int i) { return ChannelRouting { i, false, false, true, i }; };
    auto mixed = [] (int i) { return ChannelRouting { i, false, true, false, -1 }; };
    auto rightHalf = [] (int i) { return ChannelRouting { i, true, true, false, 7 }; };

    struct Case { const char* what; std::vector<ChannelRouting> channels; int mainInput; const char* text; bool flag; };
    const Case cases[] {
        { "no channels", {}, -2, "Custom", false },
        { "all one-to-one", { oneToOne (0), oneToOne (1) }, -2, "1 to 1 \xc2\xb7 desk mixes", true },
        { "a right half is not counted", { oneToOne (0), rightHalf (1) }, -2, "1 to 1 \xc2\xb7 desk mixes", true },
        { "all mixed, main hears the channels", { mixed (0), mixed (1) }, -2, "Mixed in Pondera", false },
        { "all mixed, main hears an input", { mixed (0), mixed (1) }, 3, "Custom", false },
        { "one of each", { oneToOne (0), mixed (1) }, -2, "Custom", false },
    };
    for (const auto& c : cases)
    {
        const auto r = status::routingOf (c.channels, c.mainInput);
        EXPECT_EQ (r.text, juce::String::fromUTF8 (c.text)) << c.what;
        EXPECT_EQ (r.oneToOne, c.flag) << c.what;
    }
}

// The call also updates last, downwards as well as up. That is why the second 2 in a row is
// silent, while the 2 after the drop to 1 is reported again.
TEST (StatusLine, AFaultRiseIsReportedOncePerRise)
{
    int last = 0;
    std::vector<bool> reported;
    for (const int count : { 0, 2, 2, 1, 2, 0 })
        reported.push_back (status::faultsRose (count, last));
    EXPECT_EQ (reported, (std::vector<bool> { false, true, false, false, true, false }));
}

// At 48 kHz, 480 samples are exactly 10 ms and 479 just under, so the limit is inclusive. With the
// flag false, even 4800 samples bring no warning.
TEST (StatusLine, TheTooltipWarnsOfALongWaitOnlyFromTenMilliseconds)
{
    const auto plain = status::tooltip ("USB", 48000.0, 256, true, 479);
    EXPECT_EQ (plain, "USB  48.0 kHz, 256 samples");
    EXPECT_TRUE (status::tooltip ("USB", 48000.0, 256, true, 480).contains ("A plugin is adding 10.0 ms"));
    EXPECT_FALSE (status::tooltip ("USB", 48000.0, 256, false, 4800).contains ("A plugin"));
}
