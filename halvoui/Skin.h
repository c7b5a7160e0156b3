#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <unordered_map>

namespace halvoui
{
/** The five looks. The user settings ("skin") and the skin menu keep their
    numbers, so they never change; convert with skinFromNumber and storedNumber. */
enum class SkinKind : int
{
    dark = 0,
    bright = 1,
    grey = 2,
    slate = 3,
    black = 4
};

/** A stored or chosen number as its skin: 0..3 as given, anything else
    (negative values too) Black. */
constexpr SkinKind skinFromNumber (int number) noexcept
{
    return number >= 0 && number <= 3 ? static_cast<SkinKind> (number) : SkinKind::black;
}

constexpr int storedNumber (SkinKind kind) noexcept { return static_cast<int> (kind); }

/** The colour `base` (a palette value or a literal written for the Dark look)
    as the current skin shows it. The base colour is remembered, so that a
    later skin change can rewrite it where a component has stored it.
    Message thread. */
juce::Colour skin (juce::Colour base);

/** The colour `c` under skin `kind`; pure, remembers nothing. */
juce::Colour skinFor (SkinKind kind, juce::Colour c);

/** Makes `kind` current (a value outside the five counts as Black),
    recomputes the palette and runs the `onSkin` hook. Stored component
    colours are left as they are: at run time use `changeSkin`. */
void setSkin (SkinKind kind);

/** The current skin, always one of the five. */
SkinKind skinKind();

/** Run last by every `setSkin`, when set: the product recomputes its own
    colours here. */
std::function<void()>& onSkin();

/** The 18 palette values that every skin change maps whether or not a view
    has asked for them yet, in palette order. */
const std::array<juce::uint32, 18>& namedColours();

/** How many base colours are remembered at most; beyond it colours are still
    mapped but no longer remembered. */
inline constexpr size_t maxRememberedColours = 200000;

namespace detail
{
    /** The brightness curve of one skin at v (0..1). Exposed for tests. */
    enum class Curve { bright, black, grey, slate };
    float curveAt (Curve curve, float v);

    /** The number of remembered base colours. */
    size_t rememberedColourCount();

    /** Forgets every remembered colour; tests only, so that one test filling
        the set does not decide another. */
    void forgetRememberedColours();

    /** Remembers every named colour and returns, under one lock, the
        old-to-new map of all remembered colours for a change of skin. */
    std::unordered_map<juce::uint32, juce::uint32> colourMapForChange (SkinKind oldKind, SkinKind newKind);
} // namespace detail
} // namespace halvoui
