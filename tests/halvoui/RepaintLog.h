#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui_test
{
/** Installed as a component's cached image, it collects what the component
    (and its children) ask to repaint and keeps the request from the window,
    so that a test or benchmark can paint exactly that, as the window's peer
    would. The component owns it once installed. */
struct RepaintLog : juce::CachedComponentImage
{
    static RepaintLog& installOn (juce::Component& c)
    {
        auto* log = new RepaintLog (c);
        c.setCachedComponentImage (log);
        return *log;
    }

    explicit RepaintLog (juce::Component& c) : component (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        area.add (component.getLocalBounds());
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& r) override
    {
        area.add (r);
        return false;
    }
    void releaseResources() override {}

    /** Paints what was asked for into `image` (the component's size) and starts a new list. */
    void paintInto (juce::Image& image)
    {
        {
            juce::LowLevelGraphicsSoftwareRenderer context (image, {}, area);
            juce::Graphics g (context);
            component.paintEntireComponent (g, true);
        }
        area.clear();
    }

    /** The pixels asked for, counting overlaps once. */
    double pixels() const
    {
        auto merged = area;
        merged.consolidate();
        double n = 0;
        for (const auto& r : merged)
            n += (double) r.getWidth() * r.getHeight();
        return n;
    }

    juce::Component& component;
    juce::RectangleList<int> area;
};
} // namespace ui_test
