// Offscreen renders of the mixer views, probed at points computed from the
// theme and the views' own layout: fault colours on insert slots, the send
// fader, and the selected strip. Set PONDERA_SHOTS to a folder to keep them.

#include "halvoui/LookGeometry.h"
#include "halvoui/Skin.h"
#include "tests/halvoui/UiTestSupport.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/ChannelStripView.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using namespace mixer_test;
using ui_test::distance;
namespace colour = cindral::theme::colour;

class SnapshotFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        engine.prepare (48000.0, 512, 8, 16);
    }

    juce::Image render (juce::Component& c, int w, int h)
    {
        c.setLookAndFeel (&look);
        c.setBounds (0, 0, w, h);
        auto image = c.createComponentSnapshot (c.getLocalBounds(), false);
        c.setLookAndFeel (nullptr);
        return image;
    }

    cindral::CindralLookAndFeel look;
    cindral::AudioEngine engine;
    RecordingActions actions { engine };
};

TEST_F (SnapshotFixture, SlotLampsShowFaultColours)
{
    auto& chain = engine.channels[0]->chain;
    addSlot (chain, "Healthy");
    addSlot (chain, "Hot").setFault (cindral::fault::Reason::tooMuchCpu);
    addSlot (chain, "Crashed").setFault (cindral::fault::Reason::sandboxCrashed);
    addSlot (chain, "Bypassed").bypassed = true;

    const juce::Colour expected[] { colour::thirdParty, colour::amber, colour::red, halvoui::skin (juce::Colour (0xff3a3d44)) };
    for (int i = 0; i < 4; ++i)
    {
        cindral::InsertSlotView view (0, i, actions);
        view.setBounds (0, 0, 150, 24);
        view.updateFrom (chain, 48000.0);
        const auto image = render (view, 150, 24);
        ui_test::keepShot (image, "slot-" + juce::String (i) + ".png");

        // The lamp's centre: x 10.5, y half the body height plus 0.5.
        const auto lamp = image.getPixelAt (10, (int) ((23.0f / 2.0f) + 0.5f));
        EXPECT_LE (distance (lamp, expected[i]), 12) << i;
        // Far from the lamp and the name: the slot body.
        EXPECT_LE (distance (image.getPixelAt (140, 12), colour::slot), 12) << i;
    }
}

TEST_F (SnapshotFixture, SendModeFaderCarriesTheBrassMarkerAndSelectedStripItsColour)
{
    cindral::ChannelStripView strip (engine, 0, actions);
    strip.setBounds (0, 0, 110, 700);

    const auto markerPixel = [&] (const juce::Image& image)
    {
        auto& f = strip.fader;
        const auto bounds = look.getSliderLayout (f).sliderBounds;
        const auto cap = halvoui::geometry::faderCap ((float) bounds.getX(), (float) bounds.getY(), (float) bounds.getWidth(),
                                                      (float) bounds.getHeight(),
                                                      (float) f.valueToProportionOfLength (f.getValue()));
        return image.getPixelAt (f.getX() + (int) cap.cap.getX() + 5, f.getY() + (int) cap.centreY);
    };

    engine.channels[0]->sends[1] = -10.0f;
    actions.mixTarget = 1;
    strip.refreshFader();
    strip.fader.setLookAndFeel (&look);
    const auto send = render (strip, 110, 700);
    ui_test::keepShot (send, "strip-send.png");
    EXPECT_LE (distance (markerPixel (send), colour::brass), 8);

    actions.mixTarget = -1;
    strip.refreshFader();
    const auto main = render (strip, 110, 700);
    EXPECT_GT (distance (markerPixel (main), colour::brass), 40);

    // The strip body between the header and the plug-in rows, left of every child.
    const juce::Point<int> body (4, strip.pluginsCaption.getY() + 4);
    EXPECT_LE (distance (main.getPixelAt (body.x, body.y), colour::strip), 6);
    strip.setSelected (true);
    const auto selected = render (strip, 110, 700);
    ui_test::keepShot (selected, "strip-selected.png");
    EXPECT_LE (distance (selected.getPixelAt (body.x, body.y), colour::stripSel), 6);
    EXPECT_EQ (strip.meterL.background, colour::stripSel);
    strip.fader.setLookAndFeel (nullptr);
}
} // namespace
