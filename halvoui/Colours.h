#pragma once

#include <juce_graphics/juce_graphics.h>

/** The maker's palette. Every window draws from these twenty colours; the
    skin currently in force has already been applied to each of them (but
    `ink`, which stays the same under every skin so that text on gold keeps
    its contrast). */
namespace halvoui::colours
{
/** The values as designed, for the Dark look. A skin maps these; it never
    maps an already skinned colour again. */
namespace base
{
    inline constexpr juce::uint32 obsidian  = 0xff09090a;
    inline constexpr juce::uint32 bg1       = 0xff111110;
    inline constexpr juce::uint32 bg2       = 0xff171614;
    inline constexpr juce::uint32 bg3       = 0xff1f1d1a;
    inline constexpr juce::uint32 bg4       = 0xff2a2824;
    inline constexpr juce::uint32 hair      = 0x0effffff;
    inline constexpr juce::uint32 hair2     = 0x1affffff;
    inline constexpr juce::uint32 text      = 0xffeee9e0;
    inline constexpr juce::uint32 text2     = 0xffa9a296;
    inline constexpr juce::uint32 text3     = 0xff6e685e;
    inline constexpr juce::uint32 gold      = 0xffddb66e;
    inline constexpr juce::uint32 goldLight = 0xfff5dda2;
    inline constexpr juce::uint32 goldDark  = 0xffa97a31;
    inline constexpr juce::uint32 goldText  = 0xfff3e2b8;
    inline constexpr juce::uint32 halvo     = 0xff52d3a3;
    inline constexpr juce::uint32 third     = 0xff9d978d;
    inline constexpr juce::uint32 warn      = 0xffe7a33e;
    inline constexpr juce::uint32 rec       = 0xfff05a52;
    inline constexpr juce::uint32 ink       = 0xff1b160d;
    inline constexpr juce::uint32 well      = 0xff0b0b0a;
} // namespace base

inline juce::Colour obsidian  { base::obsidian };
inline juce::Colour bg1       { base::bg1 };
inline juce::Colour bg2       { base::bg2 };
inline juce::Colour bg3       { base::bg3 };
inline juce::Colour bg4       { base::bg4 };
inline juce::Colour hair      { base::hair };
inline juce::Colour hair2     { base::hair2 };
inline juce::Colour text      { base::text };
inline juce::Colour text2     { base::text2 };
inline juce::Colour text3     { base::text3 };
inline juce::Colour gold      { base::gold };
inline juce::Colour goldLight { base::goldLight };
inline juce::Colour goldDark  { base::goldDark };
inline juce::Colour goldText  { base::goldText };
inline juce::Colour halvo     { base::halvo };
inline juce::Colour third     { base::third };
inline juce::Colour warn      { base::warn };
inline juce::Colour rec       { base::rec };
inline juce::Colour ink       { base::ink };
inline juce::Colour well      { base::well };
} // namespace halvoui::colours
