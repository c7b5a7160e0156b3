#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

/** The one rule for text from outside (file names, desk replies, phone
    requests, plug-in names, files a crash or another system may have
    damaged): it is well-formed UTF-8 (no overlong forms, no UTF-16
    surrogates, nothing above U+10FFFF, no sequence cut short) with no NUL,
    or it is made so before anything else touches it. JUCE's string
    functions trust their text to be well formed: a truncated sequence at the
    end of a buffer steps past it, an overlong NUL (C0 80) made the copy of
    the text longer than the space counted for it, and a NUL silently ends
    the text early. JUCE as this project builds it (cmake/juce-patches)
    repairs UTF-8 the same way wherever it makes a juce::String from bytes,
    so every juce::String is well formed; these functions serve bytes that
    are not in one yet.

    Where text cannot be refused (a name to show, a path to remember), each
    ill-formed part becomes U+FFFD, one for each maximal part that could have
    begun a character (as Unicode recommends), and each NUL becomes U+FFFD too.
    Where a whole message or document can be refused, it is. */
namespace cindral::reading
{
/** True when the bytes are well-formed UTF-8 and hold no NUL. */
bool isCleanUtf8 (const char* text, size_t size) noexcept;

/** True when the text's own bytes are clean (always, for a juce::String
    made by the JUCE built here). */
bool isCleanUtf8 (const juce::String& text) noexcept;

/** The bytes with every ill-formed sequence and every NUL replaced by
    `replacement` (itself clean UTF-8): always clean. */
std::string cleanUtf8 (const char* text, size_t size, const char* replacement = "\xef\xbf\xbd");

/** Text from outside as a juce::String that is always well formed. */
juce::String textFromOutside (const char* text, size_t size);

/** The same for a juce::String that may hold raw bytes: returned unchanged
    (sharing its storage) when it is clean already. */
juce::String cleanText (const juce::String& text);
} // namespace cindral::reading
