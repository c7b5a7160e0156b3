/*
 * Encodes text as a QR code with qrcodegen and paints each dark module as a square. Empty text and
 * a failed encoding both end in a null image, which callers test for.
 */
#include "ui/QrImage.h"

#include <qrcodegen/qrcodegen.hpp>

#include <stdexcept>

namespace cindral
{
juce::Image qrImage (const juce::String& text)
{
    if (text.isEmpty())
        return {};

    constexpr int moduleSize = 8;
    constexpr int border = 16;
    try
    {
        const auto segments = qrcodegen::QrSegment::makeSegments (text.toRawUTF8());
        // The -1 lets the library choose the mask pattern.
        const auto code = qrcodegen::QrCode::encodeSegments (segments, qrcodegen::QrCode::Ecc::MEDIUM,
                                                             qrcodegen::QrCode::MIN_VERSION,
                                                             qrcodegen::QrCode::MAX_VERSION, -1, true);
        const int modules = code.getSize();
        // A code of 21 modules gives 8 * 21 + 2 * 16 = 200 pixels a side. The image starts
        // uncleared, so the white fill must come first.
        juce::Image image (juce::Image::ARGB, moduleSize * modules + 2 * border,
                           moduleSize * modules + 2 * border, false);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colours::black);
        for (int row = 0; row < modules; ++row)
            for (int column = 0; column < modules; ++column)
                if (code.getModule (column, row))
                    g.fillRect (border + moduleSize * column, border + moduleSize * row, moduleSize, moduleSize);
        return image;
    }
    catch (const std::exception&)   // the library's way of saying the text is too long
    {
        return {};
    }
}
} // namespace cindral
