#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cindral
{
/** What a finished take's report looks like on screen: the report's text
    wrapped onto as many lines as the width needs, each paragraph of the
    report starting a new line. Pure, so a table of texts and widths can show
    that nothing is cut. */
namespace recsummary
{
    /** The text's face: the banner's detail face. */
    juce::Font textFont();
    /** The title's face. */
    juce::Font titleFont();

    constexpr int lineHeight = 18;
    constexpr int titleHeight = 22;
    constexpr int inset = 12;        ///< around everything
    constexpr int textLeft = 20;     ///< text starts here, clear of the tone stripe
    constexpr int buttonGap = 8;

    /** `text` broken at spaces into lines no wider than `width` in `font`;
        a word wider than that is broken between characters. Line feeds end
        paragraphs; empty paragraphs are kept as empty lines. */
    juce::StringArray wrap (const juce::String& text, const juce::Font& font, int width);

    /** Where everything of a box `width` wide goes, given the buttons' label widths. */
    struct Layout
    {
        juce::Rectangle<int> title, text, close, showFiles;
        juce::StringArray lines;   ///< the text as drawn, one entry per line
        int height = 0;            ///< the box's height for all of it
    };
    Layout layoutFor (int width, const juce::String& text, int showFilesLabelWidth);
} // namespace recsummary

/** The box that tells how a take ended when it needs a look: a title, the
    whole report (never cut), "Show the files" and a close button. It stays
    until it is closed, and asks its owner for as much height as its text
    needs at the width it gets. Message thread only. */
class RecordingSummaryBox : public juce::Component
{
public:
    RecordingSummaryBox();

    /** Called when the box is shown or hidden, so its owner lays it out. */
    std::function<void()> onVisibilityChange;

    /** Shows the report, replacing any earlier one. `showFiles` may be empty:
        then the button is not there. */
    void show (const juce::String& title, const juce::String& text, std::function<void()> showFiles);
    void hide();

    /** The height this box needs at `width`. */
    int heightFor (int width) const;

    const juce::String& getTitle() const { return title; }
    const juce::String& getText() const { return text; }
    /** The lines as they are drawn at the current width. */
    juce::StringArray getLines() const;
    juce::TextButton& getShowFilesButton() { return showFiles; }
    juce::TextButton& getCloseButton() { return close; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    recsummary::Layout layout() const;
    int showFilesLabelWidth() const;

    juce::String title, text;
    std::function<void()> showFilesAction;
    juce::TextButton showFiles { "Show the files" }, close;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecordingSummaryBox)
};
} // namespace cindral
