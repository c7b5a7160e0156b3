#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvoui
{
/** A typeface read straight from font file data in memory with FreeType.

    JUCE's own typeface for such data first builds its list of every font
    installed on the system, scanning every font folder, which costs a large
    share of start-up although none of those fonts is used. This one reads
    only the data it is given; a glyph the face lacks still comes from JUCE's
    fallback typeface, so the system's fonts are scanned only if such a glyph
    is ever drawn.

    The data must outlive the typeface. Null when FreeType cannot read it. */
juce::Typeface::Ptr makeEmbeddedTypeface (const void* data, size_t size);
} // namespace halvoui
