/*
 * Builds a JUCE typeface whose glyphs are read with FreeType from a font file in memory. The
 * factory opens the face, rejects what cannot be scaled and passes ownership to the typeface,
 * which then loads glyphs as JUCE asks for them. A load fetches the outline in font units, feeds
 * it through the sink's callbacks into a path, and stores path, advance and kerning in the custom
 * typeface. All of them use the same scale, one over the face's full height, so they stay in
 * proportion. Each typeface also holds a reference to the shared library, because a face must be
 * closed before its library.
 */
#include "halvoui/EmbeddedTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <mutex>

namespace halvoui
{
namespace
{
/** One FreeType library for every embedded face, released with the last. */
struct Library : juce::ReferenceCountedObject
{
    FT_Library handle = nullptr;

    Library() { if (FT_Init_FreeType (&handle) != 0) handle = nullptr; }
    ~Library() override { if (handle != nullptr) FT_Done_FreeType (handle); }

    static juce::ReferenceCountedObjectPtr<Library> shared()
    {
        static juce::ReferenceCountedObjectPtr<Library> instance;
        static std::mutex lock;
        const std::lock_guard<std::mutex> guard (lock);
        // A library whose initialisation failed is replaced on the next call, so one failure is
        // not permanent. The lock keeps two threads from creating an instance each.
        if (instance == nullptr || instance->handle == nullptr)
            instance = new Library();
        return instance;
    }
};

/** Turns a FreeType outline into a path in units of the face's full height
    (ascender to descender), y pointing down, as JUCE's typefaces expect. */
struct OutlineSink
{
    juce::Path& path;
    float scale;
    bool open = false;

    // FreeType's y axis points up and JUCE's points down, hence the minus sign. With a scale of
    // 1/2400, the point (1200, 600) becomes (0.5, -0.25).
    juce::Point<float> at (const FT_Vector* v) const { return { scale * (float) v->x, -scale * (float) v->y }; }

    static int moveTo (const FT_Vector* to, void* user)
    {
        auto& s = *static_cast<OutlineSink*> (user);
        // FreeType reports the start of a contour but not its end, so the previous one is closed
        // here and the last one by the caller after decomposition.
        if (s.open)
            s.path.closeSubPath();
        s.path.startNewSubPath (s.at (to));
        s.open = true;
        // Zero tells FreeType to go on; any other value would abort the decomposition.
        return 0;
    }
    static int lineTo (const FT_Vector* to, void* user)
    {
        auto& s = *static_cast<OutlineSink*> (user);
        s.path.lineTo (s.at (to));
        return 0;
    }
    static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto& s = *static_cast<OutlineSink*> (user);
        s.path.quadraticTo (s.at (control), s.at (to));
        return 0;
    }
    static int cubicTo (const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto& s = *static_cast<OutlineSink*> (user);
        s.path.cubicTo (s.at (c1), s.at (c2), s.at (to));
        return 0;
    }
};

class EmbeddedTypeface final : public juce::CustomTypeface
{
public:
    EmbeddedTypeface (juce::ReferenceCountedObjectPtr<Library> lib, FT_Face f)
        : library (std::move (lib)), face (f)
    {
        // FreeType gives the descender as a negative number below the baseline, so subtracting it
        // adds its depth. An ascender of 1900 and a descender of -500 make a height of 2400 and an
        // ascent of about 0.79.
        setCharacteristics (face->family_name != nullptr ? face->family_name : "",
                            face->style_name != nullptr ? face->style_name : "",
                            (float) face->ascender / (float) (face->ascender - face->descender),
                            L' ');
    }

    ~EmbeddedTypeface() override
    {
        // This body runs before the members are destroyed, so the face is closed while the library
        // reference still keeps the library alive.
        FT_Done_Face (face);
    }

    bool loadGlyphIfPossible (juce::juce_wchar character) override
    {
        // A character the face lacks takes its .notdef glyph, as JUCE's own
        // reader does: the top bar's menu triangle is one, and handing it to
        // the fallback typeface would start the system font scan we avoid and
        // change every measured width.
        const auto glyph = FT_Get_Char_Index (face, (FT_ULong) character);

        // Without scaling, outline, advance and kerning all arrive in font units, and no pixel
        // size has to be set on the face first.
        if (FT_Load_Glyph (face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
            || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;

        const float scale = 1.0f / (float) (face->ascender - face->descender);
        juce::Path shape;
        OutlineSink sink { shape, scale };
        // Value initialisation leaves the shift and delta fields at zero, so the callbacks receive
        // the coordinates unchanged.
        FT_Outline_Funcs funcs {};
        funcs.move_to = &OutlineSink::moveTo;
        funcs.line_to = &OutlineSink::lineTo;
        funcs.conic_to = &OutlineSink::conicTo;
        funcs.cubic_to = &OutlineSink::cubicTo;
        if (FT_Outline_Decompose (&face->glyph->outline, &funcs, &sink) != 0)
            return false;
        if (sink.open)
            shape.closeSubPath();

        // A space has no contours and gives an empty path, but it is still added because its
        // advance moves the text on.
        addGlyph (character, shape, (float) face->glyph->metrics.horiAdvance * scale);

        // Kerning comes after addGlyph because JUCE attaches a pair to the stored glyph of its
        // first character.
        if ((face->face_flags & FT_FACE_FLAG_KERNING) != 0)
            addKerningFrom (character, glyph, scale);

        return true;
    }

private:
    void addKerningFrom (juce::juce_wchar character, FT_UInt glyph, float scale)
    {
        FT_UInt other = 0;
        // FreeType signals the end of the character map with glyph index 0, not with a character
        // code. The whole map is walked for each glyph loaded, and only pairs with a horizontal
        // adjustment are kept.
        for (auto next = FT_Get_First_Char (face, &other); other != 0; next = FT_Get_Next_Char (face, next, &other))
        {
            FT_Vector kerning {};
            if (FT_Get_Kerning (face, glyph, other, FT_KERNING_UNSCALED, &kerning) == 0 && kerning.x != 0)
                addKerningPair (character, (juce::juce_wchar) next, (float) kerning.x * scale);
        }
    }

    juce::ReferenceCountedObjectPtr<Library> library;
    FT_Face face;
};
} // namespace

juce::Typeface::Ptr makeEmbeddedTypeface (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return nullptr;

    auto library = Library::shared();
    if (library->handle == nullptr)
        return nullptr;

    FT_Face face = nullptr;
    if (FT_New_Memory_Face (library->handle, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) != 0)
        return nullptr;

    // The height is the divisor of every scale, so a face without a positive one is refused. No
    // typeface owns the face yet, so it must be closed here.
    if ((face->face_flags & FT_FACE_FLAG_SCALABLE) == 0 || face->ascender - face->descender <= 0)
    {
        FT_Done_Face (face);
        return nullptr;
    }

    return new EmbeddedTypeface (std::move (library), face);
}
} // namespace halvoui
