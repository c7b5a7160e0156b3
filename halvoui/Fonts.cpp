/*
 * Keeps one lazily made typeface for each font kind and builds JUCE fonts from them. Registering
 * stores the file data and empties the cache; the first request for a kind then creates its face,
 * which later requests reuse. Sans-serif placeholder fonts are routed through the same cache.
 */
#include "halvoui/Fonts.h"

#include "halvoui/EmbeddedTypeface.h"

namespace halvoui
{
namespace
{
struct FontCache
{
    std::array<FontData, 5> files {};
    std::array<juce::Typeface::Ptr, 5> faces {};
};

// A plain static: its destructor releases whatever typefaces are left when
// the process ends without calling releaseFonts.
FontCache cache;

size_t indexOf (FontKind kind)
{
    const auto index = (size_t) kind;
    // A value outside the enum falls back to the regular face instead of indexing past the arrays.
    return index < cache.faces.size() ? index : 0;
}

bool isBoldKind (FontKind kind)
{
    return kind == FontKind::semiBold || kind == FontKind::displaySemiBold;
}

bool namesWholeWordBold (const juce::String& style)
{
    juce::StringArray words;
    // The style is split at spaces and punctuation, so "Bold Italic" and "Semi-Bold" match while
    // "SemiBold", a single word, does not.
    words.addTokens (style, " \t-_,./", {});
    for (const auto& word : words)
        if (word.equalsIgnoreCase ("bold"))
            return true;
    return false;
}
} // namespace

void registerFonts (const std::array<FontData, 5>& files)
{
    cache.files = files;
    for (auto& face : cache.faces)
        face = nullptr;
}

juce::Typeface::Ptr typefaceFor (FontKind kind)
{
    const auto index = indexOf (kind);
    auto& face = cache.faces[index];

    // A failed attempt leaves the slot null, so the next call tries again.
    if (face == nullptr)
    {
        const auto& file = cache.files[index];
        if (file.data != nullptr && file.size > 0)
            face = makeEmbeddedTypeface (file.data, file.size);
    }

    return face;
}

juce::Font font (FontKind kind, float height)
{
    if (auto face = typefaceFor (kind))
        return juce::Font (face).withHeight (height);

    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height,
                       isBoldKind (kind) ? juce::Font::bold : juce::Font::plain);
}

juce::Typeface::Ptr routedTypefaceFor (const juce::Font& f)
{
    if (f.getTypefaceName() != juce::Font::getDefaultSansSerifFontName())
        return nullptr;

    return typefaceFor (namesWholeWordBold (f.getTypefaceStyle()) ? FontKind::semiBold : FontKind::regular);
}

void releaseFonts()
{
    // The file data stays registered, so a later typefaceFor would make the face anew.
    for (auto& face : cache.faces)
        face = nullptr;
}
} // namespace halvoui
