// The audio I/O window: tabs, buttons, status and level dots, driven as a user does.

#include "tests/common/TestSupport.h"
#include "tests/ui/setup/SetupTestSupport.h"
#include "ui/setup/AudioIOPanel.h"
#include "ui/setup/AudioIOText.h"

using namespace cindral;

namespace
{
// A window over an engine with four channels, Kick at index 0 and Snare at index 1, and eight
// inputs and outputs at 48 kHz. The expected texts and row positions below depend on this setup.
class AudioIOWindow : public setup_test::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        useBand (8, 8);
    }

    /** A click on the row-label pane at x on the row at `row` (0-based, no scroll). */
    void clickLabel (AudioIOPanel& panel, int x, int row, juce::ModifierKeys mods = {})
    {
        auto& pane = panel.rowLabels();
        // Rows are 26 px high and the point lies 10 px into one: row 2 gives y = 62. The pane is
        // called directly, so x alone decides which part of the label is hit.
        pane.mouseDown (setup_test::mouseAt (pane, { (float) x, (float) (row * 26 + 10) }, mods));
    }
};
} // namespace

TEST (AudioIOText, DecayFallsByAFifthAndSnapsToZero)
{
    struct Case { float old, left, right, expected; };
    // The new level is the larger of the old one less a fifth and the louder side: 0.5 falls to
    // 0.4, while 0.1 jumps to 0.6. Very small results become exactly 0, as with 0.0012 * 0.8 =
    // 0.00096, so a meter comes to rest instead of fading for ever.
    const Case cases[] { { 0.5f, 0.0f, 0.0f, 0.4f }, { 0.1f, 0.3f, 0.2f, 0.3f }, { 0.1f, 0.0f, 0.6f, 0.6f },
                         { 0.0012f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0009f, 0.0f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (audioio::decayLevel (c.old, c.left, c.right), c.expected) << c.old << " " << c.left << " " << c.right;
    // A change of 0.0015 is too small to count as movement, one of 0.003 is enough.
    EXPECT_FALSE (audioio::levelMoved (0.5f, 0.5015f));
    EXPECT_TRUE (audioio::levelMoved (0.5f, 0.503f));
}

TEST_F (AudioIOWindow, StatusAndRemoveTexts)
{
    // Built from UTF-8 explicitly, because juce::String expects plain ASCII from a bare char
    // literal.
    const juce::String dot = juce::CharPointer_UTF8 ("\xc2\xb7");
    EXPECT_EQ (audioio::statusText (engine), "4 channels   " + dot + "   8 in  /  8 out   " + dot + "   48.0 kHz");
    engine.setChannelCount (1);
    EXPECT_TRUE (audioio::statusText (engine).startsWith ("1 channel   "));
    juce::String error;
    engine.setChannelCount (2);
    ASSERT_TRUE (engine.setChannelStereo (0, true, error));
    EXPECT_TRUE (audioio::statusText (engine).startsWith ("1 channel   ")) << "a pair is one channel";
    engine.prepare (48000.0, 256, 0, 0);
    engine.setChannelCount (0);
    EXPECT_TRUE (audioio::statusText (engine).startsWith ("0 channels   "));

    const int m = engine.addAuxBus ("Wedge 1", false, true);
    struct Case { std::set<int> selection; bool outputs; const char* text; };
    // One selected row is named, several are counted by the size of the selection, even where it
    // holds more mixes than were added. The channel count is 0 by now, yet record 1 still supplies
    // the name Snare.
    const Case cases[] { { {}, false, "Remove" },        { { 1 }, false, "Remove Snare" }, { { 0, 3 }, false, "Remove 2 channels" },
                         { {}, true, "Remove mix" },     { { m }, true, "Remove Wedge 1" }, { { 0, 1, 2 }, true, "Remove 3 mixes" } };
    for (const auto& c : cases)
        EXPECT_EQ (audioio::removeText (engine, c.selection, c.outputs), c.text);
}

TEST_F (AudioIOWindow, TabsSwitchTextsAndEmptyTheSelection)
{
    AudioIOPanel panel (engine, 0);
    EXPECT_EQ (panel.getWidth(), 1100);
    EXPECT_TRUE (panel.inputsButton().getToggleState());
    EXPECT_FALSE (panel.removeButton().isEnabled());
    EXPECT_EQ (panel.rowLabels().getWidth(), 348);

    // x = 40 falls in the name part of the label, which selects the row; the later click with the
    // command key adds row 3 to it.
    clickLabel (panel, 40, 1);
    EXPECT_EQ (panel.removeButton().getButtonText(), "Remove Snare");
    EXPECT_TRUE (panel.removeButton().isEnabled());
    clickLabel (panel, 40, 3, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (panel.removeButton().getButtonText(), "Remove 2 channels");

    std::vector<juce::String> asked;
    panel.onAddChannel = [&] (bool stereo) { asked.push_back (stereo ? "stereo" : "mono"); };
    panel.onAddSeveral = [&] { asked.push_back ("several"); };
    panel.addMonoButton().triggerClick();
    panel.addStereoButton().triggerClick();
    panel.addSeveralButton().triggerClick();
    // triggerClick only posts the click, so the callbacks have not run until the messages are
    // processed.
    testing_support::settleMessages (20);
    EXPECT_EQ (asked, (std::vector<juce::String> { "mono", "stereo", "several" }));

    juce::Array<int> removed;
    panel.onRemoveChannels = [&] (juce::Array<int> c) { removed = c; };
    panel.removeButton().triggerClick();
    testing_support::settleMessages (20);
    // All selected channels arrive in one call, as 0-based indices in ascending order.
    EXPECT_EQ (removed, (juce::Array<int> { 1, 3 }));

    panel.outputsButton().triggerClick();
    testing_support::settleMessages (20);
    EXPECT_EQ (panel.getTab(), 1);
    // The selection holds channel indices on the inputs tab and mix indices on the outputs tab, so
    // carrying it over would point at unrelated rows.
    EXPECT_TRUE (panel.grid().selection.empty());
    EXPECT_FALSE (panel.removeButton().isEnabled());
    EXPECT_EQ (panel.removeButton().getButtonText(), "Remove mix");
    EXPECT_EQ (panel.addMonoButton().getButtonText(), "+ Add mix (mono)");
    EXPECT_EQ (panel.addStereoButton().getButtonText(), "+ Add mix (stereo)");
    EXPECT_FALSE (panel.addSeveralButton().isVisible());
    // 36 px wider than on the inputs tab, the same distance by which the "none" part of the labels
    // moves right.
    EXPECT_EQ (panel.rowLabels().getWidth(), 384);
    EXPECT_TRUE (panel.outputsButton().getToggleState());

    std::vector<bool> mixes;
    panel.onAddMix = [&] (bool stereo) { mixes.push_back (stereo); };
    panel.addMonoButton().triggerClick();
    panel.addStereoButton().triggerClick();
    testing_support::settleMessages (20);
    EXPECT_EQ (mixes, (std::vector<bool> { false, true }));

    panel.showTab (7);
    EXPECT_EQ (panel.getTab(), 1) << "any value above 0 is the outputs tab";
}

TEST_F (AudioIOWindow, RemoveOnTheOutputsTabGoesFromTheHighestMix)
{
    const int a = engine.addAuxBus ("A", false, true);
    const int b = engine.addAuxBus ("B", true, true);
    AudioIOPanel panel (engine, 1);
    panel.grid().rebuild();
    // Rows: 4 channels, separator (30 px), Main, then the mixes.
    auto& pane = panel.rowLabels();
    // 4 * 26 + 30 + 26 = 160 is the top of the first mix. The clicks land at y = 165 and 191, and
    // Shift extends the selection from the first mix to the second.
    const float mixTop = 4 * 26 + 30 + 26;
    pane.mouseDown (setup_test::mouseAt (pane, { 40.0f, mixTop + 5.0f }));
    pane.mouseDown (setup_test::mouseAt (pane, { 40.0f, mixTop + 26.0f + 5.0f }, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (panel.grid().selection, (std::set<int> { a, b }));
    EXPECT_EQ (panel.removeButton().getButtonText(), "Remove 2 mixes");

    std::vector<int> removed;
    panel.onRemoveMix = [&] (int mix) { removed.push_back (mix); };
    panel.removeButton().triggerClick();
    testing_support::settleMessages (20);
    // Unlike channels, mixes are handed over one call at a time, the higher index first.
    EXPECT_EQ (removed, (std::vector<int> { b, a }));
    EXPECT_TRUE (panel.grid().selection.empty());
}

TEST_F (AudioIOWindow, ARefusedPatchShowsAmberForFiveSeconds)
{
    AudioIOPanel panel (engine, 1);
    engine.channels[0]->directOut = 4;
    // The output was set behind the panel's back, so the grid's list of used outputs must be
    // refreshed before the click can be refused.
    panel.grid().updateUsed();
    int changed = 0;
    panel.onChanged = [&] { ++changed; };

    // Main's row sits below the four channels and the separator.
    auto& grid = panel.grid();
    const float mainY = 4 * 26 + 30 + 10;
    // Columns are 34 px wide, so x = 141 is column 4. Main needs the pair 4 and 5, and Kick holds
    // 4, which the message counts from 1 as output 5.
    grid.mouseDown (setup_test::mouseAt (grid, { 4 * 34 + 5.0f, mainY }));
    EXPECT_EQ (changed, 0);
    EXPECT_EQ (panel.statusLabel().getText(), "Output 5 is Kick's. Main L/R and the mixes can only use the ones no channel uses.");
    EXPECT_EQ (panel.statusLabel().findColour (juce::Label::textColourId), theme::colour::amber);
    EXPECT_EQ (engine.mainBus.outLeft.load(), 0);

    // The panel stamps the message with its own clock; ticking relative to that stamp tests the
    // limit without waiting. Five seconds exactly is still inside, one millisecond more restores
    // the normal status.
    const auto shownAt = panel.statusShownAt;
    ASSERT_NE (shownAt, 0u);
    panel.tick (shownAt + 5000);
    EXPECT_TRUE (panel.statusLabel().getText().startsWith ("Output 5")) << "still shown at exactly five seconds";
    panel.tick (shownAt + 5001);
    EXPECT_EQ (panel.statusLabel().getText(), audioio::statusText (engine));
    EXPECT_EQ (panel.statusLabel().findColour (juce::Label::textColourId), theme::colour::text3);

    // x = 209 is column 6, and the pair 6 and 7 is free, so the same row now takes it and reports
    // one change.
    grid.mouseDown (setup_test::mouseAt (grid, { 6 * 34 + 5.0f, mainY }));
    EXPECT_EQ (changed, 1);
    EXPECT_EQ (engine.mainBus.outLeft.load(), 6);
    EXPECT_EQ (engine.mainBus.outRight.load(), 7);
}

TEST_F (AudioIOWindow, ResetInputsAndStereoPillGoThroughTheOwner)
{
    AudioIOPanel panel (engine, 0);
    engine.channels[0]->input = 5;
    engine.channels[2]->noInput = true;
    int changed = 0;
    std::vector<int> stereo;
    panel.onChanged = [&] { ++changed; };
    panel.onStereoToggled = [&] (int c) { stereo.push_back (c); };

    panel.resetButton().triggerClick();
    testing_support::settleMessages (20);
    // -1 stands for the channel's own input. The whole reset reports a single change, however many
    // channels it touched.
    EXPECT_EQ (engine.channels[0]->input.load(), -1);
    EXPECT_FALSE (engine.channels[2]->noInput.load());
    EXPECT_EQ (changed, 1);

    // x = 200 is in the width part of the label, which only calls onStereoToggled; x = 300 further
    // down is in the "none" part, which writes to the engine and counts as a change.
    clickLabel (panel, 200, 2);
    EXPECT_EQ (stereo, std::vector<int> { 2 });
    EXPECT_FALSE (engine.channels[2]->stereo.load()) << "the owner switches it, not the grid";

    clickLabel (panel, 300, 1);
    EXPECT_TRUE (engine.channels[1]->noInput.load());
    EXPECT_EQ (changed, 2);

    int resets = 0;
    // Resetting outputs is left to the owner, whereas the inputs were reset by the panel itself.
    panel.onResetOutputs = [&] { ++resets; };
    panel.showTab (1);
    panel.resetButton().triggerClick();
    testing_support::settleMessages (20);
    EXPECT_EQ (resets, 1);
}

TEST_F (AudioIOWindow, LevelDotsMoveOnlyOnTheInputsTab)
{
    AudioIOPanel panel (engine, 0);
    engine.channels[1]->peakLeft = 0.5f;
    panel.tick (1000);
    EXPECT_FLOAT_EQ (panel.grid().levels[1], 0.5f);
    EXPECT_FLOAT_EQ (engine.channels[1]->peakLeft.load(), 0.5f) << "peaks are read, not reset";
    EXPECT_EQ (panel.levelRepaints, 1);
    engine.channels[1]->peakLeft = 0.0f;
    // The peak has gone silent, so the shown level falls by a fifth, from 0.5 to 0.4.
    panel.tick (1066);
    EXPECT_FLOAT_EQ (panel.grid().levels[1], 0.4f);

    panel.showTab (1);
    const int repaints = panel.levelRepaints;
    engine.channels[1]->peakLeft = 0.9f;
    panel.tick (1132);
    EXPECT_FLOAT_EQ (panel.grid().levels[1], 0.4f) << "frozen on the outputs tab";
    EXPECT_EQ (panel.levelRepaints, repaints);

    panel.showTab (0);
    panel.tick (1198);
    EXPECT_FLOAT_EQ (panel.grid().levels[1], 0.9f);

    // A still level asks for no repaint.
    engine.channels[1]->peakLeft = 0.0f;
    engine.channels[1]->peakRight = 0.0f;
    // Without this the 0.9 from the last tick would start to decay and ask for a repaint of its
    // own.
    for (auto& l : panel.grid().levels)
        l = 0.0f;
    const int still = panel.levelRepaints;
    panel.tick (1264);
    EXPECT_EQ (panel.levelRepaints, still);
}

TEST_F (AudioIOWindow, RowLabelsScrollWithTheGrid)
{
    engine.setChannelCount (40);
    AudioIOPanel panel (engine, 0);
    // 260 px is exactly ten rows of 26, so a click 5 px down the label pane lands on content y =
    // 265, which is row 10.
    panel.viewport().setViewPosition (0, 260);
    EXPECT_EQ (panel.grid().viewPosition.y, 260) << "the viewport tells the panes where it is";

    auto& pane = panel.rowLabels();
    pane.mouseDown (setup_test::mouseAt (pane, { 40.0f, 5.0f }));
    EXPECT_EQ (panel.grid().selection, std::set<int> { 10 }) << "the label at the top is the tenth row down";

    // A positive wheel delta scrolls back up: 0.5 moves the view by 120 px, from 260 to 140.
    pane.mouseWheelMove (setup_test::mouseAt (pane, { 40.0f, 5.0f }), juce::MouseWheelDetails { 0.0f, 0.5f, false, false, false });
    EXPECT_EQ (panel.viewport().getViewPosition().y, 140) << "a wheel on the labels scrolls the grid";
}
