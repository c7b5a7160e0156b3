/*
 * Checks what a master panel shows for one channel and for the main bus, using an actual engine
 * with stub plug-ins in the chain. The panel does not follow the engine by itself here: a test
 * changes engine, slot or bus state, calls refresh(), and then reads the rows, texts, colours and
 * visibility. The routing line skips that step, because a static function builds it from the
 * engine on the spot. Input goes the other way, with tests calling the panel's edit and
 * right-click callbacks directly and reading the engine or the opened menu.
 */
#include "ui/MasterPanel.h"

#include "halvoui/Skin.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using cindral::MasterPanel;
using namespace mixer_test;
namespace colour = cindral::theme::colour;

/** A sandboxed plug-in as the panel sees it: healthy, but late now and then. */
class LatePlugin : public QuietPlugin, public cindral::SandboxHealth
{
public:
    bool hasFailed() const noexcept override { return false; }
    bool isStalled() const noexcept override { return false; }
    // Reads a plain field, so a test can raise the count on a plug-in the slot already owns.
    int getMissedChunks() const noexcept override { return missed; }
    int missed = 0;
};

class PanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::theme::startUp();
        // The 48000 Hz rate fixes the milliseconds expected below: 96 samples / 48000 = 2.00 ms.
        engine.prepare (48000.0, 512, 8, 16);
        panel.setBounds (0, 0, 320, 900);
        panel.channel = 2;
    }

    // Must name the same channel as panel.channel in SetUp, or the tests would edit a chain the
    // panel is not showing.
    cindral::Channel& ch() { return *engine.channels[2]; }

    // Declared before actions and panel because both are built from it; members are destroyed in
    // reverse order, so it also outlives them.
    cindral::AudioEngine engine;
    RecordingActions actions { engine };
    MasterPanel panel { engine, actions };
};

TEST_F (PanelFixture, RoutingLine)
{
    const auto arrow = juce::String::fromUTF8 ("  \xe2\x86\x92  ");
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    ch().toMain = true;
    EXPECT_EQ (MasterPanel::routingLineFor (engine, 2), "In 3" + arrow + "Main");
    // Outputs count from zero in the engine and from one on screen, so 8 reads "Out 9"; -1 further
    // down means no direct output.
    ch().directOut = 8;
    ch().directOutPre = true;
    EXPECT_EQ (MasterPanel::routingLineFor (engine, 2), "In 3" + arrow + "Main + Out 9" + dot + "before the fader");
    ch().toMain = false;
    ch().directOutPre = false;
    EXPECT_EQ (MasterPanel::routingLineFor (engine, 2), "In 3" + arrow + "Out 9" + dot + "after the fader" + dot + "not to Main");
    // A stereo channel names both inputs, index 2 becoming "In 3-4". With Main off and no direct
    // output, nothing is left to list but "nowhere".
    ch().stereo = true;
    ch().directOut = -1;
    EXPECT_EQ (MasterPanel::routingLineFor (engine, 2), "In 3-4" + arrow + "nowhere");
    ch().noInput = true;
    EXPECT_TRUE (MasterPanel::routingLineFor (engine, 2).startsWith ("No input"));
}

TEST_F (PanelFixture, RowsStatusesAndChainLatency)
{
    auto& chain = ch().chain;
    addSlot (chain, "Fine", "Other Maker", 96);
    // Shown as a rounded whole percentage: 0.126 gives 13%.
    chain.getSlot (0)->cpuLoad = 0.126f;
    addSlot (chain, "Gone", "Other Maker", 0, false);
    addSlot (chain, "Crash").setFault (cindral::fault::Reason::sandboxCrashed);
    addSlot (chain, "Stall").setFault (cindral::fault::Reason::sandboxStalled);
    addSlot (chain, "Hot").setFault (cindral::fault::Reason::tooMuchCpu);
    // Its 144 samples must stay out of the chain total while it is bypassed, which is why the
    // first total is 2.00 ms and not 5.00 ms.
    addSlot (chain, "Own", "Halvo Audio", 144).bypassed = true;
    panel.refresh();

    ASSERT_EQ (panel.rows.size(), 6);
    struct Expect { const char* status; juce::Colour c; };
    const Expect expected[] { { "13%  2.00 ms", colour::thirdParty }, { "offline", colour::red }, { "crashed", colour::red },
                              { "not responding", colour::red }, { "auto-bypassed", colour::amber },
                              { "off", halvoui::skin (juce::Colour (0xff3a3d44)) } };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (panel.rows[i].status, expected[i].status) << i;
        EXPECT_EQ (panel.rows[i].colour, expected[i].c) << i;
    }
    EXPECT_EQ (panel.latencyText, "2.00 ms");
    EXPECT_FALSE (panel.latencyHigh);

    chain.getSlot (5)->bypassed = false;  // 96 + 144 = 240 samples = 5.00 ms
    panel.refresh();
    EXPECT_EQ (panel.latencyText, "5.00 ms");
    EXPECT_TRUE (panel.latencyHigh);

    // Switching the chain's effects off drops all latency and turns a playing row to "off", but a
    // crashed row keeps its fault, so the failure stays visible.
    chain.fxOff = true;
    panel.refresh();
    EXPECT_EQ (panel.latencyText, "0.00 ms");
    EXPECT_EQ (panel.rows[0].status, "off");
    EXPECT_EQ (panel.rows[2].status, "crashed");
}

TEST_F (PanelFixture, ASandboxedPluginLateNowAndThenKeepsPlayingAndShowsWhatItMissed)
{
    auto& chain = ch().chain;
    auto& slot = addSlot (chain, "Late");
    auto plugin = std::make_unique<LatePlugin>();
    // Ownership moves into the slot below; this pointer stays usable only while the slot keeps the
    // plug-in.
    auto* late = plugin.get();
    late->setLatencySamples (96);
    // Replaces the QuietPlugin that addSlot loaded.
    slot.setPlugin (std::move (plugin));
    slot.cpuLoad = 0.04f;
    addSlot (chain, "Stall").setFault (cindral::fault::Reason::sandboxStalled);

    panel.refresh();
    ASSERT_EQ (panel.rows.size(), 2);
    EXPECT_EQ (panel.rows[0].status, "4%  2.00 ms") << "nothing missed, nothing said";

    late->missed = 37;
    panel.refresh();
    EXPECT_EQ (panel.rows[0].status, "4%  37 missed  2.00 ms");
    EXPECT_EQ (panel.rows[0].colour, colour::thirdParty) << "a late plug-in is no failed one";
    EXPECT_EQ (panel.rows[1].status, "not responding");
    EXPECT_EQ (panel.latencyText, "2.00 ms") << "it still counts in the chain's latency";
}

TEST_F (PanelFixture, MainOffDimsAndLevelEntryClamps)
{
    // Negative inputs are special values: -1 reads "None" and switches the main section off, -2
    // reads "Channels" and leaves it on.
    engine.mainBus.input = -1;
    panel.refresh();
    EXPECT_TRUE (panel.mainOff);
    EXPECT_EQ (panel.inputButton.getButtonText(), "None");
    // JUCE keeps a component's alpha in eight bits, so 0.3 comes back as a nearby step and needs a
    // tolerance.
    EXPECT_NEAR (panel.fader.getAlpha(), 0.3f, 0.01f);
    EXPECT_NEAR (panel.levelLabel.getAlpha(), 0.4f, 0.01f);
    EXPECT_FALSE (panel.noticeArea.isEmpty());

    engine.mainBus.input = -2;
    panel.refresh();
    EXPECT_FALSE (panel.mainOff);
    EXPECT_EQ (panel.inputButton.getButtonText(), "Channels");
    EXPECT_TRUE (panel.noticeArea.isEmpty());
    EXPECT_FLOAT_EQ (panel.fader.getAlpha(), 1.0f);

    // Entries above the top of the range are held at 10 dB. Text without a number leaves the
    // stored level as it was.
    panel.levelLabel.onEdit ("+20");
    EXPECT_FLOAT_EQ (engine.masterDb.load(), 10.0f);
    panel.levelLabel.onEdit ("loud");
    EXPECT_FLOAT_EQ (engine.masterDb.load(), 10.0f);
    EXPECT_EQ (panel.levelLabel.getText(), cindral::theme::formatDb (10.0f));
}

TEST_F (PanelFixture, RightClicksGoToTheRightMenu)
{
    panel.refresh();
    juce::String opened;
    panel.onMainMenu = [&] (juce::Component&) { opened = "main"; };
    panel.onChannelMenu = [&] (juce::Component&) { opened = "channel"; };
    // The fader's bounds are in panel coordinates and are used as catcher coordinates, so the
    // catcher has to share the panel's origin.
    const auto inMain = panel.fader.getBounds().getCentre();
    EXPECT_FALSE (panel.catcher.passThrough (inMain));
    panel.catcher.onRightClick (mouseAt (panel.catcher, inMain.toFloat(), rightButton));
    EXPECT_EQ (opened, "main");
    EXPECT_EQ (panel.menuAnchor.getBounds(), juce::Rectangle<int> (inMain.x, inMain.y, 1, 1));
    panel.catcher.onRightClick (mouseAt (panel.catcher, { 30.0f, 30.0f }, rightButton));
    EXPECT_EQ (opened, "channel");
    // Over a button the catcher must let the click through, or the button would never receive it.
    EXPECT_TRUE (panel.catcher.passThrough (panel.audioButton.getBounds().getCentre()));
}
} // namespace
