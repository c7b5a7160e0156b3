#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cindral
{
/** The QR code of `text` as an image a phone's camera reads from a screen:
    8 pixels a module, black on white, with a 16-pixel quiet border. The data
    goes in one segment of the most compact mode that holds it, at error
    correction medium or the highest level that fits the same version. A null
    image when the text is empty or too long for any version. */
juce::Image qrImage (const juce::String& text);
} // namespace cindral
