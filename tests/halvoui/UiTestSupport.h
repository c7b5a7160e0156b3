#pragma once

// Helpers shared by the tests of the UI library and the product's views.

#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"

#include <CindralBinary.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdlib>

namespace ui_test
{
/** The five embedded Inter faces, in FontKind order. */
inline std::array<halvoui::FontData, 5> embeddedFonts()
{
    using halvoui::FontData;
    return { FontData { CindralBinary::InterRegular_otf, (size_t) CindralBinary::InterRegular_otfSize },
             FontData { CindralBinary::InterMedium_otf, (size_t) CindralBinary::InterMedium_otfSize },
             FontData { CindralBinary::InterSemiBold_otf, (size_t) CindralBinary::InterSemiBold_otfSize },
             FontData { CindralBinary::InterDisplayLight_otf, (size_t) CindralBinary::InterDisplayLight_otfSize },
             FontData { CindralBinary::InterDisplaySemiBold_otf, (size_t) CindralBinary::InterDisplaySemiBold_otfSize } };
}

inline void useEmbeddedFonts()
{
    halvoui::registerFonts (embeddedFonts());
}

/** Drawings compared pixel by pixel: the embedded faces, and the Dark look
    before and after each test, whatever skin a test switched to. */
class DarkLookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useEmbeddedFonts();
        halvoui::setSkin (halvoui::SkinKind::dark);
    }
    void TearDown() override { halvoui::setSkin (halvoui::SkinKind::dark); }
};

/** A mouse event on `c` at `at` (in c's coordinates), as JUCE would deliver it. */
inline juce::MouseEvent eventAt (juce::Component& c, juce::Point<int> at,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const auto p = at.toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), p, mods, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false };
}

/** `c` painted by `lookAndFeel` at w × h, as a picture. */
inline juce::Image snapshot (juce::Component& c, juce::LookAndFeel& lookAndFeel, int w, int h)
{
    c.setLookAndFeel (&lookAndFeel);
    c.setBounds (0, 0, w, h);
    auto image = c.createComponentSnapshot (c.getLocalBounds(), false);
    c.setLookAndFeel (nullptr);
    return image;
}

/** How far apart two colours are: the sum of the channel differences. */
inline int distance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

/** Writes `image` as `name` into the folder PONDERA_SHOTS names, when set,
    so that a developer can look at what a test drew. */
inline void keepShot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("PONDERA_SHOTS", {});
    if (folder.isEmpty())
        return;
    juce::FileOutputStream out (juce::File (folder).getChildFile (name));
    out.setPosition (0);
    out.truncate();
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace ui_test
