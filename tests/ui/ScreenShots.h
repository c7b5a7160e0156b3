#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace screen_test
{
/** A component painted with its children into an image of its size. */
inline juce::Image renderOf (juce::Component& c, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    c.paintEntireComponent (g, false);
    return image;
}

/** Writes build/screens/<name>.png, to be looked at after the run. */
inline void saveScreen (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (PONDERA_BUILD_DIR).getChildFile ("screens/" + name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace screen_test
