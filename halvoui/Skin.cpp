#include "halvoui/Skin.h"

#include "halvoui/Colours.h"

#include <cmath>
#include <mutex>
#include <unordered_set>

namespace halvoui
{
namespace
{
SkinKind currentKind = SkinKind::dark;

/** Every base colour that went through `skin`. Made on the heap and never
    destroyed: views may still paint while static objects are torn down. */
struct Remembered
{
    std::mutex lock;
    std::unordered_set<juce::uint32> colours;
};

Remembered& remembered()
{
    static Remembered* instance = new Remembered();
    return *instance;
}

// Touch it at load, so that the first paint never pays for it.
[[maybe_unused]] const bool rememberedMadeAtLoad = (remembered(), true);

constexpr std::array<float, 12> curveX { 0.0f, 0.035f, 0.067f, 0.09f, 0.12f, 0.165f, 0.25f, 0.33f, 0.43f, 0.64f, 0.93f, 1.0f };
constexpr std::array<float, 12> brightY { 0.70f, 0.74f, 0.79f, 0.83f, 0.87f, 0.92f, 0.96f, 0.80f, 0.55f, 0.38f, 0.13f, 0.08f };
constexpr std::array<float, 12> blackY { 0.0f, 0.0f, 0.015f, 0.04f, 0.075f, 0.13f, 0.24f, 0.38f, 0.52f, 0.72f, 0.95f, 1.0f };
constexpr std::array<float, 12> greyY { 0.12f, 0.15f, 0.18f, 0.235f, 0.28f, 0.37f, 0.62f, 0.72f, 0.84f, 0.92f, 0.96f, 1.0f };
constexpr std::array<float, 12> slateY { 0.11f, 0.13f, 0.16f, 0.18f, 0.24f, 0.36f, 0.42f, 0.55f, 0.68f, 0.84f, 0.93f, 1.0f };

float lookUp (const std::array<float, 12>& y, float v)
{
    if (v <= 0.0f)
        return y[0];
    if (v > 1.0f)
        return y[11];

    for (size_t i = 1; i < curveX.size(); ++i)
        if (v <= curveX[i])
            return y[i - 1] + (v - curveX[i - 1]) * (y[i] - y[i - 1]) / (curveX[i] - curveX[i - 1]);

    return y[11];
}

juce::uint8 alphaByte (float x)
{
    if (x <= 0.0f)
        return 0;
    if (x >= 1.0f)
        return 255;
    return (juce::uint8) std::lround (x * 255.0f);
}

juce::Colour whiteWithAlpha (float alpha) { return juce::Colour (0x00ffffffu).withAlpha (alphaByte (alpha)); }
juce::Colour blackWithAlpha (float alpha) { return juce::Colour (0x00000000u).withAlpha (alphaByte (alpha)); }

juce::Colour hsb (float h, float s, float v, juce::Colour original)
{
    return juce::Colour (h, s, v, original.getAlpha());
}

juce::Colour brightSkin (juce::Colour c, float h, float s, float v, float a, bool translucent)
{
    if (s >= 0.12f && v >= 0.3f)
    {
        // Accents keep their hue; bright pale ones are deepened so that they
        // still read on a light background.
        if (v > 0.75f && s < 0.45f)
            return hsb (h, std::min (2.2f * s + 0.2f, 1.0f), 0.45f, c);
        if (v > 0.75f)
            return hsb (h, s, 0.82f * v, c);
        return c;
    }

    if (s < 0.12f && v >= 0.9f && translucent)
        return blackWithAlpha (std::min (1.1f * a, 1.0f));

    if (v <= 0.05f && translucent)
        return blackWithAlpha (0.45f * a);

    return hsb (h, 0.22f * s, lookUp (brightY, v), c);
}

juce::Colour greySkin (juce::Colour c, float h, float s, float v, bool translucent, bool slate)
{
    if (s >= 0.2f && v >= 0.3f)
        return c;
    if (translucent && (v >= 0.9f || v <= 0.05f))
        return c;

    const float mapped = lookUp (slate ? slateY : greyY, v);

    if (v < 0.3f && s >= 0.3f)
        return hsb (h, 0.45f * s, mapped, c);

    if (slate)
        return hsb (0.585f, v > 0.6f ? 0.03f : 0.12f, mapped, c);

    const auto level = (juce::uint8) juce::jlimit (0L, 255L, std::lround (mapped * 255.0f));
    return juce::Colour (level, level, level, c.getAlpha());
}

juce::Colour blackSkin (juce::Colour c, float h, float s, float v, float a, bool translucent)
{
    if (translucent && v >= 0.9f && s < 0.12f)
        return whiteWithAlpha (std::min (2.2f * a, 0.5f));
    if (translucent && v <= 0.05f)
        return c;
    if (s >= 0.2f && v >= 0.3f)
        return c;

    const float mapped = lookUp (blackY, v);

    if (v < 0.3f && s >= 0.3f)
        return hsb (h, 0.5f * s, mapped, c);

    return hsb (h, v > 0.6f ? s : 0.0f, mapped, c);
}
} // namespace

juce::Colour skinFor (SkinKind kind, juce::Colour c)
{
    if (kind == SkinKind::dark)
        return c;

    const float a = c.getFloatAlpha();
    const bool translucent = a < 0.999f;
    float h = 0.0f, s = 0.0f, v = 0.0f;
    c.getHSB (h, s, v);

    switch (kind)
    {
        case SkinKind::bright: return brightSkin (c, h, s, v, a, translucent);
        case SkinKind::grey:   return greySkin (c, h, s, v, translucent, false);
        case SkinKind::slate:  return greySkin (c, h, s, v, translucent, true);
        case SkinKind::black:
        default:               return blackSkin (c, h, s, v, a, translucent);
    }
}

juce::Colour skin (juce::Colour base)
{
    {
        auto& r = remembered();
        const std::lock_guard<std::mutex> guard (r.lock);
        if (r.colours.size() < maxRememberedColours)
            r.colours.insert (base.getARGB());
    }

    return skinFor (currentKind, base);
}

const std::array<juce::uint32, 18>& namedColours()
{
    namespace b = colours::base;
    static const std::array<juce::uint32, 18> named {
        b::obsidian, b::bg1, b::bg2, b::bg3, b::bg4, b::hair, b::hair2, b::text, b::text2,
        b::text3, b::gold, b::goldLight, b::goldDark, b::goldText, b::halvo, b::third, b::warn, b::rec
    };
    return named;
}

void setSkin (SkinKind kind)
{
    currentKind = skinFromNumber (storedNumber (kind));

    namespace c = colours;
    namespace b = colours::base;
    const auto apply = [] (juce::Colour& member, juce::uint32 value) { member = skin (juce::Colour (value)); };

    apply (c::obsidian, b::obsidian);
    apply (c::bg1, b::bg1);
    apply (c::bg2, b::bg2);
    apply (c::bg3, b::bg3);
    apply (c::bg4, b::bg4);
    apply (c::hair, b::hair);
    apply (c::hair2, b::hair2);
    apply (c::text, b::text);
    apply (c::text2, b::text2);
    apply (c::text3, b::text3);
    apply (c::gold, b::gold);
    apply (c::goldLight, b::goldLight);
    apply (c::goldDark, b::goldDark);
    apply (c::goldText, b::goldText);
    apply (c::halvo, b::halvo);
    apply (c::third, b::third);
    apply (c::warn, b::warn);
    apply (c::rec, b::rec);
    c::ink = juce::Colour (b::ink);
    apply (c::well, b::well);

    if (auto& hook = onSkin())
        hook();
}

SkinKind skinKind()
{
    return currentKind;
}

std::function<void()>& onSkin()
{
    static std::function<void()> hook;
    return hook;
}

namespace detail
{
float curveAt (Curve curve, float v)
{
    switch (curve)
    {
        case Curve::bright: return lookUp (brightY, v);
        case Curve::black:  return lookUp (blackY, v);
        case Curve::grey:   return lookUp (greyY, v);
        case Curve::slate:  return lookUp (slateY, v);
    }
    return 0.0f;
}

size_t rememberedColourCount()
{
    auto& r = remembered();
    const std::lock_guard<std::mutex> guard (r.lock);
    return r.colours.size();
}

void forgetRememberedColours()
{
    auto& r = remembered();
    const std::lock_guard<std::mutex> guard (r.lock);
    r.colours.clear();
}

std::unordered_map<juce::uint32, juce::uint32> colourMapForChange (SkinKind oldKind, SkinKind newKind)
{
    auto& r = remembered();
    const std::lock_guard<std::mutex> guard (r.lock);

    // The named colours always take part, even past the cap: they are what
    // most stored colours were made from.
    for (auto value : namedColours())
        r.colours.insert (value);

    std::unordered_map<juce::uint32, juce::uint32> map;
    map.reserve (r.colours.size() + namedColours().size());

    // Named colours first, so that they win where two bases share an image.
    const auto add = [&] (juce::uint32 value) {
        const juce::Colour base (value);
        map.emplace (skinFor (oldKind, base).getARGB(), skinFor (newKind, base).getARGB());
    };

    for (auto value : namedColours())
        add (value);
    for (auto value : r.colours)
        add (value);

    return map;
}
} // namespace detail
} // namespace halvoui
