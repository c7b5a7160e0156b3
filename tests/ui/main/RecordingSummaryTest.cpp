// The recording summary's text as laid out in its box: wrapped onto as many
// lines as it needs at any width, never cut, and the box as tall as them.

#include "ui/main/RecordingSummary.h"
#include "ui/Theme.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace cindral;

namespace
{
// What a full drive's take reported in one run-on line, cut off at 1920 pixels.
const char* const fullDriveReport =
    "Recording stopped in \"Sunday service 2026-03-01 10-30\" at 0:42. Writing stopped on this drive "
    "(disk full or disconnected?): 16 Input 14.wav.\n"
    "The last 1:00 of each of the 34 files was not written (32 in the take's folder, 2 in its \".parts\" folder); "
    "the first 0:42 is kept.\n"
    "Some files of the recording could not be finished:\n"
    "Main: cannot write 01 Main.wav\n"
    "What was recorded is kept: Main as two mono files in the \".parts\" folder, 01 Main L.wav and 02 Main R.wav.";

// Joins wrapped lines with single spaces, so two ways of breaking the same text compare equal when
// they break at spaces. A break inside a word would add a space that the text lacks.
juce::String words (const juce::StringArray& lines)
{
    return lines.joinIntoString (" ");
}
} // namespace

TEST (RecordingSummary, WrapsEveryParagraphWithinItsWidthAndKeepsEveryWord)
{
    const auto font = recsummary::textFont();
    struct Case
    {
        const char* what;
        juce::String text;
        int width;
    };
    // 120 letters with no space between them: too wide for the 200 pixel box below, so the wrap
    // has to break inside the word.
    const juce::String longWord = juce::String::repeatedString ("x", 120);
    // The first width comes to 1840 pixels. The last, one pixel, is narrower than a letter, which
    // forces one character per line: "ab cd" becomes a, b, c, d.
    const Case cases[] = {
        { "the full drive's report, 1920 window", fullDriveReport, 1920 - 48 - 32 },
        { "the full drive's report, narrow window", fullDriveReport, 420 },
        { "one short line", "Main: cannot write 01 Main.wav", 800 },
        { "a word wider than the box", "before " + longWord + " after", 200 },
        { "an empty paragraph between two", "One.\n\nTwo.", 600 },
        { "a box a character wide", "ab cd", 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto lines = recsummary::wrap (c.text, font, c.width);

        // Each paragraph starts a line of its own.
        juce::StringArray byParagraph;
        // "One.\n\nTwo." splits into "One.", "" and "Two.".
        for (const auto& paragraph : juce::StringArray::fromLines (c.text))
        {
            // An empty paragraph is expected to take one empty line, so it is written out by hand
            // instead of asking wrap what it makes of it.
            const auto own = paragraph.isEmpty() ? juce::StringArray ("") : recsummary::wrap (paragraph, font, c.width);
            byParagraph.addArray (own);
            for (int i = 0; i < own.size(); ++i)
            {
                // Only a single character may be wider than the box.
                if (own[i].length() > 1)
                    EXPECT_LE (font.getStringWidthFloat (own[i]), (float) c.width) << own[i];
                // Greedy: the next line's first word did not fit on this one.
                const auto next = i + 1 < own.size() ? own[i + 1].upToFirstOccurrenceOf (" ", false, false) : juce::String();
                // A next line that is a piece of the long word is skipped: it was cut inside the
                // word, so measuring it with a space in front would test a gap the text doesn't
                // have. The last line of a paragraph has no next line and is skipped too.
                if (next.isNotEmpty() && ! next.containsOnly ("x"))
                    EXPECT_GT (font.getStringWidthFloat (own[i] + " " + next), (float) c.width) << own[i] << " | " << next;
            }
        }
        // Wrapping the whole text must give the same lines as wrapping its paragraphs one by one,
        // so no paragraph's words run on into the line before.
        EXPECT_EQ (lines, byParagraph);

        // Where breaks fall at spaces or line ends, the joined lines must match exactly. In the
        // other two cases words are cut, so spaces are taken out on both sides first: "a b c d"
        // and "ab cd" both become "abcd".
        if (c.width > 20 && ! c.text.contains (longWord))
            EXPECT_EQ (words (lines), words (juce::StringArray::fromLines (c.text))) << "every word, in order";
        else
            EXPECT_EQ (words (lines).removeCharacters (" "), c.text.removeCharacters (" \n"));
    }
}

TEST (RecordingSummary, TheBoxIsAsTallAsItsLinesAndItsButtonsStayInside)
{
    for (const int width : { 1872, 1200, 600, 320 })
    {
        SCOPED_TRACE (width);
        const auto layout = recsummary::layoutFor (width, fullDriveReport, 90);
        EXPECT_EQ (layout.text.getHeight(), layout.lines.size() * recsummary::lineHeight);
        EXPECT_EQ (layout.height, layout.text.getBottom() + recsummary::inset);
        EXPECT_LE (layout.text.getRight(), width - recsummary::inset);
        EXPECT_GT (layout.text.getY(), layout.close.getBottom());
        EXPECT_LE (layout.close.getRight(), width - recsummary::inset);
        // From left to right the top row is title, show-files button, close button, and they may
        // touch but not overlap.
        EXPECT_LE (layout.showFiles.getRight(), layout.close.getX());
        EXPECT_GE (layout.title.getX(), recsummary::textLeft);
        EXPECT_LE (layout.title.getRight(), layout.showFiles.getX());
        // Five paragraphs: at least five lines, more in a narrower box.
        EXPECT_GE (layout.lines.size(), 5);
    }
    EXPECT_LT (recsummary::layoutFor (1872, fullDriveReport, 90).lines.size(),
               recsummary::layoutFor (320, fullDriveReport, 90).lines.size());

    // With 0 as the last argument there is no show-files area at all, and a short text takes a
    // single line.
    const auto noButton = recsummary::layoutFor (800, "ok", 0);
    EXPECT_TRUE (noButton.showFiles.isEmpty());
    EXPECT_EQ (noButton.lines.size(), 1);
}

TEST (RecordingSummary, TheRealBoxDrawsItsLastLineAndClosesOnItsButton)
{
    theme::startUp();
    RecordingSummaryBox box;
    // Counts the calls for a changed visibility: one for showing and one for closing, so the 2 at
    // the end also shows that the show-files click caused none.
    int layouts = 0;
    box.onVisibilityChange = [&] { ++layouts; };
    bool shown = false;
    box.show ("The recording needs a look", fullDriveReport, [&] { shown = true; });
    ASSERT_TRUE (box.isVisible());
    EXPECT_EQ (layouts, 1);
    // The height depends on how the text wraps, so it is asked for at the same width the box is
    // then given.
    box.setBounds (0, 0, 640, box.heightFor (640));

    // The pixel rows below are worked out from this layout, so the box must first be shown to have
    // the same lines.
    const auto layout = recsummary::layoutFor (640, fullDriveReport, 100);
    ASSERT_EQ (box.getLines(), layout.lines);
    // Pixels of the text's colour in the last line's row: it is drawn, not cut.
    const auto image = box.createComponentSnapshot (box.getLocalBounds(), true, 1.0f);
    if (const char* shots = std::getenv ("PONDERA_SHOTS"))
    {
        juce::FileOutputStream out (juce::File (juce::String (shots)).getChildFile ("recording-summary.png"));
        // JUCE opens an existing file for appending. Going back to the start and truncating keeps
        // an older picture from staying in front of the new one.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    // The top of the last row: with 10 lines it lies nine line heights below the top of the text.
    const int lastTop = layout.text.getY() + (layout.lines.size() - 1) * recsummary::lineHeight;
    // Sampled four pixels left of where the text starts, so no letter can colour it.
    const auto background = image.getPixelAt (recsummary::textLeft - 4, lastTop + recsummary::lineHeight / 2);
    // Adds up the differences of the three colour channels. A pixel 20 steps off in each gives 60
    // and doesn't count; 21 steps give 63 and do, so faint edges of letters are left out.
    const auto differs = [&] (juce::Colour c)
    {
        return std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
             + std::abs (c.getBlue() - background.getBlue()) > 60;
    };
    int inked = 0;
    for (int y = lastTop; y < lastTop + recsummary::lineHeight; ++y)
        for (int x = layout.text.getX(); x < layout.text.getRight(); ++x)
            if (differs (image.getPixelAt (x, y)))
                ++inked;
    EXPECT_GT (inked, 20) << "the last line is drawn";
    EXPECT_LT (lastTop + recsummary::lineHeight, box.getHeight());

    // triggerClick posts a message instead of clicking at once, so messages are pumped until the
    // effect shows or two seconds are up.
    box.getShowFilesButton().triggerClick();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return shown; }, 2000));
    box.getCloseButton().triggerClick();
    ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return ! box.isVisible(); }, 2000));
    EXPECT_EQ (layouts, 2);
}
