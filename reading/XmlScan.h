#pragma once

#include "reading/Refusal.h"

#include <cstddef>

namespace cindral::reading
{
/** Checks the shape of an XML document before JUCE's XmlDocument reads it.

    That reader loops for ever on a processing instruction inside an element,
    steps past the end of its buffer on a numeric entity cut off by the end,
    and recurses once per level without a limit. So this scan accepts only
    the XML our files are written in: an optional declaration, comments, one
    root element whose tags are plain names with quoted attributes, text,
    CDATA, and the five named or numeric character references. Everything
    else (DOCTYPE, processing instructions, other entities, stray markup,
    elements nested deeper than maxDepth) is refused. Needs no stack.
    The text must already be clean UTF-8; a leading byte-order mark is
    allowed. Nothing after the root element is looked at, as JUCE ignores it.

    JUCE's reader copies an attribute value's text read so far at every
    character reference in it, so a long value full of references takes
    time quadratic in its length (seconds for a few hundred KB). With
    maxEntityWork not 0, an attribute value is refused as tooLarge when the
    characters before each of its references (and before each character
    JUCE's writer would write as one) add up to more than that. */
Refusal scanXml (const char* text, size_t size, int maxDepth, size_t maxEntityWork = 0) noexcept;
} // namespace cindral::reading
