// The patch grid's click rules as tables against a real engine.

#include "model/ChannelOps.h"
#include "tests/ui/setup/SetupTestSupport.h"
#include "ui/setup/PatchRules.h"

using namespace cindral;
using namespace cindral::patch;

namespace
{
// Six mono channels, Ch1 to Ch6, on eight inputs and outputs. Indices and columns count from 0
// while names and messages count from 1, so index 1 is Ch2 and column 5 is output 6.
class PatchFixture : public setup_test::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        engine.prepare (48000.0, 256, 8, 8);
        engine.setChannelCount (6);
        for (int c = 0; c < 6; ++c)
            engine.channels[(size_t) c]->name = "Ch" + juce::String (c + 1);
    }

    // One entry per column, holding the name of the channel that uses it, or an empty string when
    // it is free.
    juce::StringArray used (Tab tab)
    {
        return tab == Tab::inputs ? channelops::inputsUsedByChannels (engine) : channelops::outputsUsedByChannels (engine);
    }

    // The list of used columns is built anew for each click, so earlier writes in the same test
    // count.
    Outcome click (Row row, int column, Tab tab) { return clickBox (engine, row, column, tab, used (tab)); }

    Row ch (int i) { return { RowKind::channel, i }; }
    Row mix (int i) { return { RowKind::mix, i }; }
    // Main is a single row, so its index is -1 and carries no meaning.
    Row mainRow() { return { RowKind::main, -1 }; }
};
} // namespace

TEST (PatchPairs, StartsStayInsideAndOutputsStartEven)
{
    struct Case { int column, columns, input, output; };
    // An input pair starts at the clicked column, moved back only if its partner would fall
    // outside: 3 of 8 stays 3, 7 of 8 becomes 6. An output pair starts on the even column at or
    // below the click and must also fit: 3 of 8 becomes 2, and 4 of 5 becomes 2, as column 5 does
    // not exist.
    const Case cases[] {
        { 0, 8, 0, 0 }, { 3, 8, 3, 2 }, { 7, 8, 6, 6 },   // the last column takes the last two
        { 4, 5, 3, 2 },                                   // five outputs: the fifth takes the third and fourth
        { 1, 2, 0, 0 }, { 2, 3, 1, 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (inputPairStart (c.column, c.columns), c.input) << c.column << "/" << c.columns;
        EXPECT_EQ (outputPairStart (c.column, c.columns), c.output) << c.column << "/" << c.columns;
    }
}

TEST_F (PatchFixture, ChannelBoxesPatchInputsAndDirectOuts)
{
    juce::String error;
    // Channel 2 becomes a pair with channel 3 as its right half, which then has no row of its own.
    ASSERT_TRUE (engine.setChannelStereo (2, true, error)) << error;
    engine.channels[0]->noInput = true;

    EXPECT_EQ (click (ch (0), 5, Tab::inputs).kind, Outcome::Kind::written);
    EXPECT_EQ (engine.channels[0]->input.load(), 5);
    EXPECT_FALSE (engine.channels[0]->noInput.load()) << "patching an input ends no-input";

    click (ch (2), 7, Tab::inputs);
    EXPECT_EQ (engine.channels[2]->input.load(), 6) << "a stereo channel in the last column takes the last two";
    click (ch (2), 3, Tab::inputs);
    EXPECT_EQ (engine.channels[2]->input.load(), 3) << "a stereo input may start on an odd column";

    click (ch (1), 5, Tab::outputs);
    EXPECT_EQ (engine.channels[1]->directOut.load(), 5);
    click (ch (2), 5, Tab::outputs);
    EXPECT_EQ (engine.channels[2]->directOut.load(), 4) << "a stereo direct out snaps to the even output below";
    engine.channels[2]->directOutPre = true;
    click (ch (2), 1, Tab::outputs);
    EXPECT_TRUE (engine.channels[2]->directOutPre.load()) << "other routing fields stay";

    // Clicks that no longer fit the engine are ignored.
    const int before = engine.channels[1]->directOut.load();
    // A click can come from a grid drawn before the engine changed, so a row or column that does
    // not exist now is ignored and nothing is written. Column 8 is the first one past eight
    // outputs.
    EXPECT_EQ (click (ch (1), 8, Tab::outputs).kind, Outcome::Kind::ignored) << "beyond the outputs";
    EXPECT_EQ (click (ch (3), 1, Tab::outputs).kind, Outcome::Kind::ignored) << "the right half of a pair is no row";
    EXPECT_EQ (click (ch (40), 1, Tab::outputs).kind, Outcome::Kind::ignored) << "a channel past the count";
    EXPECT_EQ (click (mix (3), 1, Tab::outputs).kind, Outcome::Kind::ignored) << "a mix place not in use";
    EXPECT_EQ (engine.channels[1]->directOut.load(), before);
    EXPECT_EQ (engine.channels[3]->directOut.load(), -1);
}

TEST_F (PatchFixture, StereoRowsIgnoreGridsOfOneColumn)
{
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (0, true, error));
    // A pair needs two columns. With one left, a stereo row has nowhere to go, and the stored
    // input 4 stays as it was even though that column no longer exists.
    engine.prepare (48000.0, 256, 1, 1);
    engine.channels[0]->input = 4;
    EXPECT_EQ (click (ch (0), 0, Tab::inputs).kind, Outcome::Kind::ignored);
    EXPECT_EQ (engine.channels[0]->input.load(), 4);
    EXPECT_EQ (click (mainRow(), 0, Tab::outputs).kind, Outcome::Kind::ignored);
    EXPECT_EQ (click (ch (2), 0, Tab::outputs).kind, Outcome::Kind::written) << "a mono channel still patches";
}

TEST_F (PatchFixture, MainAndMixesTakeOnlyWhatNoChannelUses)
{
    const int wedge = engine.addAuxBus ("Wedge 1", false, true);
    const int inEar = engine.addAuxBus ("IEM", true, true);
    engine.channels[1]->directOut = 5;   // Ch2 on output 6

    EXPECT_EQ (click (mix (wedge), 6, Tab::outputs).kind, Outcome::Kind::written);
    EXPECT_EQ (engine.auxBuses[(size_t) wedge]->outLeft.load(), 6);
    // -1 means no output.
    EXPECT_EQ (engine.auxBuses[(size_t) wedge]->outRight.load(), -1) << "a mono mix has no right output";

    engine.mainBus.outLeft = 0;
    engine.mainBus.outRight = 1;
    // A row wanting a pair is refused if either half belongs to a channel: Main at column 5 and
    // the stereo mix at column 4 both need 4 and 5, and Ch2 holds 5. On the inputs tab each
    // unpatched channel uses the input of its own index, hence Ch4 on column 3.
    struct Case { Row row; int column; Tab tab; const char* message; };
    const Case refused[] {
        { mainRow(), 5, Tab::outputs, "Output 6 is Ch2's. Main L/R and the mixes can only use the ones no channel uses." },
        // The pair 5-6 is refused for its first half: the number names the taken one.
        { mix (inEar), 4, Tab::outputs, "Output 6 is Ch2's. Main L/R and the mixes can only use the ones no channel uses." },
        { mix (wedge), 5, Tab::outputs, "Output 6 is Ch2's. Main L/R and the mixes can only use the ones no channel uses." },
        { mix (wedge), 3, Tab::inputs, "Input 4 is Ch4's. Main L/R and the mixes can only use the ones no channel uses." },
        { mainRow(), 2, Tab::inputs, "Input 3 is Ch3's. Main L/R and the mixes can only use the ones no channel uses." },
    };
    for (const auto& c : refused)
    {
        const auto outcome = click (c.row, c.column, c.tab);
        EXPECT_EQ (outcome.kind, Outcome::Kind::refused) << c.message;
        EXPECT_EQ (outcome.message, c.message);
    }
    // A refusal leaves left, right and input all untouched; no half of a pair may be written.
    EXPECT_EQ (engine.mainBus.outLeft.load(), 0) << "nothing written";
    EXPECT_EQ (engine.mainBus.outRight.load(), 1);
    EXPECT_EQ (engine.auxBuses[(size_t) wedge]->outLeft.load(), 6);
    EXPECT_EQ (engine.mainBus.input.load(), -2);

    // Free columns: Main and a stereo mix take even output pairs, any input pair.
    EXPECT_EQ (click (mainRow(), 7, Tab::outputs).kind, Outcome::Kind::written);
    EXPECT_EQ (engine.mainBus.outLeft.load(), 6);
    EXPECT_EQ (engine.mainBus.outRight.load(), 7);
    // Six channels on their own inputs hold columns 0 to 5. With two left, only 0 and 1 are taken,
    // so the pair 5 and 6 becomes free, and an input pair may start on an odd column.
    engine.setChannelCount (2);
    EXPECT_EQ (click (mix (inEar), 5, Tab::inputs).kind, Outcome::Kind::written);
    EXPECT_EQ (engine.auxBuses[(size_t) inEar]->input.load(), 5);
    EXPECT_EQ (click (mix (inEar), 7, Tab::inputs).kind, Outcome::Kind::written);
    EXPECT_EQ (engine.auxBuses[(size_t) inEar]->input.load(), 6);
}

TEST_F (PatchFixture, BlockedColumnsCountThePartner)
{
    // Columns 1 and 4 are taken.
    const juce::StringArray usedList { "", "Kick", "", "", "Snare" };
    struct Case { int column; bool pair; Tab tab; bool blocked; };
    // For outputs the pair is first moved to its even start, so 3 checks 2 and 3 and is free,
    // while 5 checks 4 and 5 and is blocked. For inputs it starts where clicked, so 3 checks 3 and
    // 4 and is blocked. Columns past the end of the list count as free.
    const Case cases[] {
        { 1, false, Tab::outputs, true },  { 0, false, Tab::outputs, false }, { 0, true, Tab::outputs, true },
        { 2, true, Tab::outputs, false },  { 3, true, Tab::outputs, false },  { 5, true, Tab::outputs, true },
        { 0, true, Tab::inputs, true },    { 3, true, Tab::inputs, true },    { 2, true, Tab::inputs, false },
        { 5, true, Tab::inputs, false },   { 9, true, Tab::inputs, false },   // beyond the list: free
    };
    for (const auto& c : cases)
        EXPECT_EQ (isBlocked (usedList, c.column, c.pair, c.tab), c.blocked)
            << c.column << (c.pair ? " pair " : " single ") << (c.tab == Tab::inputs ? "inputs" : "outputs");

    engine.channels[0]->directOut = 1;
    const int m = engine.addAuxBus ("Mix", true, false);
    const Row row = mix (m);
    const auto outs = used (Tab::outputs);
    // Three cases for a stereo mix: the column itself is taken, so its user is named; the column
    // is free but its partner is not; or the whole pair is free and just the number is shown.
    EXPECT_EQ (tooltipFor (engine, &row, 1, Tab::outputs, outs), "Output 2  (used by Ch1)");
    EXPECT_EQ (tooltipFor (engine, &row, 0, Tab::outputs, outs), "Output 1  (its pair is used by a channel)");
    EXPECT_EQ (tooltipFor (engine, &row, 2, Tab::outputs, outs), "Output 3");
    const Row channelRow = ch (2);
    EXPECT_EQ (tooltipFor (engine, &channelRow, 1, Tab::outputs, outs), "Output 2") << "channels are never blocked";
    // No row under the mouse and a column beyond the outputs give an empty tooltip.
    EXPECT_EQ (tooltipFor (engine, nullptr, 30, Tab::outputs, outs), "");
}

TEST_F (PatchFixture, LitBoxesFollowTheRouting)
{
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (2, true, error));
    engine.channels[0]->input = 4;
    engine.channels[1]->noInput = true;
    engine.channels[2]->directOut = 2;
    // Written straight to the engine, past the rule that snaps a stereo output to an even column.
    // The lit boxes show what is stored, so this pair appears at 3 and 4.
    engine.channels[4]->directOut = 3;
    engine.channels[4]->outWidth = OutWidth::stereo;
    engine.mainBus.input = 6;
    const int wedge = engine.addAuxBus ("W", false, true);
    engine.auxBuses[(size_t) wedge]->outLeft = 5;
    engine.auxBuses[(size_t) wedge]->input = 1;

    struct Case { Row row; Tab tab; std::vector<Box> boxes; };
    // A mono row lights one box marked M, a stereo row two neighbours marked L and R. A channel
    // set to no input, or without a direct out, lights none.
    const Case cases[] {
        { ch (0), Tab::inputs, { { 4, 'M' } } },
        { ch (1), Tab::inputs, {} },
        { ch (2), Tab::inputs, { { 2, 'L' }, { 3, 'R' } } },   // a negative input is the channel's own
        { ch (2), Tab::outputs, { { 2, 'L' }, { 3, 'R' } } },
        { ch (4), Tab::outputs, { { 3, 'L' }, { 4, 'R' } } },  // stereo out by width on a mono channel
        { ch (5), Tab::outputs, {} },
        { mainRow(), Tab::outputs, { { 0, 'L' }, { 1, 'R' } } },
        { mainRow(), Tab::inputs, { { 6, 'L' }, { 7, 'R' } } },
        { mix (wedge), Tab::outputs, { { 5, 'M' } } },
        { mix (wedge), Tab::inputs, { { 1, 'M' } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (patchedBoxes (engine, c.row, c.tab), c.boxes) << (int) c.row.kind << " " << c.row.index;
}

TEST_F (PatchFixture, LabelZonesAndWhatTheyWrite)
{
    struct Zone { int x; Tab tab; LabelZone zone; };
    // The pairs of x values sit on the edges of the zones. On the outputs tab the "when" part
    // takes up space after the width, so "none" starts at 320 instead of 284, and both tabs give
    // it 56 px.
    const Zone zones[] {
        { 0, Tab::inputs, LabelZone::name },    { 179, Tab::inputs, LabelZone::name },
        { 180, Tab::inputs, LabelZone::width }, { 249, Tab::inputs, LabelZone::width },
        { 260, Tab::inputs, LabelZone::other }, { 284, Tab::inputs, LabelZone::none },
        { 339, Tab::inputs, LabelZone::none },  { 340, Tab::inputs, LabelZone::other },
        { 250, Tab::outputs, LabelZone::when }, { 319, Tab::outputs, LabelZone::when },
        { 320, Tab::outputs, LabelZone::none }, { 375, Tab::outputs, LabelZone::none },
        { 376, Tab::outputs, LabelZone::other },
    };
    for (const auto& z : zones)
        EXPECT_EQ (labelZoneAt (z.x, z.tab), z.zone) << z.x << (z.tab == Tab::inputs ? " inputs" : " outputs");

    // The width pill of a channel on the inputs tab is its owner's to act on.
    EXPECT_EQ (clickLabel (engine, ch (0), LabelZone::width, Tab::inputs).kind, Outcome::Kind::stereoClicked);
    EXPECT_FALSE (engine.channels[0]->stereo.load());

    // Output 3 is odd, so switching to stereo must also move it down to 2; otherwise the pair
    // would start on the wrong side.
    engine.channels[0]->directOut = 3;
    EXPECT_EQ (clickLabel (engine, ch (0), LabelZone::width, Tab::outputs).kind, Outcome::Kind::written);
    EXPECT_EQ (engine.channels[0]->outWidth.load(), OutWidth::stereo);
    EXPECT_EQ (engine.channels[0]->directOut.load(), 2) << "a stereo out moves onto its even pair";
    clickLabel (engine, ch (0), LabelZone::width, Tab::outputs);
    EXPECT_EQ (engine.channels[0]->outWidth.load(), OutWidth::mono) << "never back to following the input";

    // Added with pre-fader on, so the click on its "when" part further down switches it off.
    const int m = engine.addAuxBus ("M", true, true);
    engine.mainBus.input = 3;
    clickLabel (engine, mainRow(), LabelZone::width, Tab::inputs);
    // On the inputs tab this click replaces Main's patched input 3 with -2, the value an untouched
    // Main holds; "none" on the mix writes -1 instead.
    EXPECT_EQ (engine.mainBus.input.load(), -2);
    EXPECT_EQ (clickLabel (engine, mainRow(), LabelZone::width, Tab::outputs).kind, Outcome::Kind::ignored);

    clickLabel (engine, ch (0), LabelZone::when, Tab::outputs);
    EXPECT_TRUE (engine.channels[0]->directOutPre.load());
    clickLabel (engine, mix (m), LabelZone::when, Tab::outputs);
    EXPECT_FALSE (engine.auxBuses[(size_t) m]->preFader.load());
    EXPECT_EQ (clickLabel (engine, mainRow(), LabelZone::when, Tab::outputs).kind, Outcome::Kind::ignored);

    clickLabel (engine, ch (1), LabelZone::none, Tab::inputs);
    EXPECT_TRUE (engine.channels[1]->noInput.load());
    EXPECT_TRUE (isNone (engine, ch (1), Tab::inputs));
    clickLabel (engine, ch (0), LabelZone::none, Tab::outputs);
    EXPECT_EQ (engine.channels[0]->directOut.load(), -1);
    clickLabel (engine, mainRow(), LabelZone::none, Tab::outputs);
    EXPECT_EQ (engine.mainBus.outLeft.load(), -1);
    EXPECT_EQ (engine.mainBus.outRight.load(), -1);
    clickLabel (engine, mix (m), LabelZone::none, Tab::inputs);
    EXPECT_EQ (engine.auxBuses[(size_t) m]->input.load(), -1);
    EXPECT_TRUE (isNone (engine, mix (m), Tab::inputs));

    // The row still carries the old index, and the click has to notice that no mix is there any
    // more.
    engine.removeAuxBus (m);
    EXPECT_EQ (clickLabel (engine, mix (m), LabelZone::none, Tab::outputs).kind, Outcome::Kind::ignored) << "a mix that has gone";
}

TEST_F (PatchFixture, RowsColumnsAndHitTesting)
{
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (1, true, error));
    const int m = engine.addAuxBus ("Mix", true, false);
    auto rows = rowsOf (engine);
    // Channels 0, 1, 3, 4, 5 (2 is 1's right half), separator, Main, the mix.
    ASSERT_EQ (rows.size(), 8u);
    EXPECT_EQ (rows[2], ch (3));
    EXPECT_EQ (rows[5].kind, RowKind::separator);
    EXPECT_EQ (rows[7], mix (m));
    // Seven rows of 26 px, the 30 px separator and 12 px spare at the bottom: 224 in all.
    EXPECT_EQ (totalHeight (rows), 12 + 7 * 26 + 30);

    struct Hit { int y; int row; };
    // Five channels fill 0 to 129, the separator 130 to 159, Main 160 to 185 and the mix 186 to
    // 211. From 212 on there is only the bottom margin, which belongs to no row.
    const Hit hits[] { { 0, 0 }, { 25, 0 }, { 26, 1 }, { 129, 4 }, { 130, 5 }, { 159, 5 }, { 160, 6 }, { 211, 7 }, { 212, -1 } };
    for (const auto& h : hits)
        EXPECT_EQ (rowAt (rows, h.y), h.row) << "y " << h.y;

    ASSERT_TRUE (engine.setChannelStereo (1, false, error));
    EXPECT_EQ (rowsOf (engine)[2], ch (2)) << "the record after a channel made mono is a row again";

    engine.prepare (48000.0, 256, 0, 0);
    EXPECT_EQ (columnCount (engine, Tab::outputs), 16) << "no device outputs: 16 columns";
    EXPECT_EQ (columnCount (engine, Tab::inputs), 0);
}

TEST_F (PatchFixture, SelectionByNameShiftAndCtrl)
{
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (1, true, error));
    // A snapshot of the rows: changes to the engine after this need a new call to rowsOf, as for
    // the mix at the end.
    const auto rows = rowsOf (engine);   // channels 0, 1, 3, 4, 5
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);

    std::set<int> sel;
    selectByName (sel, rows, ch (3), Tab::inputs, {});
    EXPECT_EQ (sel, (std::set<int> { 3 }));
    // The largest selected index, here 3, is the anchor, so Shift also works upwards. The range
    // walks the rows rather than the indices, which is why 2 is not in it.
    selectByName (sel, rows, ch (0), Tab::inputs, shift);
    EXPECT_EQ (sel, (std::set<int> { 0, 1, 3 })) << "the range skips the right half of the pair";
    // The command key toggles one row and leaves the others: it takes 1 out here and adds 5 next.
    selectByName (sel, rows, ch (1), Tab::inputs, ctrl);
    EXPECT_EQ (sel, (std::set<int> { 0, 3 }));
    selectByName (sel, rows, ch (5), Tab::inputs, ctrl);
    EXPECT_EQ (sel, (std::set<int> { 0, 3, 5 }));

    sel = { 0, 40 };   // the largest selected value has no row any more
    selectByName (sel, rows, ch (4), Tab::inputs, shift);
    EXPECT_EQ (sel, (std::set<int> { 0, 40 })) << "shift-click without its anchor changes nothing";

    selectByName (sel, rows, mainRow(), Tab::inputs, {});
    EXPECT_TRUE (sel.empty()) << "a row that is not selectable clears";

    sel = { 0, 2, 4, 7 };
    // 2 is the right half of a pair and 7 is past the six channels, so neither has a row and both
    // drop out.
    pruneSelection (sel, rows, Tab::inputs);
    EXPECT_EQ (sel, (std::set<int> { 0, 4 }));
    const int m = engine.addAuxBus ("Mix", true, false);
    // On the outputs tab the same numbers mean mixes, so 6 is dropped although six channels exist;
    // no mix has that index.
    sel = { m, 6 };
    pruneSelection (sel, rowsOf (engine), Tab::outputs);
    EXPECT_EQ (sel, (std::set<int> { m }));
}
