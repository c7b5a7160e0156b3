// The real-time path. Everything here runs on the device's audio thread: no
// locks, no allocation, no waiting. Settings are read as atomics once per
// sub-block; gains reach the audio through 20 ms ramps. What others display
// is published in relaxed atomics; the working state is AudioEngine::audio.

#include "engine/AudioEngine.h"
#include "engine/CrowdModes.h"
#include "engine/FocusRoles.h"
#include "engine/Levels.h"
#include "engine/RoutingCodes.h"
#include "platform/Clock.h"

#include <cmath>

namespace cindral
{
namespace
{
constexpr double sandboxLookAgainSeconds = 0.0001;  // how long one wait may leave other answers unseen
// Kept free at the end of the period besides the callback's own work, at the
// least: what a wait overshoots its deadline by on a quiet machine and how far
// the work varies from one callback to the next (the wait-deadline benchmarks
// of overlap_bench). A machine that wakes a thread later than this, as a
// virtual one may, is measured (learnWorkAfterWaits) and given more.
constexpr double sandboxMarginSeconds = 0.00015;
// The most kept for late wake-ups: a machine so busy that it wakes a thread
// later than this most times leaves the callback late whatever is kept, and
// keeping more would only leave healthy plug-ins dry.
constexpr double sandboxMarginMostSeconds = 0.0003;
using FVO = juce::FloatVectorOperations;
constexpr auto relaxed = std::memory_order_relaxed;

float peakOf (const float* samples, int n) noexcept
{
    if (n <= 0)
        return 0.0f;
    const auto range = FVO::findMinAndMax (samples, n);
    return juce::jmax (-range.getStart(), range.getEnd());
}

/** A device channel at the sub-block's offset, or null when it does not exist. */
const float* deviceInput (const float* const* inputs, int count, int index, int offset) noexcept
{
    if (inputs == nullptr || index < 0 || index >= count || inputs[index] == nullptr)
        return nullptr;
    return inputs[index] + offset;
}

void copyOrClear (float* dest, const float* source, int n) noexcept
{
    if (source != nullptr)
        FVO::copy (dest, source, n);
    else
        FVO::clear (dest, n);
}

/** dest *= ramp (and dest2, when given), sample by sample only while the ramp moves. */
void applyRamp (juce::SmoothedValue<float>& ramp, float* dest, float* dest2, int n) noexcept
{
    if (! ramp.isSmoothing())
    {
        const float g = ramp.getCurrentValue();
        if (g != 1.0f)
        {
            FVO::multiply (dest, g, n);
            if (dest2 != nullptr)
                FVO::multiply (dest2, g, n);
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float g = ramp.getNextValue();
        dest[i] *= g;
        if (dest2 != nullptr)
            dest2[i] *= g;
    }
}

/** dest += source x ramp; a silent ramp at rest costs nothing. */
void addRamped (float* dest, const float* source, juce::SmoothedValue<float>& ramp, int n) noexcept
{
    if (! ramp.isSmoothing())
    {
        const float g = ramp.getCurrentValue();
        if (g != 0.0f)
            FVO::addWithMultiply (dest, source, g, n);
        return;
    }
    for (int i = 0; i < n; ++i)
        dest[i] += source[i] * ramp.getNextValue();
}

/** Both ramps at rest on non-zero gains: one steady pass can feed both sides. */
bool steadyPair (const juce::SmoothedValue<float>& a, const juce::SmoothedValue<float>& b) noexcept
{
    return ! a.isSmoothing() && ! b.isSmoothing() && a.getCurrentValue() != 0.0f && b.getCurrentValue() != 0.0f;
}

/** Copies n samples into a ring at p, wrapping; a null source writes silence. */
void writeRing (float* ring, int size, int p, const float* source, int n) noexcept
{
    const int first = juce::jmin (n, size - p);
    copyOrClear (ring + p, source, first);
    if (n > first)
        copyOrClear (ring, source != nullptr ? source + first : nullptr, n - first);
}

/** Reads n samples from a ring starting at p, wrapping. */
void readRing (float* dest, const float* ring, int size, int p, int n) noexcept
{
    const int first = juce::jmin (n, size - p);
    FVO::copy (dest, ring + p, first);
    if (n > first)
        FVO::copy (dest + first, ring, n - first);
}

void silence (juce::SmoothedValue<float>& ramp) noexcept
{
    ramp.setCurrentAndTargetValue (0.0f);
}

bool atRest (const juce::SmoothedValue<float>& ramp) noexcept
{
    return ! ramp.isSmoothing() && ramp.getTargetValue() == 0.0f;
}

struct MainTarget
{
    float* left = nullptr;
    float* right = nullptr;
    bool focusOn = false;
    float leadGain = 1.0f, voicesGain = 1.0f;
    float crowdFrom = 0.0f, crowdTo = 0.0f;
};

struct BusTarget
{
    bool active = false, stereo = false, preFader = false, group = false;
    float* left = nullptr;
    float* right = nullptr;
};

struct SubBlock
{
    const float* const* inputs;
    int numInputs;
    int offset;
    int n;
    int outCount;
    bool anySolo;
};
} // namespace

//==============================================================================
/** The crowd key detector's level over m samples of the channel after its
    fader: band-limited to speech, then the largest absolute value. A filter
    that blows up, or is handed a sample that is not finite, would keep its
    state poisoned for good, so any output of 1000 or more or not a number
    restarts both filters and the sub-block counts as silent. */
static float runCrowdDetector (Channel& ch, const float* L, const float* R, float fader, int m) noexcept
{
    float level = 0.0f;
    bool valid = true;
    for (int i = 0; i < m; ++i)
    {
        const float x = (R != nullptr ? (L[i] + R[i]) * 0.5f : L[i]) * fader;
        const float y = std::abs (ch.audio.lowPass.process (ch.audio.highPass.process (x)));
        // Written so that NaN fails the test: a max() would drop it.
        valid = valid && y < 1000.0f;
        level = y > level ? y : level;
    }

    if (! valid)
    {
        ch.audio.highPass.resetState();
        ch.audio.lowPass.resetState();
        return 0.0f;
    }
    return level;
}

using ChannelPass = AudioEngine::ChannelPass;

/** The first per-channel steps of one sub-block: input and trim, then the
    chain is started; it may stop at a sandboxed plug-in that it has handed
    its audio, to be resumed once every channel has handed its own. */
static bool startChannel (AudioEngine& engine, Channel& ch, const SubBlock& sb, ChannelPass& pass,
                          const SandboxWaits& waits) noexcept
{
    const int m = juce::jmin (ch.blockSize, sb.n);
    const bool stereoIn = ch.stereo.load (relaxed);
    const bool stereoOut = leavesAsPair (ch.outWidth.load (relaxed), stereoIn);
    const bool twoSided = stereoIn || stereoOut;

    float* L = ch.audio.left;
    float* R = ch.audio.right;
    pass = ChannelPass { m, stereoIn, stereoOut, twoSided, L, R, { L, R } };

    // Input
    const int in = ch.effectiveInput();
    const bool noInput = ch.noInput.load (relaxed);
    copyOrClear (L, noInput ? nullptr : deviceInput (sb.inputs, sb.numInputs, in, sb.offset), m);
    if (stereoIn)
        copyOrClear (R, noInput ? nullptr : deviceInput (sb.inputs, sb.numInputs, in + 1, sb.offset), m);
    else if (stereoOut)
        FVO::copy (R, L, m);

    // Trim
    ch.audio.trimGain.setTargetValue (ch.audio.trimLevel (ch.trimDb.load (relaxed), levels::dbToGain));
    applyRamp (ch.audio.trimGain, L, twoSided ? R : nullptr, m);

    // Inserts
    return ch.chain.start (pass.both.data(), m, &engine, keysource::forChannel (ch.index), waits);
}

/** What the mute, fader and pan settled on for one channel's sub-block. */
struct FaderPan
{
    bool muted = false;
    float fader = 0.0f;
    float panL = 1.0f, panR = 1.0f;
};

/** A channel's peaks after its crowd gain, before its fader. */
struct Peaks
{
    float left = 0.0f, right = 0.0f;
};

/** A channel's steady feeds into the main mix and the buses, gathered in
    the order the channel feeds them and run together (mixfeeds::addFeeds) when a
    ramping feed comes next or the channel is done, so that every target gets
    its sums in the same order as before. A one-sided channel's R is its L. */
struct FeedBatch
{
    mixfeeds::Feed feeds[2 * (numAuxBuses + 1)];   // left unset: filled as far as used
    int count = 0;
    bool ramped = false;   ///< a feed ran on a moving ramp: not all of them are gathered here

    void add (mixfeeds::Feed::Kind kind, float* target, float* other, float gain, float otherGain) noexcept
    {
        feeds[count++] = { kind, target, other, gain, otherGain };
    }

    void flush (const ChannelPass& pass) noexcept
    {
        mixfeeds::addFeeds (pass.L, pass.R, feeds, count, pass.m);
        count = 0;
    }

    /** Runs what was gathered, before a feed on a moving ramp. */
    void flushBeforeRamp (const ChannelPass& pass) noexcept
    {
        ramped = true;
        flush (pass);
    }
};

/** left += L x rampL and right += R x rampR: gathered while both ramps rest,
    otherwise at once, after what was gathered before. */
forcedinline static void feedPair (FeedBatch& batch, float* left, float* right, const ChannelPass& pass,
                                   juce::SmoothedValue<float>& rampL, juce::SmoothedValue<float>& rampR) noexcept
{
    if (! rampL.isSmoothing() && ! rampR.isSmoothing())
    {
        const float gl = rampL.getCurrentValue();
        const float gr = rampR.getCurrentValue();
        if (gl != 0.0f && gr != 0.0f)
        {
            batch.add (mixfeeds::Feed::Kind::pair, left, right, gl, gr);
            return;
        }
        if (gl != 0.0f)
            batch.add (mixfeeds::Feed::Kind::leftOnly, left, nullptr, gl, 0.0f);
        if (gr != 0.0f)
            batch.add (mixfeeds::Feed::Kind::rightOnly, right, nullptr, gr, 0.0f);
        return;
    }
    batch.flushBeforeRamp (pass);
    addRamped (left, pass.L, rampL, pass.m);
    addRamped (right, pass.R, rampR, pass.m);
}

// Each step below is called once per channel and sub-block; forced inline,
// they cost what the one long function did.

/** Latency line: always written, so a delay that changes finds recent audio. */
forcedinline static void runLatencyLine (Channel& ch, const ChannelPass& pass) noexcept
{
    const int m = pass.m;
    const int d = juce::jlimit (0, Channel::maxLatencyDelay, ch.latencyDelay.load (relaxed));
    constexpr int size = Channel::delayLineLength;
    float* lineL = ch.audio.delayLeft.data();
    float* lineR = ch.audio.delayRight.data();
    int p = ch.audio.delayWritePos;

    // Written before it is read, in runs short enough (size - d) that no
    // read lands where a later sample of the same run is written.
    auto& unwritten = ch.audio.unwrittenRight;
    if (pass.twoSided)
        unwritten.settle (size, [lineR] (int from, int count) { FVO::clear (lineR + from, count); });
    const int run = d > 0 ? size - d : m;
    for (int done = 0; done < m; done += run)
    {
        const int k = juce::jmin (run, m - done);
        writeRing (lineL, size, p, pass.L + done, k);
        if (pass.twoSided)
            writeRing (lineR, size, p, pass.R + done, k);
        else
            unwritten.skipped (p, k, size);
        if (d > 0)
        {
            const int readAt = p - d < 0 ? p - d + size : p - d;
            readRing (pass.L + done, lineL, size, readAt, k);
            if (pass.twoSided)
                readRing (pass.R + done, lineR, size, readAt, k);
        }
        p = (p + k) % size;
    }
    ch.audio.delayWritePos = p;

    // Each channel writes its lines a few samples a block, too many streams
    // for the hardware to follow, so the next block's first store to each
    // of its cache lines would otherwise wait for that line from memory.
    // Asked for now, it has a whole block to arrive. Small blocks only: a
    // long run of stores is followed by the hardware itself.
    // Up to and including sample m: a run that starts within a line ends in the one after its last whole line.
    constexpr int floatsPerLine = 16, linesAhead = 8;
    for (int ahead = 0; ahead <= juce::jmin (m, floatsPerLine * linesAhead); ahead += floatsPerLine)
    {
        const int at = p + ahead < size ? p + ahead : p + ahead - size;
        __builtin_prefetch (lineL + at, 1);
        if (pass.twoSided)
            __builtin_prefetch (lineR + at, 1);
    }
}

/** Crowd mics follow the crowd key, ramping across the sub-block. */
forcedinline static void applyCrowdGain (Channel& ch, focus::Role role, const MainTarget& main,
                                         const ChannelPass& pass) noexcept
{
    if (role != focus::Role::crowd)
    {
        ch.crowdDb.store (0.0f, relaxed);
        return;
    }

    const int m = pass.m;
    const float depth = ch.crowdDepthDb.load (relaxed);
    const float lift = ch.crowdLiftDb.load (relaxed);
    const float db0 = (1.0f - main.crowdFrom) * lift - main.crowdFrom * depth;
    const float db1 = (1.0f - main.crowdTo) * lift - main.crowdTo * depth;
    const float g0 = levels::dbToGain (db0);
    const float g1 = levels::dbToGain (db1);
    const float step = (g1 - g0) / (float) (m >= 2 ? m : 1);
    for (int i = 0; i < m; ++i)
    {
        const float g = g0 + (float) i * step;
        pass.L[i] *= g;
        if (pass.twoSided)
            pass.R[i] *= g;
    }
    ch.crowdDb.store (db1, relaxed);
}

/** Meters */
forcedinline static Peaks meter (Channel& ch, const ChannelPass& pass) noexcept
{
    Peaks peaks;
    peaks.left = peakOf (pass.L, pass.m);
    peaks.right = pass.twoSided ? peakOf (pass.R, pass.m) : peaks.left;  // otherwise R is a copy of L
    raisePeak (ch.peakLeft, peaks.left);
    raisePeak (ch.peakRight, peaks.right);
    raisePeak (ch.peak, juce::jmax (peaks.left, peaks.right));
    return peaks;
}

/** Fader and pan: balance for a two-sided channel, constant power for a mono one. */
forcedinline static FaderPan faderAndPan (Channel& ch, bool twoSided) noexcept
{
    FaderPan fp;
    fp.muted = ch.mute.load (relaxed);
    fp.fader = fp.muted ? 0.0f : ch.audio.faderLevel (ch.faderDb.load (relaxed), levels::faderToGain);
    const float rawPan = ch.pan.load (relaxed);
    const float p = std::isfinite (rawPan) ? juce::jlimit (-1.0f, 1.0f, rawPan) : 0.0f;
    if (twoSided)
    {
        fp.panL = p > 0.0f ? 1.0f - p : 1.0f;
        fp.panR = p < 0.0f ? 1.0f + p : 1.0f;
    }
    else
    {
        ch.audio.pan.update (p);
        fp.panL = ch.audio.pan.left;
        fp.panR = ch.audio.pan.right;
    }
    return fp;
}

/** Crowd key detector: speakers feed it after their fader; crowd mics never do. */
forcedinline static void feedCrowdDetector (Channel& ch, focus::Role role, const ChannelPass& pass, float fader) noexcept
{
    float detected = 0.0f;
    const bool feedsDetector = role != focus::Role::crowd && ch.keysCrowd();
    if (feedsDetector && pass.m > 0)
        detected = runCrowdDetector (ch, pass.L, pass.twoSided ? pass.R : nullptr, fader, pass.m);
    ch.detectorLevel.store (detected, relaxed);
}

/** Where and how loud a channel feeds the main mix or its group this sub-block. */
struct MainFeed
{
    float* left = nullptr;
    float* right = nullptr;
    float gainLeft = 0.0f, gainRight = 0.0f;
};

/** Main mix or group: the channel's group when it is an active stereo group,
    else the main mix; publishes the focus dip and the level fed. */
forcedinline static MainFeed mainFeedOf (Channel& ch, focus::Role role, bool soloOut, const MainTarget& main,
                                         const std::array<BusTarget, numAuxBuses>& buses,
                                         const FaderPan& fp, Peaks peaks) noexcept
{
    float* targetL = main.left;
    float* targetR = main.right;
    if (const auto place = auxPlace (ch.group.load (relaxed)))
    {
        const auto& bus = buses[(size_t) *place];
        if (bus.active && bus.group && bus.stereo)
        {
            targetL = bus.left;
            targetR = bus.right;
        }
    }

    const bool fed = ch.toMain.load (relaxed) && ! soloOut;
    const float gain = fed ? fp.fader : 0.0f;

    float f = 1.0f;
    const bool focusApplies = main.focusOn
                              && (role == focus::Role::voice || role == focus::Role::other || role == focus::Role::instrument);
    if (focusApplies)
        f = role == focus::Role::instrument ? main.leadGain * main.voicesGain : main.leadGain;
    ch.focusDipDb.store (focusApplies ? levels::gainToDisplayDb (f) : 0.0f, relaxed);

    ch.mainLevel.store (fed ? juce::jmax (peaks.left, peaks.right) * fp.fader : 0.0f, relaxed);
    return { targetL, targetR, fp.panL * f * gain, fp.panR * f * gain };
}

forcedinline static void feedMainOrGroup (Channel& ch, const MainFeed& feed, const ChannelPass& pass,
                                          FeedBatch& batch) noexcept
{
    ch.audio.mainGainLeft.setTargetValue (feed.gainLeft);
    ch.audio.mainGainRight.setTargetValue (feed.gainRight);
    feedPair (batch, feed.left, feed.right, pass, ch.audio.mainGainLeft, ch.audio.mainGainRight);
}

/** One send: panned into a stereo bus, folded into a mono one from a two-sided channel, or as it is. */
forcedinline static void feedSend (Channel& ch, int b, const BusTarget& bus, const ChannelPass& pass,
                                   const FaderPan& fp, float sendDb, FeedBatch& batch) noexcept
{
    auto& left = ch.audio.sendGainLeft[(size_t) b];
    auto& right = ch.audio.sendGainRight[(size_t) b];
    if (! bus.active)
    {
        silence (left);
        silence (right);
        return;
    }

    const int m = pass.m;
    float s = fp.muted ? 0.0f : ch.audio.sendLevels[(size_t) b] (sendDb, levels::faderToGain);
    if (! bus.preFader)
        s *= fp.fader;

    if (bus.stereo)
    {
        left.setTargetValue (fp.panL * s);
        right.setTargetValue (fp.panR * s);
        if (! (atRest (left) && atRest (right)))
            feedPair (batch, bus.left, bus.right, pass, left, right);
    }
    else if (pass.twoSided)
    {
        left.setTargetValue (s * 0.5f);
        right.setTargetValue (s * 0.5f);
        if (atRest (left) && atRest (right))
            return;
        if (steadyPair (left, right))
        {
            batch.add (mixfeeds::Feed::Kind::both, bus.left, nullptr, left.getCurrentValue(), right.getCurrentValue());
            return;
        }
        batch.flushBeforeRamp (pass);
        addRamped (bus.left, pass.L, left, m);
        addRamped (bus.left, pass.R, right, m);
    }
    else
    {
        left.setTargetValue (s);
        right.setTargetValue (0.0f);
        if (atRest (left) && atRest (right))
            return;
        if (! left.isSmoothing())
        {
            if (const float g = left.getCurrentValue(); g != 0.0f)
                batch.add (mixfeeds::Feed::Kind::leftOnly, bus.left, nullptr, g, 0.0f);
        }
        else
        {
            batch.flushBeforeRamp (pass);
            addRamped (bus.left, pass.L, left, m);
        }
        right.skip (m);
    }
}

/** Sends */
forcedinline static void feedSends (Channel& ch, const std::array<BusTarget, numAuxBuses>& buses,
                                    const ChannelPass& pass, const FaderPan& fp,
                                    const std::array<float, numAuxBuses>& sendDb, FeedBatch& batch) noexcept
{
    for (int b = 0; b < numAuxBuses; ++b)
        feedSend (ch, b, buses[(size_t) b], pass, fp, sendDb[(size_t) b], batch);
}

using SteadyCheck = decltype (Channel::AudioState::steady)::Check;

/** Everything the main feed is worked out from, each setting as loaded once
    for this sub-block (the working out below uses the same loads); the send
    levels follow, put as they are loaded. */
forcedinline static void putMainFeedKey (SteadyCheck& check, const AudioEngine& engine, const FaderPan& fp,
                                         bool twoSided, const MainFeed& main) noexcept
{
    check.put (engine.audio.busLayoutGeneration);
    check.put ((std::uint32_t) ((fp.muted ? 1u : 0u) | (twoSided ? 2u : 0u)));
    check.put (fp.fader);
    check.put (fp.panL);
    check.put (fp.panR);
    check.put (main.gainLeft);
    check.put (main.gainRight);
    check.put ((std::uint64_t) reinterpret_cast<std::uintptr_t> (main.left));
    check.put ((std::uint64_t) reinterpret_cast<std::uintptr_t> (main.right));
}

/** No feed ramp of the channel moves: its feeds stay as they are while nothing they come from moves. */
static bool feedRampsAtRest (const Channel& ch) noexcept
{
    const auto& a = ch.audio;
    bool moving = a.mainGainLeft.isSmoothing() || a.mainGainRight.isSmoothing();
    for (int b = 0; b < numAuxBuses; ++b)
        moving = moving || a.sendGainLeft[(size_t) b].isSmoothing() || a.sendGainRight[(size_t) b].isSmoothing();
    return ! moving;
}

/** Main or group feed, then the sends: run again as they were while nothing
    they come from has moved, else worked out one by one. */
forcedinline static void feedMainAndSends (const AudioEngine& engine, Channel& ch,
                                           const std::array<BusTarget, numAuxBuses>& buses,
                                           const ChannelPass& pass, const FaderPan& fp, const MainFeed& main) noexcept
{
    auto& steady = ch.audio.steady;
    SteadyCheck check (steady);
    putMainFeedKey (check, engine, fp, pass.twoSided, main);
    // Unrolled, so that each send's word has a known place and the comparing
    // stays in registers instead of going through the check in memory.
    std::array<float, numAuxBuses> sendDb;
#pragma GCC unroll 8
    for (int b = 0; b < numAuxBuses; ++b)
    {
        const float db = ch.sends[(size_t) b].load (relaxed);
        sendDb[(size_t) b] = db;
        check.put (db);
    }

    if (check.matches())
    {
        mixfeeds::addFeeds (pass.L, pass.R, steady.feeds, steady.count, pass.m);
        return;
    }

    FeedBatch batch;
    feedMainOrGroup (ch, main, pass, batch);
    feedSends (ch, buses, pass, fp, sendDb, batch);
    if (! batch.ramped && feedRampsAtRest (ch))
        steady.keep (check.key, batch.feeds, batch.count);
    else
        steady.valid = false;
    batch.flush (pass);
}

/** A stereo direct output: each side to its own output; a pair cut short by the device keeps its left. */
forcedinline static void addDirectPair (juce::SmoothedValue<float>& ramp, float* outL, float* outR,
                                        const ChannelPass& pass) noexcept
{
    const float* L = pass.L;
    const float* R = pass.R;
    if (! ramp.isSmoothing())
    {
        const float g = ramp.getCurrentValue();
        FVO::addWithMultiply (outL, L, g, pass.m);
        if (outR != nullptr)
            FVO::addWithMultiply (outR, R, g, pass.m);
        return;
    }
    for (int i = 0; i < pass.m; ++i)
    {
        const float g = ramp.getNextValue();
        outL[i] += L[i] * g;
        if (outR != nullptr)
            outR[i] += R[i] * g;
    }
}

/** A two-sided channel on one direct output: both sides, folded to mono. */
forcedinline static void addDirectFolded (juce::SmoothedValue<float>& ramp, float* out, const ChannelPass& pass) noexcept
{
    const float* L = pass.L;
    const float* R = pass.R;
    if (! ramp.isSmoothing())
    {
        const float g = ramp.getCurrentValue();
        for (int i = 0; i < pass.m; ++i)
            out[i] += (L[i] + R[i]) * 0.5f * g;
        return;
    }
    for (int i = 0; i < pass.m; ++i)
        out[i] += (L[i] + R[i]) * 0.5f * ramp.getNextValue();
}

/** Direct output: into the engine's output mix, before or after the fader. */
forcedinline static void feedDirectOutput (AudioEngine& engine, Channel& ch, const SubBlock& sb,
                                           const ChannelPass& pass, const FaderPan& fp) noexcept
{
    auto& ramp = ch.audio.directGain;
    int o = ch.directOut.load (relaxed);
    if (pass.stereoOut && o >= 0)
        o &= ~1;
    float* const* engineOuts = engine.audio.outputs.data();
    if (o < 0 || o >= sb.outCount || engineOuts[o] == nullptr)
    {
        silence (ramp);
        return;
    }

    const float target = fp.muted ? 0.0f : (ch.directOutPre.load (relaxed) ? 1.0f : fp.fader);
    ramp.setTargetValue (target);
    if (atRest (ramp))
        return;

    if (pass.stereoOut)
        addDirectPair (ramp, engineOuts[o], o + 1 < sb.outCount ? engineOuts[o + 1] : nullptr, pass);
    else if (pass.twoSided)
        addDirectFolded (ramp, engineOuts[o], pass);
    else
        addRamped (engineOuts[o], pass.L, ramp, pass.m);
}

/** The remaining per-channel steps, once the chain is done: latency line,
    crowd gain, meters, detector, main or group feed, sends, direct output. */
static void finishChannel (AudioEngine& engine, Channel& ch, const SubBlock& sb, const MainTarget& main,
                           const std::array<BusTarget, numAuxBuses>& buses, const ChannelPass& pass) noexcept
{
    const bool soloOut = sb.anySolo && ! ch.solo.load (relaxed);

    runLatencyLine (ch, pass);

    // A one-sided channel's right side is its left: nothing is copied, the
    // steps below read L where they would read R.
    ChannelPass sides = pass;
    if (! pass.twoSided)
        sides.R = sides.L;

    const auto role = ch.focusRole.load (relaxed);
    applyCrowdGain (ch, role, main, sides);
    const Peaks peaks = meter (ch, sides);
    const FaderPan fp = faderAndPan (ch, sides.twoSided);
    feedCrowdDetector (ch, role, sides, fp.fader);
    const MainFeed mainFeed = mainFeedOf (ch, role, soloOut, main, buses, fp, peaks);
    feedMainAndSends (engine, ch, buses, sides, fp, mainFeed);
    feedDirectOutput (engine, ch, sb, sides, fp);
}

//==============================================================================
/** Lowers the voices and the band while the lead sounds, and the band while the voices do. */
static void updateVocalFocus (AudioEngine& engine, int nch, int n) noexcept
{
    const float thr = levels::dbToGain (engine.focusThresholdDb);
    bool leadSounding = false, voiceSounding = false;
    for (int c = 0; c < nch; ++c)
    {
        const auto& ch = *engine.channels[(size_t) c];
        if (ch.pairedRight.load (relaxed) || ch.mainLevel.load (relaxed) < thr)
            continue;
        const auto role = ch.focusRole.load (relaxed);
        leadSounding = leadSounding || role == focus::Role::lead;
        voiceSounding = voiceSounding || role == focus::Role::voice;
    }

    const bool on = engine.focusOn.load (relaxed);
    const double rate = engine.sampleRate.load (relaxed);

    auto follow = [&] (bool sounding, float& hold, float holdSeconds, float dipDb, float& gain,
                       std::atomic<float>& shownDb, double downSeconds, double upSeconds)
    {
        dipDb = std::isfinite (dipDb) ? dipDb : 0.0f;
        const float before = hold;
        hold = sounding ? (float) (rate * holdSeconds) : juce::jmax (hold - (float) n, 0.0f);
        const bool dip = on && (sounding || before - (float) n > 0.0f);
        const float target = dip ? levels::dbToGain (-juce::jmin (juce::jmax (dipDb, 0.0f), 30.0f)) : 1.0f;

        const double tc = gain > target ? downSeconds : upSeconds;
        const float a = (float) std::exp (-(double) n / (tc * rate));
        gain += (target - gain) * (1.0f - a);
        if (std::abs (gain - 1.0f) < 0.0001f)
        {
            gain = 1.0f;
            shownDb.store (0.0f, relaxed);
        }
        else
        {
            shownDb.store (levels::gainToDisplayDb (gain), relaxed);
        }
    };

    auto& state = engine.audio;
    follow (leadSounding, state.leadHold, 0.3f, engine.focusLeadDb.load (relaxed), state.leadGain,
            engine.leadDipDb, 0.015, 0.6);
    follow (voiceSounding, state.voicesHold, 0.25f, engine.focusVoicesDb.load (relaxed), state.voicesGain,
            engine.voicesDipDb, 0.02, 0.5);
}

/** Opens the crowd key on the speakers' level and moves the crowd gain after it. */
static void updateCrowdKey (AudioEngine& engine, int nch, int n) noexcept
{
    auto& state = engine.audio;
    float level = 0.0f;
    for (int c = 0; c < nch; ++c)
    {
        const auto& ch = *engine.channels[(size_t) c];
        if (! ch.pairedRight.load (relaxed))
            level = juce::jmax (level, ch.detectorLevel.load (relaxed));
    }
    const float keyDb = levels::keyLevelToDbfs (level);
    engine.crowdKeyDb.store (keyDb, relaxed);

    const double rate = engine.sampleRate.load (relaxed);
    if (engine.learnState.load (relaxed) == storedNumber (LearnState::learning))
    {
        if (state.learnSamples <= 0 && engine.learnSeconds.load (relaxed) > 0.0f)
        {
            const float r = engine.learnSeconds.exchange (0.0f);
            state.learnSamples = (int) (r * rate);
            state.learnSkip = (int) (0.1 * rate);
            engine.learnMaxDb.exchange (-120.0f);
        }
        if (state.learnSkip > 0)
            state.learnSkip -= n;
        else
            engine.learnMaxDb.exchange (juce::jmax (engine.learnMaxDb.load (relaxed), keyDb));

        state.learnSamples -= n;
        if (state.learnSamples <= 0)
        {
            state.learnSamples = 0;
            engine.learnState.exchange (storedNumber (LearnState::finished));
        }
    }

    bool open;
    if (keyDb > engine.crowdThresholdDb.load (relaxed))
    {
        state.crowdHold = engine.crowdHoldMs.load (relaxed) * 0.001f * (float) rate + (float) n;
        open = true;
    }
    else
    {
        state.crowdHold -= (float) n;
        open = state.crowdHold > 0.0f;
        state.crowdHold = juce::jmax (state.crowdHold, 0.0f);
    }
    engine.crowdKeyOpen.store (open, relaxed);

    const int mode = engine.crowdMode.load (relaxed);
    if (mode == storedNumber (CrowdMode::hold))
    {
        engine.crowdGainShown.store (state.crowdGain, relaxed);
        return;
    }

    float& gain = state.crowdGain;
    const float target = mode == storedNumber (CrowdMode::follow) && open ? 1.0f : 0.0f;
    float ms = target > gain ? engine.crowdAttackMs.load (relaxed) : engine.crowdReleaseMs.load (relaxed);
    ms = juce::jmax (ms, 5.0f);
    const float a = (float) std::exp (-3.0 * n / (ms * 0.001 * rate));
    gain += (target - gain) * (1.0f - a);
    if (std::abs (gain - target) < 0.0001f)
        gain = target;
    engine.crowdGainShown.store (gain, relaxed);
}

/** What a bus hears: its sends, nothing, or a device input (pair). */
static void applyBusInput (Bus& bus, const SubBlock& sb) noexcept
{
    const int input = bus.input.load (relaxed);
    if (input == storedNumber (BusInput::sends))
        return;

    float* left = bus.buffer.getWritePointer (0);
    float* right = bus.buffer.getWritePointer (1);
    if (input < 0)
    {
        FVO::clear (left, sb.n);
        FVO::clear (right, sb.n);
        return;
    }

    const float* first = deviceInput (sb.inputs, sb.numInputs, input, sb.offset);
    const float* second = bus.isMain || bus.stereo.load (relaxed)
                              ? deviceInput (sb.inputs, sb.numInputs, input + 1, sb.offset) : nullptr;
    copyOrClear (left, first, sb.n);
    copyOrClear (right, second != nullptr ? second : first, sb.n);
}

/** Every channel runs its chain up to its next sandboxed plug-in and hands
    it its audio before anyone waits; each answer is then taken as soon as it
    is there, and its chain goes on to its next sandboxed plug-in at once, so
    a slow worker holds back no other channel's next one. The workers so run
    side by side, and the callback waits about once per stage instead of once
    per plug-in, with the same result as running the channels one after
    another: each chain keeps its own order, and channel chains key only from
    inputs, copied before any of them runs, and from buses, not summed yet in
    either order. The rest of each channel (sums included) then runs in
    channel order. */
static void runChannelsOverlapped (AudioEngine& engine, int nch, const SubBlock& sb, const MainTarget& main,
                                   const std::array<BusTarget, numAuxBuses>& buses, const SandboxWaits& waits) noexcept
{
    auto& audio = engine.audio;
    int waiting = 0;
    for (int c = 0; c < nch; ++c)
    {
        auto& ch = *engine.channels[(size_t) c];
        audio.channelRuns[(size_t) c] = ! ch.pairedRight.load (relaxed);
        if (audio.channelRuns[(size_t) c] && startChannel (engine, ch, sb, audio.passes[(size_t) c], waits))
            ++waiting;
    }

    // While nothing has answered, sleep on the first worker still out, looking
    // again at the others now and then: one wait cannot cover every worker.
    // Each plug-in's wait ends on its own (InsertChain::waitEnds).
    const auto lookAgain = (std::int64_t) (sandboxLookAgainSeconds * (double) platform::clockTicksPerSecond());
    while (waiting > 0)
    {
        const auto now = platform::clockTicks();
        int taken = 0;
        InsertChain* firstOut = nullptr;
        std::int64_t wakeAt = now + lookAgain;
        waiting = 0;
        for (int c = 0; c < nch; ++c)
        {
            auto& chain = engine.channels[(size_t) c]->chain;
            if (! audio.channelRuns[(size_t) c] || ! chain.isWaiting())
                continue;

            ++waiting;
            if (now >= chain.waitEnds() || chain.isAnswered())
            {
                ++taken;
                if (! chain.resume())
                    --waiting;
            }
            else
            {
                if (firstOut == nullptr)
                    firstOut = &chain;
                wakeAt = juce::jmin (wakeAt, chain.waitEnds());
            }
        }

        if (taken == 0 && firstOut != nullptr)
            firstOut->awaitAnswer (wakeAt);
    }

    for (int c = 0; c < nch; ++c)
        if (audio.channelRuns[(size_t) c])
            finishChannel (engine, *engine.channels[(size_t) c], sb, main, buses, audio.passes[(size_t) c]);
}

/** Each channel from its input to its sums before the next begins, every
    sandboxed plug-in awaited in turn: the order that overlapping must match. */
static void runChannelsInTurn (AudioEngine& engine, int nch, const SubBlock& sb, const MainTarget& main,
                               const std::array<BusTarget, numAuxBuses>& buses, const SandboxWaits& waits) noexcept
{
    auto& audio = engine.audio;
    for (int c = 0; c < nch; ++c)
    {
        auto& ch = *engine.channels[(size_t) c];
        if (ch.pairedRight.load (relaxed))
            continue;
        if (startChannel (engine, ch, sb, audio.passes[(size_t) c], waits))
            while (ch.chain.resume()) {}
        finishChannel (engine, ch, sb, main, buses, audio.passes[(size_t) c]);
    }
}

//==============================================================================
/** Every output, the ones beyond what the engine uses included: a device
    hands over buffers holding whatever they held before. */
static void clearDeviceOutputs (float* const* deviceOutputs, int numDeviceOutputs, int numSamples) noexcept
{
    if (deviceOutputs == nullptr || numSamples <= 0)
        return;
    for (int o = 0; o < numDeviceOutputs; ++o)
        if (deviceOutputs[o] != nullptr)
            FVO::clear (deviceOutputs[o], numSamples);
}

/** The callback's time, for its waits on sandbox workers: the period less
    what the callback does besides waiting (from its first wait on, as last
    measured) and a margin. Spread over the sub-blocks. */
static void startSandboxWaits (AudioEngine& engine, int numSamples) noexcept
{
    auto& audio = engine.audio;
    const double rate = juce::jmax (1.0, engine.sampleRate.load (relaxed));
    const double ticksPerSecond = (double) platform::clockTicksPerSecond();
    const double forTests = engine.sandboxWaitBudgetForTests.load (relaxed);
    audio.callbackStart = platform::clockTicks();
    audio.waitTally = {};
    if (forTests > 0.0)
    {
        audio.waitTicksPerSample = forTests * ticksPerSecond / (double) juce::jmax (1, numSamples);
        audio.waitReserveTicks = 0;
        audio.ownWaitTicks = (std::int64_t) (forTests * ticksPerSecond);
        return;
    }
    audio.waitTicksPerSample = ticksPerSecond / rate;
    audio.waitReserveTicks = audio.workAfterWaitTicks
                           + juce::jmax (audio.overshootTicks, (std::int64_t) (sandboxMarginSeconds * ticksPerSecond));
    audio.ownWaitTicks = 0;
}

/** How the sandboxed plug-ins of one sub-block are waited for. */
static SandboxWaits sandboxWaitsFor (AudioEngine& engine, const SubBlock& sb) noexcept
{
    auto& audio = engine.audio;
    SandboxWaits waits;
    waits.until = audio.callbackStart + (std::int64_t) ((double) (sb.offset + sb.n) * audio.waitTicksPerSample)
                - audio.waitReserveTicks;
    waits.ownTicks = audio.ownWaitTicks;
    waits.tally = &audio.waitTally;
    return waits;
}

/** Moves `learnt` towards `seen`: up within a few callbacks, one callback
    held up by the machine moving it only a little, and down slowly, so that
    it settles near the top of what it sees. */
static void learnHigh (std::int64_t& learnt, std::int64_t seen) noexcept
{
    if (seen > learnt)
    {
        const auto step = (std::int64_t) (0.00005 * (double) platform::clockTicksPerSecond());
        learnt += (juce::jmin (seen, 2 * learnt + step) - learnt) / 4;
    }
    else
    {
        learnt -= (learnt - seen) / 64;
    }
}

/** After a callback that waited: what it did besides waiting, from its first
    wait on, is what the next must leave room for after its waits; and when
    a wait ran to the deadline, how late it ended, which the next must
    leave room for too: a late wake-up there is a late callback. */
static void learnWorkAfterWaits (AudioEngine& engine) noexcept
{
    auto& audio = engine.audio;
    const auto& tally = audio.waitTally;
    if (tally.firstFrom == 0)
        return;

    learnHigh (audio.workAfterWaitTicks, juce::jmax<std::int64_t> (0, platform::clockTicks() - tally.firstFrom - tally.waited));
    if (tally.overshot >= 0)
    {
        const auto most = (std::int64_t) (sandboxMarginMostSeconds * (double) platform::clockTicksPerSecond());
        learnHigh (audio.overshootTicks, juce::jmin (tally.overshot, most));
    }
}

/** Channel keys: the trimmed input, before the chain, held 50 ms after the last key goes. */
static void copyChannelKeys (AudioEngine& engine, int nch, const SubBlock& sb) noexcept
{
    auto& audio = engine.audio;
    const int n = sb.n;
    for (int c = 0; c < nch; ++c)
    {
        auto& ch = *engine.channels[(size_t) c];
        if (ch.keyed.load (relaxed))
            ch.audio.keyHold = (int) (engine.sampleRate.load (relaxed) * 0.05);
        else if (ch.audio.keyHold > 0)
            ch.audio.keyHold -= n;
        else
            continue;

        const int in = ch.effectiveInput();
        const bool noInput = ch.noInput.load (relaxed);
        const float trim = ch.audio.trimLevel (ch.trimDb.load (relaxed), levels::dbToGain);
        auto copyKey = [&] (int buffer, int input)
        {
            float* dest = audio.keyBuffers.getWritePointer (buffer);
            const float* src = noInput ? nullptr : deviceInput (sb.inputs, sb.numInputs, input, sb.offset);
            if (src != nullptr)
                FVO::multiply (dest, src, trim, n);
            else
                FVO::clear (dest, n);
        };
        copyKey (2 * c, in);
        if (ch.stereo.load (relaxed))
            copyKey (2 * c + 1, in + 1);
    }
}

/** The main bus, cleared, with the focus and crowd gains this sub-block mixes at. */
static MainTarget mainTargetOf (AudioEngine& engine, int n) noexcept
{
    auto& audio = engine.audio;
    MainTarget main;
    engine.mainBus.buffer.clear (0, n);
    main.left = engine.mainBus.buffer.getWritePointer (0);
    main.right = engine.mainBus.buffer.getWritePointer (1);
    main.focusOn = engine.focusOn.load (relaxed);
    main.leadGain = audio.leadGain;
    main.voicesGain = audio.voicesGain;
    main.crowdFrom = audio.crowdGainBefore;
    main.crowdTo = audio.crowdGain;
    audio.crowdGainBefore = audio.crowdGain;
    return main;
}

/** The active aux buses, cleared, with the settings this sub-block mixes at. */
static std::array<BusTarget, numAuxBuses> busTargetsOf (AudioEngine& engine, int n) noexcept
{
    std::array<BusTarget, numAuxBuses> buses;
    for (int b = 0; b < numAuxBuses; ++b)
    {
        auto& bus = *engine.auxBuses[(size_t) b];
        if (! bus.active.load (relaxed))
            continue;
        bus.buffer.clear (0, n);
        auto& t = buses[(size_t) b];
        t.active = true;
        t.stereo = bus.stereo.load (relaxed);
        t.preFader = bus.preFader.load (relaxed);
        t.group = bus.group.load (relaxed);
        t.left = bus.buffer.getWritePointer (0);
        t.right = t.stereo ? bus.buffer.getWritePointer (1) : t.left;
    }

    bool moved = false;
    for (int b = 0; b < numAuxBuses; ++b)
    {
        const auto& t = buses[(size_t) b];
        const std::array<std::uintptr_t, 3> layout { reinterpret_cast<std::uintptr_t> (t.left),
                                                     reinterpret_cast<std::uintptr_t> (t.right),
                                                     (std::uintptr_t) ((t.active ? 1 : 0) | (t.stereo ? 2 : 0)
                                                                       | (t.preFader ? 4 : 0) | (t.group ? 8 : 0)) };
        moved = moved || layout != engine.audio.busLayout[(size_t) b];
        engine.audio.busLayout[(size_t) b] = layout;
    }
    if (moved)
        ++engine.audio.busLayoutGeneration;
    return buses;
}

/** Groups and plain buses, the main bus, then the buses keyed from it. */
static void finishBuses (AudioEngine& engine, const SubBlock& sb, const std::array<BusTarget, numAuxBuses>& buses,
                         float* const* deviceOutputs, const SandboxWaits& waits) noexcept
{
    auto& audio = engine.audio;
    float* mainLeft = engine.mainBus.buffer.getWritePointer (0);
    float* mainRight = engine.mainBus.buffer.getWritePointer (1);
    auto finishAux = [&] (bool afterMain)
    {
        for (int b = 0; b < numAuxBuses; ++b)
        {
            auto& bus = *engine.auxBuses[(size_t) b];
            const auto& t = buses[(size_t) b];
            if (! t.active || (bus.afterMain.load (relaxed) && ! t.group) != afterMain)
                continue;
            applyBusInput (bus, sb);
            bus.finish (sb.n, deviceOutputs, sb.outCount, sb.offset, afterMain ? nullptr : mainLeft,
                        afterMain ? nullptr : mainRight, &engine, keysource::forAuxBus (b), audio.subBlock, waits);
        }
    };

    finishAux (false);
    applyBusInput (engine.mainBus, sb);
    engine.mainBus.finish (sb.n, deviceOutputs, sb.outCount, sb.offset, nullptr, nullptr, &engine,
                           keysource::mainBus, audio.subBlock, waits);
    finishAux (true);
}

/** The direct outputs' mix, added to the device's outputs at the sub-block's offset. */
static void addDirectOutputs (const AudioEngine& engine, const SubBlock& sb, float* const* deviceOutputs) noexcept
{
    if (deviceOutputs == nullptr)
        return;
    for (int o = 0; o < sb.outCount; ++o)
        if (deviceOutputs[o] != nullptr)
            FVO::add (deviceOutputs[o] + sb.offset, engine.audio.outputs[(size_t) o], sb.n);
}

//==============================================================================
void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputs, int numDeviceInputs,
                                                    float* const* deviceOutputs, int numDeviceOutputs,
                                                    int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int largest = juce::jmax (1, blockSize.load (relaxed));
    // Acquire: a channel's latency lines are made just before the count
    // that lets the callback reach it.
    const int nch = juce::jlimit (0, numChannelRecords, activeChannelCount.load (std::memory_order_acquire));
    const int outCount = juce::jlimit (0, maxDeviceChannels, numDeviceOutputs);
    const bool anySolo = anyChannelSoloed (nch);

    clearDeviceOutputs (deviceOutputs, numDeviceOutputs, numSamples);
    startSandboxWaits (*this, numSamples);

    for (int offset = 0; offset < numSamples; offset += largest)
    {
        const int n = juce::jmin (numSamples - offset, largest);
        const SubBlock sb { inputs, inputs != nullptr ? numDeviceInputs : 0, offset, n, outCount, anySolo };

        // Key taps read these while the chains run.
        ++audio.subBlock;
        audio.inputs = inputs;
        audio.inputCount = sb.numInputs;
        audio.offset = offset;

        copyChannelKeys (*this, nch, sb);
        const MainTarget main = mainTargetOf (*this, n);
        const auto buses = busTargetsOf (*this, n);
        for (int o = 0; o < outCount; ++o)
            FVO::clear (audio.outputs[(size_t) o], n);

        // Channels and buses alike: however many sandboxed plug-ins wait in
        // series, the callback never waits past its one deadline.
        const auto waits = sandboxWaitsFor (*this, sb);
        if (overlapHandOffsForTests.load (relaxed))
            runChannelsOverlapped (*this, nch, sb, main, buses, waits);
        else
            runChannelsInTurn (*this, nch, sb, main, buses, waits);

        updateVocalFocus (*this, nch, n);
        updateCrowdKey (*this, nch, n);
        finishBuses (*this, sb, buses, deviceOutputs, waits);
        handOffToRecorder (sb.inputs, sb.numInputs, offset, n);
        addDirectOutputs (*this, sb, deviceOutputs);
    }

    if (outputsHeld.load (relaxed) && numDeviceOutputs > 0)
        clearDeviceOutputs (deviceOutputs, numDeviceOutputs, numSamples);
    learnWorkAfterWaits (*this);
}
} // namespace cindral
