#pragma once

#include "desk/DeskGuide.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace cindral
{
/** One desk's set-up guide as a checklist worked through at the desk: what
    Pondera already does, the numbered steps (a click ticks one off, another
    click unticks it), and how to put the desk back if the laptop stops.
    Ticks live only as long as the view. Message thread. */
class DeskGuideView : public juce::Component
{
public:
    DeskGuideView (deskguide::Guide guide, juce::String checkText);
    ~DeskGuideView() override;

    /** "Done"; may be empty. */
    std::function<void()> onClose;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The scrolling content: the check box, the steps and the undo box. */
    class Body : public juce::Component
    {
    public:
        Body (const deskguide::Guide& guide, juce::String checkText);
        ~Body() override;

        /** Lays every text out again for `width`; the ticks stay. */
        void layOut (int width);

        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        struct Row
        {
            juce::TextLayout title, text;
            juce::Rectangle<float> bounds;
        };

        const deskguide::Guide* guide;
        juce::String checkText;
        std::vector<Row> rows;
        std::vector<bool> ticked;
        juce::TextLayout check, undo;
        juce::Rectangle<float> checkBox, undoBox;
    };

    Body& body() { return *content; }
    juce::Viewport& viewport() { return view; }
    juce::TextButton& doneButton() { return done; }

private:
    deskguide::Guide guide;
    std::unique_ptr<Body> content;
    juce::Viewport view;
    juce::TextButton done { "Done" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeskGuideView)
};
} // namespace cindral
