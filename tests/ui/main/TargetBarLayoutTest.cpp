// The mix-target bar at the window sizes a user meets, with every number of
// buses it can hold: no two of its controls overlap, every target keeps a
// way to be chosen, and every text the bar shows is whole, as the theme's
// own fonts measure it.

#include "halvoui/SymbolText.h"
#include "model/ChannelColours.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"
#include "ui/main/MainLayout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using R = juce::Rectangle<int>;

const juce::String oneToOne = juce::String::fromUTF8 ("Plug-ins on a desk \xc2\xb7 1 to 1  \xe2\x96\xbe");
const juce::String mixer = juce::String::fromUTF8 ("Mix in Pondera  \xe2\x96\xbe");
const juce::String countText = juce::String::fromUTF8 ("32 channels  \xe2\x96\xbe");

/** Bus names as the add-bus menu makes them, and a long one a user typed. */
juce::String busName (int b)
{
    static const char* const names[] { "IEM 1", "Wedge 2", "Livestream 3", "Wedge 4", "Drummer IEM", "Wedge 6",
                                       "Choir wedge left", "Lobby" };
    return names[b];
}

struct Bar
{
    std::vector<juce::String> labels;
    cindral::MainLayout window;
    const cindral::TargetBarLayout& bar() const { return window.bar; }
};

/** The window laid out as MainComponent lays it out, from real texts. */
Bar layOut (int width, int height, int buses, const juce::String& mode, int target)
{
    Bar out;
    out.labels.push_back ("Main L/R");
    for (int b = 0; b < buses; ++b)
        out.labels.push_back (busName (b));

    cindral::MainLayoutInput in;
    in.width = width;
    in.height = height;
    in.sceneArea = { 300, 0, 400, 72 };
    in.bar = cindral::measureTargetBar (out.labels, mode, countText, target > 0 ? busName (target - 1) : juce::String(),
                                        cindral::targetBarHeight);
    in.selectedTarget = target;
    in.paletteSize = (int) cindral::colours::palette().size();
    out.window = cindral::layoutMainWindow (in);
    return out;
}

/** The theme's own measure: the button's face at its height, 6 pixels each side. */
bool textFitsButton (const juce::String& text, R button)
{
    const auto font = cindral::CindralLookAndFeel::textButtonFont (button.getHeight());
    return halvoui::textWidth (font, text) + 2.0f * cindral::CindralLookAndFeel::buttonTextInset <= (float) button.getWidth();
}

class TargetBarAtEverySize : public ::testing::Test
{
protected:
    void SetUp() override { cindral::theme::startUp(); }
};

TEST_F (TargetBarAtEverySize, NoTwoControlsOverlapAndEveryTextIsWhole)
{
    const juce::Point<int> sizes[] { { 1000, 720 }, { 1440, 900 }, { 1920, 1080 }, { 1200, 800 } };
    for (const auto size : sizes)
        for (int buses = 0; buses <= 8; ++buses)
            for (const auto& mode : { oneToOne, mixer })
                for (const int target : { 0, buses })
                {
                    const auto l = layOut (size.x, size.y, buses, mode, target);
                    const auto& bar = l.bar();
                    const auto what = juce::String (size.x) + " x " + juce::String (size.y) + ", " + juce::String (buses)
                                      + " buses, target " + juce::String (target) + ", " + mode;
                    SCOPED_TRACE (what);

                    // Every control, with the text it shows; the caption and the painted note as areas.
                    std::vector<std::pair<R, juce::String>> controls {
                        { bar.addBus, "+ Add bus" }, { bar.modeButton, mode }, { bar.channelCount, countText },
                        { bar.audioIO, juce::String::fromUTF8 ("Audio I/O setup\xe2\x80\xa6") },
                    };
                    for (size_t i = 0; i < bar.targetButtons.size(); ++i)
                        if (! bar.targetButtons[i].isEmpty())
                            controls.push_back ({ bar.targetButtons[i], l.labels[i] });
                    if (! bar.more.isEmpty())
                        controls.push_back ({ bar.more, cindral::moreTargetsText ((int) bar.overflow.size()) });

                    // "MIXING FOR", painted in the caption's area.
                    EXPECT_LE (halvoui::textWidth (cindral::captionFont(), "MIXING FOR"), (float) bar.caption.getWidth());
                    std::vector<R> areas { bar.caption };
                    for (const auto& [r, text] : controls)
                    {
                        EXPECT_FALSE (r.isEmpty()) << text;
                        EXPECT_TRUE (textFitsButton (text, r)) << text << " in " << r.toString();
                        areas.push_back (r);
                    }
                    if (bar.swatchesVisible)
                        areas.push_back (bar.swatches);
                    if (! bar.sendsNote.isEmpty())
                        areas.push_back (bar.sendsNote);

                    const auto barArea = R (0, 0, l.window.targetBar.getWidth(), l.window.targetBar.getHeight());
                    for (size_t i = 0; i < areas.size(); ++i)
                    {
                        EXPECT_TRUE (barArea.contains (areas[i])) << areas[i].toString();
                        for (size_t j = i + 1; j < areas.size(); ++j)
                            EXPECT_FALSE (areas[i].intersects (areas[j])) << areas[i].toString() << " and " << areas[j].toString();
                    }

                    // Each bus has its own button or a place in the overflow, never both; the lit one a button.
                    ASSERT_EQ (bar.targetButtons.size(), (size_t) buses + 1);
                    EXPECT_FALSE (bar.targetButtons[0].isEmpty()) << "Main L/R";
                    for (int b = 1; b <= buses; ++b)
                    {
                        const bool overflows = std::count (bar.overflow.begin(), bar.overflow.end(), b) == 1;
                        EXPECT_NE (bar.targetButtons[(size_t) b].isEmpty(), ! overflows) << b;
                    }
                    EXPECT_EQ (bar.more.isEmpty(), bar.overflow.empty());
                    // The lit target keeps its button; only where even the other controls
                    // at their narrowest leave no room does the overflow button hold it.
                    const bool litHasButton = ! bar.targetButtons[(size_t) target].isEmpty();
                    if (size.x >= 1440 || buses <= 2)
                        EXPECT_TRUE (litHasButton) << "the lit target keeps its button";
                    else
                        EXPECT_TRUE (litHasButton || std::count (bar.overflow.begin(), bar.overflow.end(), target) == 1);

                    // The sends note whole or not at all.
                    if (! bar.sendsNote.isEmpty())
                        EXPECT_TRUE (cindral::textfit::fits (cindral::sendsNoteText (busName (target - 1)),
                                                             cindral::sendsNoteFont(), bar.sendsNote, 2));
                }
}

TEST_F (TargetBarAtEverySize, BusButtonsGiveWayBeforeTheOtherControls)
{
    struct Case { int width, height, buses; bool narrowed, overflow; };
    const Case cases[] {
        // The first size: four buses at full width, then narrower, then the overflow.
        { 1440, 900, 3, false, false }, { 1440, 900, 4, false, false }, { 1440, 900, 5, true, false },
        { 1440, 900, 6, true, true }, { 1440, 900, 8, true, true },
        { 1920, 1080, 8, false, false },
        { 1000, 720, 1, true, false }, { 1000, 720, 8, true, true },
    };
    for (const auto& c : cases)
    {
        const auto l = layOut (c.width, c.height, c.buses, oneToOne, 0);
        const auto& bar = l.bar();
        const auto what = juce::String (c.width) + " wide, " + juce::String (c.buses) + " buses";
        const auto full = layOut (3000, 1200, c.buses, oneToOne, 0).bar();

        bool narrowed = false;
        for (int b = 1; b <= c.buses; ++b)
            narrowed = narrowed || bar.targetButtons[(size_t) b].getWidth() < full.targetButtons[(size_t) b].getWidth();
        EXPECT_EQ (narrowed || ! bar.overflow.empty(), c.narrowed) << what;
        EXPECT_EQ (! bar.overflow.empty(), c.overflow) << what;

        // While a bus keeps a button of its own, nothing else has given way.
        const bool busShown = c.buses > 0 && bar.overflow.size() < (size_t) c.buses;
        if (busShown || c.buses == 0)
        {
            for (const auto& [mine, wanted] : { std::pair { bar.addBus, full.addBus }, { bar.modeButton, full.modeButton },
                                                { bar.channelCount, full.channelCount }, { bar.audioIO, full.audioIO },
                                                { bar.targetButtons[0], full.targetButtons[0] } })
                if (c.width >= 1440)
                    EXPECT_EQ (mine.getWidth(), wanted.getWidth()) << what << " " << mine.toString();
        }
    }
}

TEST_F (TargetBarAtEverySize, TheLitBusKeepsItsButtonAndTheRestOverflowInOrder)
{
    const auto l = layOut (1440, 900, 8, oneToOne, 8);
    const auto& bar = l.bar();
    ASSERT_FALSE (bar.overflow.empty());
    EXPECT_FALSE (bar.targetButtons[8].isEmpty());
    // The lit bus takes the last place, after the first buses in bar order.
    int lastShown = 0;
    for (int b = 1; b < 8; ++b)
        if (! bar.targetButtons[(size_t) b].isEmpty())
        {
            EXPECT_EQ (b, lastShown + 1) << "the first buses keep their places";
            lastShown = b;
        }
    EXPECT_GT (bar.targetButtons[8].getX(), bar.targetButtons[(size_t) lastShown].getRight());
    EXPECT_TRUE (std::is_sorted (bar.overflow.begin(), bar.overflow.end()));
    EXPECT_EQ (bar.overflow.size(), (size_t) (7 - lastShown));
    EXPECT_GT (bar.more.getX(), bar.targetButtons[8].getRight());
    EXPECT_GT (bar.addBus.getX(), bar.more.getRight());
}
} // namespace
