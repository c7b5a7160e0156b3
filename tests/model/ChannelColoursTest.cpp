#include "model/ChannelColours.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (ChannelColours, ThePaletteIsOneListOfTwelveBuiltOnce)
{
    const auto& first = colours::palette();
    const auto& second = colours::palette();
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (first.size(), 12u);
}

TEST (ChannelColours, EveryEntryHasItsNameHintAndOpaqueColourInMenuOrder)
{
    struct Expected { const char* name; const char* hint; juce::uint32 argb; };
    const Expected expected[] {
        { "Red", "Vocals", 0xffe5676b },       { "Pink", "Speech", 0xffe77fb6 },
        { "Orange", "Drums", 0xffeb9150 },     { "Yellow", "Bass", 0xffe8c95a },
        { "Lime", "Strings & horns", 0xffb3d65f }, { "Green", "Guitars", 0xff6cc78a },
        { "Teal", "FX returns", 0xff4fc1b5 },  { "Blue", "Keys", 0xff6fa3ec },
        { "Indigo", "", 0xff8a8cf0 },          { "Violet", "Playback", 0xffb38ae6 },
        { "Brass", "", 0xffd4b072 },           { "Grey", "Talkback", 0xff9aa0aa },
    };

    const auto& palette = colours::palette();
    ASSERT_EQ (palette.size(), std::size (expected));
    for (size_t i = 0; i < palette.size(); ++i)
    {
        SCOPED_TRACE (expected[i].name);
        EXPECT_EQ (palette[i].name, juce::String (expected[i].name));
        EXPECT_EQ (palette[i].hint, juce::String (expected[i].hint));
        EXPECT_EQ (palette[i].colour.getARGB(), expected[i].argb);
        EXPECT_EQ (palette[i].colour.getAlpha(), 0xff);
    }
}
