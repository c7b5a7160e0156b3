// A job's stop check reaches the drivers' own read and apply through the
// link: a stopped job ends at once, says it was stopped, and never passes off
// what it did not hear as the desk's answer. Against the WING and X32
// stand-ins on free loopback ports.

#include "StandInFixture.h"
#include "tests/desk/PanelTestSupport.h"

#include "desk/DeskDriver.h"
#include "desk/PlanApply.h"

#include <atomic>

using namespace cindral;

namespace
{
/** A stand-in of one family with a few routable channels, and its driver. */
struct Rig
{
    explicit Rig (const juce::String& family)
    {
        loadSmallDesk (desk, family);
        started = desk.start();
        driver = remote::make (family, { 0, false });
    }

    /** The desk's routing as a link without a stop check reads it. */
    juce::ValueTree read() const { return readDesk (*driver, desk.controlPort()); }

    deskstandin::OscStandIn desk;
    std::unique_ptr<remote::Desk> driver;
    bool started = false;
};

/** A stop check that trips once the job's progress reaches `at`. */
struct StopAt
{
    explicit StopAt (float at) : threshold (at) {}

    remote::Progress progress()
    {
        return [this] (float f) {
            if (f >= threshold)
                stop = true;
        };
    }
    std::function<bool()> check()
    {
        return [this] { return stop.load(); };
    }

    const float threshold;
    std::atomic<bool> stop { false };
};

/** True once `done` holds, asking for up to ten seconds (datagrams take their time). */
template <typename Done>
bool eventually (Done&& done)
{
    for (int i = 0; i < 1000; ++i)
    {
        if (done())
            return true;
        juce::Thread::sleep (10);
    }
    return done();
}

struct Case
{
    const char* family;
    float stopAt;
};

const Case cases[] = { { "WING", 0.3f }, { "WING", 0.7f }, { "X32", 0.3f }, { "X32", 0.7f } };
} // namespace

TEST (DeskStop, AStoppedReadFailsAtOnceAndSaysItWasStopped)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " stopped at " + juce::String (c.stopAt));
        Rig rig (c.family);
        ASSERT_TRUE (rig.started);
        wing::Link link ("127.0.0.1", rig.desk.controlPort());
        StopAt stop (c.stopAt);
        link.shouldStop = stop.check();

        // Every question after the stop fails at once; the optional ones would
        // otherwise be filled with defaults and the read pass as whole.
        juce::ValueTree tree;
        juce::String error;
        bool ok = true;
        const double ms = millisecondsFor ([&] { ok = rig.driver->read (link, tree, error, stop.progress()); });
        EXPECT_FALSE (ok);
        EXPECT_EQ (error, wing::Link::stoppedText());
        EXPECT_LT (ms, 300.0);
    }
}

TEST (DeskStop, AStoppedApplySendsTheWholePlanAndOnlySaysItWasStopped)
{
    // Stopped while sending (0.3) or while reading back (0.7): every change
    // still reaches the desk, so it is never left half re-patched, and the
    // cut-short check lists no unanswered values as refused ones.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " stopped at " + juce::String (c.stopAt));
        Rig rig (c.family);
        ASSERT_TRUE (rig.started);
        const auto state = rig.read();
        auto plan = rig.driver->planThrough (state, rig.driver->suggestedLast (state));
        ASSERT_GT (plan.changes.size(), 4u);

        rig.desk.clearLog();
        wing::Link link ("127.0.0.1", rig.desk.controlPort());
        StopAt stop (c.stopAt);
        link.shouldStop = stop.check();
        juce::StringArray problems;
        bool ok = true;
        const double ms = millisecondsFor ([&] { ok = rig.driver->applyThrough (link, plan, state, problems, stop.progress()); });

        EXPECT_FALSE (ok);
        EXPECT_EQ (problems, juce::StringArray (wing::stoppedCheckText()));
        EXPECT_LT (ms, 300.0);
        EXPECT_TRUE (eventually ([&] {
            for (const auto& change : plan.changes)
                if (rig.desk.timesSet (change.path) == 0)
                    return false;
            return true;
        }));
    }
}
