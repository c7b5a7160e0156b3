/*
 * Checks how each skin maps a base colour, and how a change of skin reaches the named palette, the
 * remembered colours and the colours stored in components. The first tests call the mapping
 * functions directly and need no shared state. The later ones use a fixture, because the current
 * skin, the hook and the set of remembered colours belong to the whole process and would carry
 * over from test to test. The table of literals pins the arithmetic itself; the tests that use
 * skinFor for their expected values check that the mapping was applied in the right place.
 */
#include "halvoui/Colours.h"
#include "halvoui/LookAndFeel.h"
#include "halvoui/Skin.h"
#include "halvoui/SkinChange.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using halvoui::SkinKind;
using halvoui::skinFor;

// The skins' HSB arithmetic is single precision and JUCE rounds its own way:
// a channel may differ from an exact reference by one step.
::testing::AssertionResult nearColour (juce::uint32 expected, juce::Colour actual)
{
    const juce::Colour e (expected);
    // The channels run from 0 to 255, so 0xc9 against 0xca passes and 0xc9 against 0xcb fails.
    // Alpha is held to the same limit as the three colours.
    const auto close = [] (int x, int y) { return std::abs (x - y) <= 1; };
    if (close (e.getAlpha(), actual.getAlpha()) && close (e.getRed(), actual.getRed())
        && close (e.getGreen(), actual.getGreen()) && close (e.getBlue(), actual.getBlue()))
        return ::testing::AssertionSuccess();
    // Both colours are printed as hexadecimal ARGB, so a failure can be compared digit by digit
    // with the table.
    return ::testing::AssertionFailure() << "expected " << juce::String::toHexString (expected)
                                         << ", got " << actual.toString();
}

/** Puts the process back on the Dark skin with an empty hook and nothing
    remembered, whatever the test before did. */
class SkinFixture : public ::testing::Test
{
protected:
    // Resetting on both sides matters: before, because an earlier test may have left another skin,
    // and after, because tests without this fixture run in the same process.
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        // The hook has to go before setSkin, which would run it. By the time of TearDown the
        // locals that a test's lambda captured by reference are gone.
        halvoui::onSkin() = nullptr;
        halvoui::setSkin (halvoui::SkinKind::dark);
        // A test may have filled the set to its cap, which would leave no room for the colours of
        // the next one.
        halvoui::detail::forgetRememberedColours();
    }
};

// One row of the table: `base` mapped by `kind` should give `expected`, within the one step
// nearColour allows. `why` names the rule the row stands for and is printed when it fails.
struct SkinCase
{
    SkinKind kind;
    // ARGB with alpha in the top byte, so 0x0effffff is white at alpha 14 of 255.
    juce::uint32 base;
    // Alpha results can be checked by hand: 14 times 1.1 is 15.4, stored as 0x0f; 128 times 0.45
    // is 57.6, stored as 0x3a; 14 times 2.2 is 30.8, stored as 0x1f.
    juce::uint32 expected;
    const char* why;
};

// Expected values worked out from the skin rules by an independent script.
const SkinCase skinCases[] {
    { SkinKind::bright, 0xff111110, 0xffc9c9c7, "Bright: a dark background becomes light" },
    { SkinKind::bright, 0x0effffff, 0x0f000000, "Bright: a light overlay becomes black at 1.1 times its alpha" },
    { SkinKind::bright, 0xffeee9e0, 0xff212020, "Bright: light text becomes dark (about 0.13)" },
    { SkinKind::bright, 0xffddb66e, 0xffb5955a, "Bright: a bright saturated accent is darkened to 0.82" },
    { SkinKind::bright, 0xfff5dda2, 0xff735306, "Bright: a bright pale accent is deepened to 0.45" },
    { SkinKind::bright, 0xff805020, 0xff805020, "Bright: a mid accent stays" },
    { SkinKind::bright, 0x80000000, 0x3a000000, "Bright: a shadow keeps 0.45 of its alpha" },
    { SkinKind::bright, 0xff000000, 0xffb2b2b2, "Bright: black becomes the grey of 0.7" },
    { SkinKind::bright, 0xffffffff, 0xff141414, "Bright: white becomes near black" },
    { SkinKind::grey, 0xff171614, 0xff3c3c3c, "Grey: bg2 becomes a pure grey" },
    { SkinKind::grey, 0xffa9a296, 0xffebebeb, "Grey: a dull light colour becomes a pure grey" },
    { SkinKind::grey, 0xff401008, 0xff9e6960, "Grey: a dark saturated colour keeps some colour" },
    { SkinKind::grey, 0x0effffff, 0x0effffff, "Grey: a light overlay stays" },
    { SkinKind::grey, 0xffddb66e, 0xffddb66e, "Grey: gold stays" },
    { SkinKind::slate, 0xff111110, 0xff242629, "Slate: a dark background turns blue-grey" },
    { SkinKind::slate, 0xffeee9e0, 0xffe7eaee, "Slate: light text is nearly grey" },
    { SkinKind::slate, 0xff401008, 0xff6c4741, "Slate: a dark saturated colour keeps some colour" },
    { SkinKind::slate, 0xffddb66e, 0xffddb66e, "Slate: gold stays" },
    { SkinKind::black, 0x0effffff, 0x1fffffff, "Black: a light overlay is white at 2.2 times its alpha" },
    { SkinKind::black, 0x80ffffff, 0x80ffffff, "Black: a light overlay is capped at alpha 0.5" },
    { SkinKind::black, 0x80000000, 0x80000000, "Black: a shadow stays" },
    { SkinKind::black, 0xff171614, 0xff0a0a0a, "Black: a dark background goes towards black" },
    { SkinKind::black, 0xff401008, 0xff3e2723, "Black: a dark saturated colour halves its saturation" },
    { SkinKind::black, 0xffeee9e0, 0xfff3eee5, "Black: light text keeps its tint" },
    { SkinKind::black, 0xff6e685e, 0xff858585, "Black: a dull mid colour loses its tint" },
    { SkinKind::black, 0xffddb66e, 0xffddb66e, "Black: gold stays" },
};

// Rows are independent and use EXPECT, so one wrong rule does not hide the results of the others.
TEST (Skin, EachSkinMapsColoursByItsRules)
{
    for (const auto& c : skinCases)
        EXPECT_TRUE (nearColour (c.expected, skinFor (c.kind, juce::Colour (c.base)))) << c.why;
}

// Compared exactly, without nearColour's tolerance: Dark must hand the colour back, not convert it
// to HSB and round it on the way.
TEST (Skin, DarkReturnsEveryColourUnchanged)
{
    // The fixed seed gives the same 2000 colours on each run, so a failure can be repeated.
    juce::Random random (7);
    for (int i = 0; i < 2000; ++i)
    {
        // All 32 bits are random, alpha included, so translucent colours are covered too.
        const juce::Colour c ((juce::uint32) random.nextInt());
        EXPECT_EQ (skinFor (halvoui::SkinKind::dark, c), c);
    }
}

TEST (Skin, CurvesInterpolateBetweenBreakpointsAndHoldTheirEnds)
{
    using halvoui::detail::Curve;
    using halvoui::detail::curveAt;

    // Inputs below 0 or above 1 must give the value at the nearer end: -0.5 on the bright curve
    // gives 0.70 like 0, and 1.7 gives 0.08 like 1. Between breakpoints the line is straight: 0.29
    // lies halfway from 0.25 to 0.33, so its 0.88 is the mean of 0.96 and 0.80.
    struct Case { Curve curve; float v; float expected; };
    const Case cases[] {
        { Curve::bright, 0.0f, 0.70f },    { Curve::bright, -0.5f, 0.70f },
        { Curve::bright, 0.25f, 0.96f },   { Curve::bright, 1.0f, 0.08f },
        { Curve::bright, 1.7f, 0.08f },    { Curve::bright, 0.29f, 0.88f },   // halfway 0.25..0.33
        { Curve::black, 0.035f, 0.0f },    { Curve::black, 0.535f, 0.62f },   // halfway 0.43..0.64
        { Curve::grey, 0.09f, 0.235f },    { Curve::grey, 0.105f, 0.2575f },
        { Curve::slate, 0.93f, 0.93f },    { Curve::slate, 0.965f, 0.965f },
        { Curve::slate, -1.0f, 0.11f },    { Curve::grey, 2.0f, 1.0f },
    };

    // The curve returns a float that is not yet rounded to a colour channel, so the tolerance can
    // be far smaller than one step of 255.
    for (const auto& c : cases)
        EXPECT_NEAR (curveAt (c.curve, c.v), c.expected, 1.0e-5f) << "v = " << c.v;
}

TEST_F (SkinFixture, SetSkinClampsUnknownKindsToBlack)
{
    // A number read from the settings or a menu, and a kind cast from one.
    for (int number : { 4, 5, 7, 1000, -1, -4 })
    {
        // Negative numbers go to Black as well, not to the nearest valid number, which would be 0
        // for Dark.
        EXPECT_EQ (halvoui::skinFromNumber (number), SkinKind::black) << number;
        // Going back to Dark first means that a setSkin which ignored the number would leave Dark
        // and fail, instead of passing on the Black of the round before.
        halvoui::setSkin (SkinKind::dark);
        halvoui::setSkin (static_cast<SkinKind> (number));
        EXPECT_EQ (halvoui::skinKind(), SkinKind::black) << number;
    }

    // The numbers the settings keep and the menu's item ids are made of.
    const std::pair<int, SkinKind> kept[] { { 0, SkinKind::dark }, { 1, SkinKind::bright }, { 2, SkinKind::grey },
                                            { 3, SkinKind::slate }, { 4, SkinKind::black } };
    // Each number must survive the trip to a kind and back, also by way of the current skin, or a
    // saved setting would come back as a different skin.
    for (const auto& [number, kind] : kept)
    {
        EXPECT_EQ (halvoui::skinFromNumber (number), kind) << number;
        EXPECT_EQ (halvoui::storedNumber (kind), number);
        halvoui::setSkin (halvoui::skinFromNumber (number));
        EXPECT_EQ (halvoui::storedNumber (halvoui::skinKind()), number);
    }
}

TEST_F (SkinFixture, SetSkinRecomputesThePaletteButInk)
{
    namespace c = halvoui::colours;
    // Runs through the five valid numbers, 0 for Dark to 4 for Black.
    for (int number = 0; number < 5; ++number)
    {
        const auto kind = halvoui::skinFromNumber (number);
        halvoui::setSkin (kind);
        // Ink is the one colour here compared with a fixed literal in every skin, since it must
        // not follow the mapping.
        EXPECT_EQ (c::ink.getARGB(), 0xff1b160du) << number;
        EXPECT_EQ (c::bg2, skinFor (kind, juce::Colour (c::base::bg2))) << number;
        EXPECT_EQ (c::well, skinFor (kind, juce::Colour (c::base::well))) << number;
        EXPECT_EQ (c::gold, skinFor (kind, juce::Colour (c::base::gold))) << number;
    }

    // Checked without skinFor as the reference: a pure grey has three equal channels.
    halvoui::setSkin (halvoui::SkinKind::grey);
    EXPECT_TRUE (c::bg2.isOpaque());
    EXPECT_EQ (c::bg2.getRed(), c::bg2.getGreen());
    EXPECT_EQ (c::bg2.getGreen(), c::bg2.getBlue());

    // Coming from Grey, where bg2 has lost its hue, Dark must restore the base values exactly.
    // That works only if the palette is computed from the base colours and not from the current
    // ones.
    halvoui::setSkin (halvoui::SkinKind::dark);
    EXPECT_EQ (c::obsidian.getARGB(), c::base::obsidian);
    EXPECT_EQ (c::hair.getARGB(), c::base::hair);
    EXPECT_EQ (c::rec.getARGB(), c::base::rec);
}

TEST_F (SkinFixture, SetSkinRunsTheHookLastWithThePaletteAlreadySet)
{
    int calls = 0;
    juce::Colour seen;
    // The colour is copied inside the hook, so `seen` shows the palette at the moment of the call.
    // Reading the palette after setSkin returned would say nothing about the order.
    halvoui::onSkin() = [&] { ++calls; seen = halvoui::colours::well; };

    halvoui::setSkin (halvoui::SkinKind::bright);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (seen, skinFor (halvoui::SkinKind::bright, juce::Colour (halvoui::colours::base::well)));
}

TEST_F (SkinFixture, SkinRemembersBaseColoursUpToTheCap)
{
    // Bright is used because Dark returns its input, which would not show that skin applies the
    // current mapping.
    halvoui::setSkin (halvoui::SkinKind::bright);
    const juce::Colour base (0xff123456);
    EXPECT_EQ (halvoui::skin (base), skinFor (halvoui::SkinKind::bright, base));
    const auto before = halvoui::detail::rememberedColourCount();
    // Asking for the same colour again must not take up a second place in the set.
    halvoui::skin (base);
    EXPECT_EQ (halvoui::detail::rememberedColourCount(), before);

    // The count ends the loop, not `i`, so it works for any cap and however many colours are
    // already held. Each `i` gives a new colour at alpha 0x80 or above, which is what makes the
    // count grow.
    for (juce::uint32 i = 0; halvoui::detail::rememberedColourCount() < halvoui::maxRememberedColours; ++i)
        halvoui::skin (juce::Colour (0x80000000u | i));

    const juce::Colour late (0xff654321);
    EXPECT_EQ (halvoui::skin (late), skinFor (halvoui::SkinKind::bright, late)) << "still mapped past the cap";
    // A full set turns new colours away and neither grows nor drops old ones to make room.
    EXPECT_EQ (halvoui::detail::rememberedColourCount(), halvoui::maxRememberedColours);
}

/** A window on the desktop holding components with stored colours. */
struct StoredColours
{
    StoredColours()
    {
        window.setSize (200, 100);
        // As a plain component: a debug build of JUCE hides the window's own
        // overloads of this call.
        static_cast<juce::Component&> (window).addAndMakeVisible (outer);
        // One level deeper than `outer`, so a rewrite that stopped at the window's direct children
        // would miss it.
        outer.addAndMakeVisible (inner);
    }


    // `true` puts the window on the desktop; changeSkin is given no component to start from.
    // Declared before the two components, the window is destroyed after them, and each leaves its
    // parent in its own destructor.
    juce::ResizableWindow window { "skin test", true };
    juce::Component outer, inner;
};

TEST_F (SkinFixture, ChangeSkinRewritesStoredColoursAndBackAgain)
{
    halvoui::LookAndFeel lookAndFeel;
    StoredColours ui;

    // Not a named palette colour, so it can be recognised later only because it passes through
    // skin below.
    const juce::Colour literal (0xff303a44);
    const juce::Colour untouched (0xff0a1b2c);
    // Under Dark skin returns the colour unchanged; the call matters because it makes the base
    // colour known for the later rewrite.
    ui.outer.setColour (juce::Label::textColourId, halvoui::skin (halvoui::colours::gold));
    ui.inner.setColour (juce::Label::backgroundColourId, halvoui::skin (literal));
    ui.inner.setColour (juce::Label::outlineColourId, untouched);

    halvoui::changeSkin (halvoui::SkinKind::bright, lookAndFeel);
    EXPECT_EQ (halvoui::skinKind(), halvoui::SkinKind::bright);
    EXPECT_EQ (ui.outer.findColour (juce::Label::textColourId), skinFor (halvoui::SkinKind::bright, juce::Colour (halvoui::colours::base::gold)));
    EXPECT_EQ (ui.inner.findColour (juce::Label::backgroundColourId), skinFor (halvoui::SkinKind::bright, literal));
    EXPECT_EQ (ui.inner.findColour (juce::Label::outlineColourId), untouched) << "a colour that never went through skin stays";
    // The look-and-feel has to be filled again from the new palette, as it holds copies of the
    // colours.
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId), halvoui::colours::bg3);
    EXPECT_EQ (ui.window.findColour (juce::ResizableWindow::backgroundColourId), halvoui::colours::bg1);
    EXPECT_TRUE (ui.window.isOpaque());

    // The way back is compared exactly: the Bright values were rounded, so the original must come
    // from the base colour and not from reversing the mapping.
    halvoui::changeSkin (halvoui::SkinKind::dark, lookAndFeel);
    EXPECT_EQ (ui.outer.findColour (juce::Label::textColourId).getARGB(), halvoui::colours::base::gold);
    EXPECT_EQ (ui.inner.findColour (juce::Label::backgroundColourId), literal);
}

TEST_F (SkinFixture, ChangeSkinToTheCurrentKindDoesNothing)
{
    halvoui::LookAndFeel lookAndFeel;
    StoredColours ui;
    ui.outer.setColour (juce::Label::textColourId, halvoui::skin (halvoui::colours::gold));

    // Done before the hook is installed, so that `hookCalls` counts just the calls that follow.
    halvoui::changeSkin (halvoui::SkinKind::black, lookAndFeel);

    int hookCalls = 0;
    halvoui::onSkin() = [&] { ++hookCalls; };
    // Red is a marker: filling the look-and-feel from the palette again would overwrite it with
    // bg3.
    lookAndFeel.setColour (juce::TextButton::buttonColourId, juce::Colours::red);

    halvoui::changeSkin (static_cast<SkinKind> (9), lookAndFeel);  // clamps to Black, the current kind
    EXPECT_EQ (hookCalls, 0);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonColourId), juce::Colours::red) << "no re-application";

    // A real change does run the hook, which shows that the zero above was not due to a hook that
    // never fires.
    halvoui::changeSkin (halvoui::SkinKind::grey, lookAndFeel);
    EXPECT_EQ (hookCalls, 1);
}

TEST_F (SkinFixture, NamedColoursAreRewrittenEvenPastTheCap)
{
    halvoui::LookAndFeel lookAndFeel;
    StoredColours ui;

    // Fills the set first, so neither of the two colours stored below can get a place in it.
    for (juce::uint32 i = 0; halvoui::detail::rememberedColourCount() < halvoui::maxRememberedColours; ++i)
        halvoui::skin (juce::Colour (0x40000000u | i));

    const juce::Colour late (0xff3a3026);
    // A named colour is found through the palette's base values and does not depend on the set.
    ui.outer.setColour (juce::Label::textColourId, halvoui::skin (juce::Colour (halvoui::colours::base::text2)));
    ui.inner.setColour (juce::Label::textColourId, halvoui::skin (late));

    halvoui::changeSkin (halvoui::SkinKind::slate, lookAndFeel);
    EXPECT_EQ (ui.outer.findColour (juce::Label::textColourId), skinFor (halvoui::SkinKind::slate, juce::Colour (halvoui::colours::base::text2)));
    // `late` was stored under Dark, so the value it keeps is its base colour.
    EXPECT_EQ (ui.inner.findColour (juce::Label::textColourId), late) << "not remembered once the set is full";
}
} // namespace
