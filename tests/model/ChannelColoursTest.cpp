/*
 * Pins the colour palette and the rules that pick a colour from a channel's name. The palette
 * tests fix names, hints, values and order; the name tests then check how nameWords splits a name
 * and which colour colourForName gives it. Those later tests look up expected colours by palette
 * name, so a changed colour value fails in the palette test alone.
 */
#include "model/ChannelColours.h"

#include <gtest/gtest.h>

using namespace cindral;

TEST (ChannelColours, ThePaletteIsOneListOfTwelveBuiltOnce)
{
    const auto& first = colours::palette();
    const auto& second = colours::palette();
    // Compares addresses, not contents: both calls must return the same object.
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
    // Ends the test on a size mismatch, since the loop would otherwise read past the end of
    // expected.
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

namespace
{
juce::Colour paletteColour (const char* name)
{
    for (const auto& entry : colours::palette())
        if (entry.name == name)
            return entry.colour;
    // A gtest ASSERT can't be used in a function that returns a value, so the failure is recorded
    // and a transparent colour is returned.
    ADD_FAILURE() << "no palette entry " << name;
    return {};
}
} // namespace

TEST (ColourByName, NamesAreReadAsWholeUpperCaseWordsWithoutTrailingNumbers)
{
    struct Case { const char* name; juce::StringArray words; };
    // Digits at the end of a word are dropped, so "vox1" gives VOX and "A1 B" gives A and B. A
    // word made only of digits is kept whole, as in "12" or the 1 of "Lead Vox 1". Anything else
    // that is neither letter nor digit here separates words and leaves no empty ones.
    const Case cases[] {
        { "Lead Vox 1", { "LEAD", "VOX", "1" } },
        { "vox1", { "VOX" } },
        { "GTR12", { "GTR" } },
        { "12", { "12" } },
        { "Walk-in", { "WALK", "IN" } },
        { "Hi-Hat", { "HI", "HAT" } },
        { "  (Kick) / in ", { "KICK", "IN" } },
        { "A1 B", { "A", "B" } },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (colours::nameWords (c.name), c.words) << c.name;
}

TEST (ColourByName, TheFirstRuleInOrderWinsOnWholeWords)
{
    struct Case { const char* name; const char* colour; };   // colour "" means no match
    // Names with two matching words fix the rule order: "FX Vox" is Teal, so effects come before
    // vocals, and "Bass Vox" is Red, so vocals come before bass. "kick in" matches on KICK, but
    // "KICKIN" is one unknown word and gets nothing.
    const Case cases[] {
        { "Lead Vox 1", "Red" },   { "Lead Gtr", "Green" },  { "Bass Vox", "Red" },
        { "FX Vox", "Teal" },      { "Pastor Lav", "Pink" }, { "Walk-in", "Violet" },
        { "Hi-Hat", "Orange" },    { "HiHat", "Orange" },    { "Kick12", "Orange" },
        { "Talking drum", "Orange" },                        { "Talk", "Grey" },
        { "TB", "Grey" },          { "Keys", "Blue" },       { "sub", "Yellow" },
        { "Trumpet 2", "Lime" },   { "Click", "Violet" },    { "kick in", "Orange" },
        { "KICKIN", "" },          { "12", "" },             { "", "" },
        { "Audience L", "" },
    };
    for (const auto& c : cases)
    {
        const auto found = colours::colourForName (c.name);
        if (juce::String (c.colour).isEmpty())
            EXPECT_FALSE (found.has_value()) << c.name;
        else
            EXPECT_EQ (found.value_or (juce::Colour()), paletteColour (c.colour)) << c.name;
    }
}

// This samples words rather than covering every rule, so a new rule needs its word added here. A
// word without a match becomes transparent, which differs from both opaque colours and passes.
TEST (ColourByName, NoNameGivesTheTwoColoursWithoutAHint)
{
    // Indigo and Brass stand for nothing, so no rule may hand them out.
    for (const auto* name : { "Indigo", "Brass" })
        for (const auto* word : { "BRASS", "INDIGO", "VOX", "FX", "KICK", "BASS", "KEYS", "PC", "TB", "GTR", "LAV" })
            EXPECT_NE (colours::colourForName (word).value_or (juce::Colour()), paletteColour (name)) << word;
}
