#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace halvoui
{
/** One card of the learn panel: a heading, a paragraph and numbered steps. */
struct LearnCard
{
    juce::String title;
    juce::String body;
    juce::StringArray steps;
    bool isNew = false;  ///< about what is new in this version: gold bar, lighter face, gold numbers
};

/** A scrolling column of cards over the main window that teaches the
    product, under a header with the maker's mark and a close box. Message
    thread only. */
class LearnPanel : public juce::Component
{
public:
    static constexpr int headerHeight = 56;

    LearnPanel (std::vector<LearnCard> cards, const juce::String& product, const juce::String& version);
    ~LearnPanel() override;

    /** Called when the close box is clicked; may be empty. */
    std::function<void()> onClose;

    /** Lays the cards out for `width` at the current scroll and returns the
        height of everything unscrolled. */
    int layout (int width);

    int getScroll() const { return scroll; }
    int getContentHeight() const { return contentHeight; }
    const std::vector<juce::Rectangle<int>>& getCardAreas() const { return cardAreas; }
    juce::Rectangle<int> getCloseArea() const { return closeArea; }

    /** The height of one card in a panel `width` wide. */
    static int cardHeight (const LearnCard& card, int width);

    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void clampScroll();
    void paintCard (juce::Graphics&, const LearnCard&, juce::Rectangle<int> area) const;

    std::vector<LearnCard> cards;
    juce::String product, version;
    std::vector<juce::Rectangle<int>> cardAreas;
    juce::Rectangle<int> closeArea;
    int scroll = 0;
    int contentHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LearnPanel)
};
} // namespace halvoui
