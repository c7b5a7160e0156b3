#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>

namespace cindral
{
/** The boxes start-up leaves for the user to read (a session recovered after
    an unclean exit, an autosave that did not read, a device that did not
    open), shown inside the main window below its top bar rather than as a
    modal box over it: a take that started again on its own must stay within
    reach of REC while the user reads. Nothing waits for an answer. Several
    boxes take turns: "OK" shows the next. Message thread only. */
class RecoveryNote : public juce::Component
{
public:
    RecoveryNote();

    /** Works out a box's text anew from how things are now. */
    using TextSource = std::function<juce::String()>;

    /** Shows a box, or queues it behind the one on screen. A box with a
        `source` says how things are (what the room hears): its text is
        worked out again when it comes on screen and at every refresh(). */
    void add (const juce::String& title, const juce::String& text, TextSource source = {});

    /** Brings the text of the box on screen up to date with its source;
        true when the text changed. Cheap when hidden or without a source. */
    bool refresh();

    /** Called when the note is shown or hidden; the owner lays it out. */
    std::function<void()> onVisibilityChange;

    const juce::String& getTitle() const { return title; }
    const juce::String& getText() const { return text; }
    int getNumWaiting() const { return (int) waiting.size(); }
    juce::TextButton& getOkButton() { return ok; }

    /** The height the box needs at `width`, its text wrapped. */
    int heightFor (int width) const;

    /** Where a box of `height` goes in a window of `window`: centred, its top
        16 px below `clearBelow` (the top bar's or the banner's bottom, which
        it never covers), no wider than 560 px and no taller than what is left. */
    static juce::Rectangle<int> placeIn (juce::Rectangle<int> window, int clearBelow, int height);
    static constexpr int maxWidth = 560;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void next();

    struct Box
    {
        juce::String title, text;
        TextSource source;
    };
    juce::String title, text;
    TextSource source;
    std::deque<Box> waiting;
    juce::TextButton ok { "OK" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecoveryNote)
};
} // namespace cindral
