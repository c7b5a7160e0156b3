/*
 * Fills the shared colours from the current palette, formats levels, and maps dB to positions and
 * back. Control starts in startUp, which registers the fonts and installs applySkin as the hook
 * for skin changes. The fader and meter laws are two tables read by one interpolation, which takes
 * the input and output columns as functions.
 */
#include "ui/Theme.h"

#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "halvoui/SymbolText.h"

#include <CindralBinary.h>

#include <array>
#include <cmath>

namespace cindral::theme
{
namespace
{
struct Point
{
    double db;
    double position;
};

// Both columns must rise strictly: the table is read in either direction, and two equal neighbours
// would divide by zero.
constexpr std::array<Point, 6> faderPoints { { { -60.0, 0.0 }, { -40.0, 0.18 }, { -20.0, 0.40 },
                                                { -10.0, 0.58 }, { 0.0, 0.78 }, { 10.0, 1.0 } } };

constexpr std::array<Point, 6> meterPoints { { { -60.0, 0.0 }, { -40.0, 0.20 }, { -20.0, 0.45 },
                                                { -10.0, 0.65 }, { -3.0, 0.88 }, { 0.0, 1.0 } } };

// Interpolates over the segment that ends at or beyond x, so an exact
// breakpoint gives its own value.
template <typename From, typename To>
double interpolate (const std::array<Point, 6>& points, double x, From from, To to)
{
    // Input beyond either end is held at the end point's value.
    if (x <= from (points.front()))
        return to (points.front());
    if (x >= from (points.back()))
        return to (points.back());

    for (size_t i = 1; i < points.size(); ++i)
    {
        const double x1 = from (points[i]);
        if (x <= x1)
        {
            const double x0 = from (points[i - 1]), y0 = to (points[i - 1]), y1 = to (points[i]);
            // For faderPos (-5) the segment is -10 to 0 dB: 0.58 + 5 * 0.20 / 10 = 0.68.
            return y0 + (x - x0) * (y1 - y0) / (x1 - x0);
        }
    }

    // Numbers have returned by now; a NaN fails the comparisons above and ends here.
    return to (points.back());
}

double dbOf (const Point& p) { return p.db; }
double positionOf (const Point& p) { return p.position; }

juce::Colour skinned (juce::uint32 literal)
{
    return halvoui::skin (juce::Colour (literal));
}

// minusInfinity is built from minusSign, so it has to stay below it: objects in one file are
// initialised in order.
const juce::String minusSign = juce::String::charToString ((juce::juce_wchar) 0x2212);
const juce::String minusInfinity = minusSign + juce::String::charToString ((juce::juce_wchar) 0x221E);
} // namespace

void applySkin()
{
    namespace p = halvoui::colours;
    namespace c = colour;

    // In this order: the literals are remembered for later skin changes as
    // they go through skin().
    c::bg0 = p::bg1;
    c::header = skinned (0xff141311);
    c::panel = p::bg2;
    c::strip = skinned (0xff1a1917);
    c::stripSel = p::bg3;
    c::well = skinned (0xff0b0b0a);
    c::slot = skinned (0xff0e0e0d);
    c::raised = skinned (0xff24221f);
    c::raised2 = p::bg4;
    c::edge = skinned (0xff34312c);
    c::line = p::hair;
    c::line2 = p::hair2;
    c::text = p::text;
    c::text2 = p::text2;
    c::text3 = p::text3;
    c::pluginTxt = skinned (0xffcfc9be);
    c::brass = p::gold;
    c::brassHi = p::goldLight;
    c::brassDark = p::ink;  // dark text on brass stays ink under every skin
    c::sage = p::halvo;
    c::thirdParty = p::third;
    c::green = p::halvo;
    c::greenText = skinned (0xff7fe0bd);
    c::amber = p::warn;
    c::red = p::rec;
}

void startUp()
{
    using halvoui::FontData;
    halvoui::registerFonts ({ FontData { CindralBinary::InterRegular_otf, (size_t) CindralBinary::InterRegular_otfSize },
                              FontData { CindralBinary::InterMedium_otf, (size_t) CindralBinary::InterMedium_otfSize },
                              FontData { CindralBinary::InterSemiBold_otf, (size_t) CindralBinary::InterSemiBold_otfSize },
                              FontData { CindralBinary::InterDisplayLight_otf, (size_t) CindralBinary::InterDisplayLight_otfSize },
                              FontData { CindralBinary::InterDisplaySemiBold_otf, (size_t) CindralBinary::InterDisplaySemiBold_otfSize } });

    // startUp does not call applySkin itself; the colours are filled through this hook, so it must
    // be in place before setSkin.
    halvoui::onSkin() = [] { applySkin(); };
    halvoui::setSkin (halvoui::SkinKind::dark);
}

juce::String formatDb (float db)
{
    // From here down one decimal would round to 60.0, so the lowest number shown is 59.9 with its
    // minus.
    if (db <= -59.95f)
        return minusInfinity;

    // The sign is dropped here and added by hand, to get U+2212 instead of a hyphen: 0.03 gives
    // "0.0", and 0.06 gives "+0.1".
    const auto magnitude = juce::String (std::abs (db), 1);
    if (db < -0.049f)
        return minusSign + magnitude;
    if (db > 0.049f)
        return "+" + magnitude;
    return magnitude;
}

void drawTracked (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  juce::Font font, float tracking, juce::Justification justification)
{
    // The factor is a share of the font's height: 0.18 at 14 px adds about 2.5 px per character.
    g.setFont (font.withExtraKerningFactor (tracking));
    halvoui::drawText (g, text, area, justification, false);
}

double faderPos (double db)
{
    return interpolate (faderPoints, db, dbOf, positionOf);
}

double faderDb (double position)
{
    // The same table with its columns swapped, so 0.68 gives -5 dB again.
    return interpolate (faderPoints, position, positionOf, dbOf);
}

double meterPos (double db)
{
    return interpolate (meterPoints, db, dbOf, positionOf);
}
} // namespace cindral::theme
