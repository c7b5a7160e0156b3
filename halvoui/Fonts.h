#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace halvoui
{
/** The five embedded faces of the Inter family. */
enum class FontKind : int
{
    regular = 0,
    medium = 1,
    semiBold = 2,
    displayLight = 3,
    displaySemiBold = 4
};

/** One embedded font file. */
struct FontData
{
    const void* data = nullptr;
    size_t size = 0;
};

/** Hands over the five font files, in FontKind order, and drops any typeface
    made from earlier ones. The data must outlive every use of `font`.
    Message thread. */
void registerFonts (const std::array<FontData, 5>& files);

/** The face of `kind` at `height` pixels. Before the fonts are registered (or
    when a face cannot be made) it is JUCE's default sans-serif, bold for the
    SemiBold kinds; the next call tries again. Message thread. */
juce::Font font (FontKind kind, float height);

/** The cached typeface of `kind`, made from the registered data on first use;
    null when it cannot be had. Message thread. */
juce::Typeface::Ptr typefaceFor (FontKind kind);

/** The face JUCE's "<Sans-Serif>" placeholder is routed to: SemiBold when the
    style names the whole word "Bold" (any case), otherwise Regular; null for
    any other typeface name or when the face cannot be had, which leaves the
    font to JUCE's own lookup. */
juce::Typeface::Ptr routedTypefaceFor (const juce::Font& font);

/** Drops the cached typefaces; the last step of shutdown. */
void releaseFonts();
} // namespace halvoui
