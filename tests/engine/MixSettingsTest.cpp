// The one owner of the levels and the crowd mode: every writer's value is
// held to the setting's range, and what is not a number changes nothing.

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"

#include <gtest/gtest.h>

#include <limits>

using namespace cindral;

// Drives the settings functions against a freshly built engine and reads the stored atomics back,
// so what is checked is the value other code would load. Level setters run from tables of a
// starting value, a request and the expected result. Finite requests beyond a range land on its
// nearer end, while NaN, an infinity or a send index past the end leaves the old value. The
// remaining tests pin the numbers behind the enums and the -1 of an unrouted bus output. No audio
// is processed and no device is opened.
TEST (MixSettings, EachLevelIsHeldToItsRange)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    AudioEngine engine;
    auto& ch = *engine.channels[3];
    auto& bus = engine.mainBus;

    using Set = void (*) (AudioEngine&, double);
    using Get = float (*) (AudioEngine&);
    const struct
    {
        const char* what;
        // The setters and getters are lambdas without captures, which convert to plain function
        // pointers; that is why the engine arrives as an argument instead of being captured.
        Set set;
        Get get;
        // For the rows that must change nothing, this is also the expected value. The NaN fader
        // row starts at -7, so neither a reset to 0 nor a clamp to -60 or 10 could pass for being
        // ignored.
        float start;
        double value;
        float expected;
    } cases[] {
        { "fader inside", [] (AudioEngine& e, double v) { settings::setFader (*e.channels[3], v); }, [] (AudioEngine& e) { return e.channels[3]->faderDb.load(); }, 0.0f, -12.5, -12.5f },
        { "fader above", [] (AudioEngine& e, double v) { settings::setFader (*e.channels[3], v); }, [] (AudioEngine& e) { return e.channels[3]->faderDb.load(); }, 0.0f, 14.0, 10.0f },
        { "fader below", [] (AudioEngine& e, double v) { settings::setFader (*e.channels[3], v); }, [] (AudioEngine& e) { return e.channels[3]->faderDb.load(); }, 0.0f, -90.0, -60.0f },
        { "fader huge", [] (AudioEngine& e, double v) { settings::setFader (*e.channels[3], v); }, [] (AudioEngine& e) { return e.channels[3]->faderDb.load(); }, 0.0f, 1.0e300, 10.0f },
        { "fader NaN", [] (AudioEngine& e, double v) { settings::setFader (*e.channels[3], v); }, [] (AudioEngine& e) { return e.channels[3]->faderDb.load(); }, -7.0f, nan, -7.0f },
        { "bus fader infinite", [] (AudioEngine& e, double v) { settings::setFader (e.mainBus, v); }, [] (AudioEngine& e) { return e.mainBus.faderDb.load(); }, -3.0f, -inf, -3.0f },
        { "bus fader above", [] (AudioEngine& e, double v) { settings::setFader (e.mainBus, v); }, [] (AudioEngine& e) { return e.mainBus.faderDb.load(); }, 0.0f, 11.0, 10.0f },
        { "send inside", [] (AudioEngine& e, double v) { settings::setSend (*e.channels[3], 2, v); }, [] (AudioEngine& e) { return e.channels[3]->sends[2].load(); }, -60.0f, -6.0, -6.0f },
        { "send NaN (a plain atomic)", [] (AudioEngine& e, double v) { settings::setSend (*e.channels[3], 2, v); }, [] (AudioEngine& e) { return e.channels[3]->sends[2].load(); }, -20.0f, nan, -20.0f },
        { "send to no place", [] (AudioEngine& e, double v) { settings::setSend (*e.channels[3], numAuxBuses, v); }, [] (AudioEngine& e) { return e.channels[3]->sends[numAuxBuses - 1].load(); }, -60.0f, 0.0, -60.0f },
        { "trim above", [] (AudioEngine& e, double v) { settings::setTrim (*e.channels[3], v); }, [] (AudioEngine& e) { return e.channels[3]->trimDb.load(); }, 0.0f, 30.0, 24.0f },
        { "trim below", [] (AudioEngine& e, double v) { settings::setTrim (*e.channels[3], v); }, [] (AudioEngine& e) { return e.channels[3]->trimDb.load(); }, 0.0f, -30.0, -24.0f },
        { "pan beyond left", [] (AudioEngine& e, double v) { settings::setPan (*e.channels[3], v); }, [] (AudioEngine& e) { return e.channels[3]->pan.load(); }, 0.0f, -1.5, -1.0f },
        { "pan inside", [] (AudioEngine& e, double v) { settings::setPan (*e.channels[3], v); }, [] (AudioEngine& e) { return e.channels[3]->pan.load(); }, 0.0f, 0.25, 0.25f },
    };

    // The rows share one engine, so each first puts its start value into every setting the table
    // reads; no row depends on what an earlier one left behind.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ch.faderDb.store (c.start);
        bus.faderDb.store (c.start);
        // All sends are filled, not just number 2, because the row with the out-of-range index
        // reads the last one to show that the write did not land there.
        for (auto& s : ch.sends)
            s.store (c.start);
        ch.trimDb.store (c.start);
        ch.pan.store (c.start);
        c.set (engine, c.value);
        // Exact comparison works because the expected values, such as -12.5 and 0.25, are
        // represented exactly as floats.
        EXPECT_EQ (c.get (engine), c.expected);
    }

    // A move is held like a setting.
    ch.faderDb.store (8.0f);
    // 8 + 5 would be 13, so the move stops at 10.
    settings::moveLevel (ch.faderDb, 5.0f);
    EXPECT_EQ (ch.faderDb.load(), 10.0f);
    // The 3 dB cut off above is not remembered: 10 - 3.5 gives 6.5, where an unclamped sum would
    // give 9.5.
    settings::moveLevel (ch.faderDb, -3.5f);
    EXPECT_EQ (ch.faderDb.load(), 6.5f);
}

TEST (MixSettings, CrowdModesAndLearnKeepTheirNumbers)
{
    EXPECT_EQ (storedNumber (CrowdMode::follow), 0);
    EXPECT_EQ (storedNumber (CrowdMode::hold), 1);
    EXPECT_EQ (storedNumber (CrowdMode::up), 2);
    // Numbers outside 0 to 2 go to the nearest mode: -5 becomes follow and 9 becomes up.
    const struct { int number; CrowdMode mode; } numbers[] {
        { -5, CrowdMode::follow }, { 0, CrowdMode::follow }, { 1, CrowdMode::hold }, { 2, CrowdMode::up }, { 9, CrowdMode::up },
    };
    for (const auto& n : numbers)
        EXPECT_EQ (crowdModeFromNumber (n.number), n.mode) << n.number;

    AudioEngine engine;
    settings::setCrowdMode (engine, CrowdMode::hold);
    EXPECT_EQ (engine.crowdMode.load(), 1);

    // One call must set both the duration and the state.
    settings::startCrowdLearn (engine, 5.0f);
    EXPECT_EQ (engine.learnSeconds.load(), 5.0f);
    EXPECT_EQ (engine.learnState.load(), storedNumber (LearnState::learning));
    EXPECT_EQ (storedNumber (LearnState::idle), 0);
    EXPECT_EQ (storedNumber (LearnState::finished), 2);
}

TEST (MixSettings, CrowdDipAndLiftAreHeldToTheirRanges)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    AudioEngine engine;
    auto& ch = *engine.channels[5];
    const struct { const char* what; bool lift; double value; float expected; } cases[] {
        { "dip inside", false, 12.0, 12.0f }, { "dip above", false, 45.0, 30.0f }, { "dip below", false, -3.0, 0.0f },
        { "dip NaN", false, nan, 7.0f }, { "lift inside", true, 3.0, 3.0f }, { "lift above", true, 9.0, 6.0f },
        { "lift below", true, -1.0, 0.0f }, { "lift NaN", true, nan, 7.0f },
    };
    for (const auto& c : cases)
    {
        auto& setting = c.lift ? ch.crowdLiftDb : ch.crowdDepthDb;
        // 7 lies above the lift's limit of 6, so the lift NaN row also shows that the old value is
        // not clamped again.
        setting.store (7.0f);
        if (c.lift)
            settings::setCrowdLift (ch, c.value);
        else
            settings::setCrowdDepth (ch, c.value);
        EXPECT_EQ (setting.load(), c.expected) << c.what;
    }
}

TEST (MixSettings, ABusOutputThatGoesNowhereKeepsItsStoredNumber)
{
    EXPECT_EQ (storedNumber (BusOutput::none), -1);
    AudioEngine engine;
    // Real outputs are set first so that clearing has something to replace.
    settings::setOutputs (engine.mainBus, 4, 5);
    EXPECT_EQ (engine.mainBus.outLeft.load(), 4);
    EXPECT_EQ (engine.mainBus.outRight.load(), 5);
    settings::clearOutputs (engine.mainBus);
    EXPECT_EQ (engine.mainBus.outLeft.load(), -1);
    EXPECT_EQ (engine.mainBus.outRight.load(), -1);
}
