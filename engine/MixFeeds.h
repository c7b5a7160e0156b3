#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Pieces of the mixing callback's per-channel work that make its cost follow
// the audio, not the number of settings looked at: levels converted only when
// they move, and all of a channel's steady feeds run in one go.
// Everything here runs on the audio thread: no locks, no allocation.
namespace cindral::mixfeeds
{
/** A level in dB and the gain it gives, kept from block to block so that the
    conversion (a powf) runs only when the level moves. Equal levels give the
    same gain bit for bit (0 and -0 dB both give 1), and NaN never equals
    itself, so a fresh cache, or a level that is not a number, is converted
    every time. */
struct LevelCache
{
    float db = std::numeric_limits<float>::quiet_NaN();
    float gain = 0.0f;

    template <typename Convert>
    float operator() (float level, Convert&& convert) noexcept
    {
        if (! (level == db))
        {
            db = level;
            gain = convert (level);
        }
        return gain;
    }
};

/** The constant-power pan law of a one-sided channel, worked out again only
    when the position moves. */
struct PanCache
{
    float position = std::numeric_limits<float>::quiet_NaN();
    float left = 0.0f, right = 0.0f;

    /** `p` is already clamped to -1..1. */
    void update (float p) noexcept
    {
        if (p == position)
            return;
        position = p;
        const float angle = (p + 1.0f) * 3.14159265358979323846f * 0.25f;
        left = std::cos (angle);
        right = std::sin (angle);
    }
};

/** One steady feed of a channel into a bus or the main mix.
    pair:      left += a x gainLeft, right += b x gainRight (a stereo target);
    both:      left = (left + a x gainLeft) + b x gainRight (a two-sided channel into a mono bus);
    leftOnly:  left += a x gainLeft (one side of a target whose other gain is 0, or a mono bus);
    rightOnly: left += b x gainLeft (the other side of such a target). */
struct Feed
{
    enum class Kind { pair, both, leftOnly, rightOnly };
    // No member initialisers: a channel's list of feeds is made on every
    // block and filled as far as it is used.
    Kind kind;
    float* left;
    float* right;
    float gainLeft, gainRight;
};

namespace detail
{
using Four = float __attribute__ ((vector_size (16)));

inline Four load (const float* p) noexcept
{
    Four v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void store (float* p, Four v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

/** dest += source x gain. */
inline void addScaled (float* dest, const float* source, float gain, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store (dest + i, load (dest + i) + load (source + i) * gain);
    for (; i < n; ++i)
        dest[i] += source[i] * gain;
}

/** dest[i..i+8) += (x0, x1) x gain. */
inline void addEight (float* dest, int i, Four x0, Four x1, float gain) noexcept
{
    store (dest + i, load (dest + i) + x0 * gain);
    store (dest + i + 4, load (dest + i + 4) + x1 * gain);
}

/** The `pairs` pair feeds from `feed` on in one pass over the samples,
    eight at a time: for every sample, left += a x gainLeft then right +=
    b x gainRight, feed after feed, which is what addScaled gives each side
    one after the other, also when feeds share a target (a group and a send
    into it) or a feed's left is its right. A one-sided channel's a and b
    are one line, read once. */
template <bool oneSource, int pairs>
inline void addScaledPairs (const Feed* feed, const float* a, const float* b, int n) noexcept
{
    // Copied out: a store through a float pointer could be a store to a
    // feed's gain, so the compiler would read every gain again per sample.
    float* left[pairs];
    float* right[pairs];
    float gainLeft[pairs], gainRight[pairs];
    for (int p = 0; p < pairs; ++p)
    {
        left[p] = feed[p].left;
        right[p] = feed[p].right;
        gainLeft[p] = feed[p].gainLeft;
        gainRight[p] = feed[p].gainRight;
    }

    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const Four a0 = load (a + i), a1 = load (a + i + 4);
        const Four b0 = oneSource ? a0 : load (b + i);
        const Four b1 = oneSource ? a1 : load (b + i + 4);
        for (int p = 0; p < pairs; ++p)
        {
            addEight (left[p], i, a0, a1, gainLeft[p]);
            addEight (right[p], i, b0, b1, gainRight[p]);
        }
    }
    for (; i < n; ++i)
        for (int p = 0; p < pairs; ++p)
        {
            left[p][i] += a[i] * gainLeft[p];
            right[p][i] += b[i] * gainRight[p];
        }
}

/** dest = (dest + a x ga) + b x gb. */
inline void addScaledBoth (float* dest, const float* a, const float* b, float ga, float gb, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store (dest + i, (load (dest + i) + load (a + i) * ga) + load (b + i) * gb);
    for (; i < n; ++i)
        dest[i] = (dest[i] + a[i] * ga) + b[i] * gb;
}
} // namespace detail

/** Adds the channel's sides a and b (the same pointer for a one-sided
    channel) into every feed, one feed after another, so that each target
    gets the same operations in the same order as the callback's ramps give
    it at rest, bit for bit, also when two feeds share a target. What it
    saves is the call, the checks and the setting up of each. */
inline void addFeeds (const float* a, const float* b, const Feed* feeds, int count, int n) noexcept
{
    for (int f = 0; f < count; ++f)
    {
        const auto& feed = feeds[f];
        if (feed.kind == Feed::Kind::pair && f + 1 < count && feeds[f + 1].kind == Feed::Kind::pair)
        {
            if (a == b)
                detail::addScaledPairs<true, 2> (&feed, a, a, n);
            else
                detail::addScaledPairs<false, 2> (&feed, a, b, n);
            ++f;
            continue;
        }
        switch (feed.kind)
        {
            case Feed::Kind::pair:
                if (a == b)
                    detail::addScaledPairs<true, 1> (&feed, a, a, n);
                else
                    detail::addScaledPairs<false, 1> (&feed, a, b, n);
                break;
            case Feed::Kind::both:
                detail::addScaledBoth (feed.left, a, b, feed.gainLeft, feed.gainRight, n);
                break;
            case Feed::Kind::leftOnly:
                detail::addScaled (feed.left, a, feed.gainLeft, n);
                break;
            case Feed::Kind::rightOnly:
                detail::addScaled (feed.left, b, feed.gainLeft, n);
                break;
        }
    }
}

/** A channel's steady feeds of the last sub-block and what they were worked
    out from, as raw bits. While every feed's ramp is at rest, the same
    inputs give the same feeds bit for bit (the same targets, so the ramps
    stay where they are), so the callback can run them again without
    working each one out. Bits, not float equality: -0 against 0 or a NaN
    only ever costs a new working out. */
template <int maxFeeds, int keyWords>
struct SteadyFeeds
{
    using Key = std::array<std::uint32_t, keyWords>;

    // The key and the count first: a block that finds the list unchanged
    // reads them, then only as many feeds as there are.
    Key key {};
    int count = 0;
    bool valid = false;
    Feed feeds[maxFeeds];

    /** A sub-block's key, built a value at a time and compared with the kept
        one as it goes. Each word is compared where it was worked out, never
        read back from the key being built: a wide load of words that were
        just stored one by one waits until the stores are done, and that
        wait, once per channel and sub-block, costs more than the comparing. */
    class Check
    {
    public:
        explicit Check (const SteadyFeeds& keptFeeds) noexcept : kept (keptFeeds) {}

        template <typename Value>
        void put (Value v) noexcept
        {
            static_assert (sizeof (Value) % sizeof (std::uint32_t) == 0);
            std::uint32_t words[sizeof v / sizeof (std::uint32_t)];
            std::memcpy (words, &v, sizeof v);
            for (const auto w : words)
            {
                key[(size_t) at] = w;
                differs |= w ^ kept.key[(size_t) at];   // every word looked at: cheaper than a branch per word
                ++at;
            }
        }

        /** Every word put, the kept feeds are valid and no word differs. */
        bool matches() const noexcept { return at == keyWords && kept.valid && differs == 0; }

        Key key;

    private:
        const SteadyFeeds& kept;
        std::uint32_t differs = 0;
        int at = 0;
    };

    void keep (const Key& k, const Feed* source, int n) noexcept
    {
        key = k;
        count = n;
        for (int f = 0; f < n; ++f)
            feeds[f] = source[f];
        valid = true;
    }
};

/** The stretch of a latency line's right side that a one-sided channel left
    unwritten. The line's rule writes silence there; skipping those writes
    saves a mono channel a third of its line work, so the silence is owed
    instead, and written (settle) before the channel plays two sides again.
    What the line held from before the stretch still reads back then, delayed,
    as the right side played. */
struct UnwrittenStretch
{
    int start = 0;    ///< where in the line the stretch began
    int length = 0;   ///< samples owed, at most the line's length; 0: none

    void skipped (int at, int k, int lineLength) noexcept
    {
        if (length == 0)
            start = at;
        length = length >= lineLength - k ? lineLength : length + k;
    }

    /** Hands the owed samples, as (from, count) runs of the line, to `clear`, and forgets them. */
    template <typename Clear>
    void settle (int lineLength, Clear&& clear) noexcept
    {
        if (length == 0)
            return;
        const int first = length < lineLength - start ? length : lineLength - start;
        clear (start, first);
        if (length > first)
            clear (0, length - first);
        length = 0;
    }
};
} // namespace cindral::mixfeeds
