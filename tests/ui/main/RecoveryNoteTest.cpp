/*
 * Tests where the recovery note is placed, how its boxes queue and how its text is kept up to
 * date. Placement is plain arithmetic on a window, checked without a box. The other tests drive a
 * real box: a second add waits until OK is clicked on the first, and refresh works out the text on
 * screen again. Clicks arrive as messages, so these are settled before the box is read.
 */
#include "ui/main/RecoveryNote.h"
#include "ui/Theme.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using cindral::RecoveryNote;

TEST (RecoveryNote, SitsBelowWhatItMustNotCoverAndFitsTheWindow)
{
    using R = juce::Rectangle<int>;
    struct Case { R window; int clearBelow, height; R placed; const char* why; };
    // Worked through: (1440 - 560) / 2 = 440 and 56 + 16 = 72. In the narrow window 500 - 2 * 24 =
    // 452, in the short one 300 - 72 - 24 = 204. Sizes that would go below zero become 0.
    const Case cases[] {
        { { 0, 0, 1440, 900 }, 56, 200, { 440, 72, 560, 200 }, "centred, 16 px below the top bar" },
        { { 0, 0, 1440, 900 }, 114, 200, { 440, 130, 560, 200 }, "below the banner when it shows" },
        { { 0, 0, 500, 900 }, 56, 200, { 24, 72, 452, 200 }, "narrow window: 24 px each side" },
        { { 0, 0, 1440, 300 }, 56, 400, { 440, 72, 560, 204 }, "short window: no taller than what is left" },
        { { 0, 0, 30, 40 }, 56, 100, { 15, 72, 0, 0 }, "nothing left" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (RecoveryNote::placeIn (c.window, c.clearBelow, c.height), c.placed) << c.why;
}

TEST (RecoveryNote, ALongerTextGetsATallerBoxAndBoxesTakeTurns)
{
    cindral::theme::startUp();
    RecoveryNote note;
    int changes = 0;
    // Three calls are expected: the first box shows, the second takes its place, the last one
    // closes. Queueing the second makes none.
    note.onVisibilityChange = [&] { ++changes; };
    note.add ("Recovered your session", "One line.");
    const auto shortHeight = note.heightFor (560);
    note.add ("Couldn't restore your session", juce::String::repeatedString ("A sentence that goes on. ", 20));
    EXPECT_EQ (note.getTitle(), "Recovered your session") << "the second waits";
    EXPECT_EQ (changes, 1);

    note.getOkButton().triggerClick();
    testing_support::settleMessages (50);
    EXPECT_EQ (note.getTitle(), "Couldn't restore your session");
    EXPECT_GT (note.heightFor (560), shortHeight + 30) << "the text wraps onto more lines";
    note.getOkButton().triggerClick();
    testing_support::settleMessages (50);
    EXPECT_FALSE (note.isVisible());
    EXPECT_EQ (changes, 3);
}
TEST (RecoveryNote, ABoxThatSaysHowThingsAreIsWorkedOutWhenShownAndKeptTrue)
{
    cindral::theme::startUp();
    RecoveryNote note;
    int changes = 0;
    note.onVisibilityChange = [&] { ++changes; };
    juce::String heard = "nothing goes to Main L/R.";
    // Holds a reference to heard, so calling it later gives the sentence for that moment.
    const auto now = [&heard] { return "What you hear now: " + heard; };

    EXPECT_FALSE (note.refresh()) << "hidden: nothing to bring up to date";
    note.add ("Recovered your session", "One line.");
    // Passes the text as it is now and also the function that works it out again.
    note.add ("Couldn't restore your session", now(), now);
    heard = "all 32 inputs go to Main L/R at 0 dB, and Main plays on outputs 1-2.";
    note.getOkButton().triggerClick();
    testing_support::settleMessages (50);
    EXPECT_EQ (note.getText(), now()) << "worked out when it comes on screen, not when it was queued";

    EXPECT_FALSE (note.refresh()) << "unchanged";
    // Counted from here, so the earlier changes of box don't matter.
    const int before = changes;
    heard = "Every output is held silent for now.";
    EXPECT_TRUE (note.refresh());
    EXPECT_EQ (note.getText(), now());
    EXPECT_EQ (changes, before + 1) << "laid out again for the new text";

    note.getOkButton().triggerClick();
    testing_support::settleMessages (50);
    EXPECT_FALSE (note.isVisible());
    // The text would now differ, so the false below comes from the box being closed and not from
    // an unchanged text.
    heard = "something else";
    EXPECT_FALSE (note.refresh()) << "a closed box is not brought back";
}
} // namespace
