#include "StandInFixture.h"

#include "desk/PlanApply.h"

using cindral::wing::apply;
using cindral::wing::Plan;
using cindral::wing::osc::Arg;

namespace
{
Plan planOf (std::vector<cindral::wing::Change> changes)
{
    Plan plan;
    plan.changes = std::move (changes);
    return plan;
}

/** Records every progress fraction. */
struct ProgressLog
{
    std::vector<float> values;
    // The returned function holds a pointer to this log, so the log must outlive the apply call
    // that uses it.
    cindral::remote::Progress callback() { return [this] (float f) { values.push_back (f); }; }
};
} // namespace

using PlanApplyTest = StandInTest;

TEST_F (PlanApplyTest, AnEmptyPlanSendsNothingAndReportsDone)
{
    ProgressLog progress;
    // The list starts with a leftover line to show that apply clears it even when there is nothing
    // to send.
    juce::StringArray problems { "stale line" };
    EXPECT_TRUE (apply (*link, Plan {}, problems, progress.callback()));
    EXPECT_TRUE (problems.isEmpty());
    EXPECT_EQ (progress.values, std::vector<float> { 1.0f });

    // A question asked afterwards over the same socket arrives after
    // anything the apply sent, so once it is answered the log is complete.
    cindral::wing::osc::Message reply;
    ASSERT_TRUE (link->query ("/io/altsw", reply, 5000));
    const auto log = desk->received();
    juce::StringArray addresses;
    for (const auto& m : log)
        addresses.add (m.address);
    // The single entry is the question above, so apply itself sent nothing.
    ASSERT_EQ (log.size(), 1u) << "received: " << addresses.joinIntoString (", ");
    EXPECT_EQ (log[0].address, "/io/altsw");
    EXPECT_TRUE (log[0].args.empty());
}

TEST_F (PlanApplyTest, SendsEveryChangeInOrderAndReadsEachPathBackOnce)
{
    // The altin path appears twice, with 3 and then 4. Both are sent, but the path is read back
    // once and compared with the last value, 4; a comparison with 3 would report a problem.
    const auto plan = planOf ({ { "/ch/1/in/conn/altgrp", Arg::text ("USB") },
                                { "/ch/1/in/conn/altin", Arg::integer (3) },
                                { "/ch/1/in/conn/altin", Arg::integer (4) },
                                { "/io/altsw", Arg::integer (1) } });
    ProgressLog progress;
    juce::StringArray problems;
    EXPECT_TRUE (apply (*link, plan, problems, progress.callback()));
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");

    const auto log = desk->received();
    // The log also holds the questions that read the values back, so it may be longer than the
    // four changes, which must come first.
    ASSERT_GE (log.size(), 4u);
    for (size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ (log[k].address, plan.changes[k].path);
        ASSERT_EQ (log[k].args.size(), 1u);
    }
    EXPECT_EQ (log[1].args[0].i, 3);
    EXPECT_EQ (log[2].args[0].i, 4);
    EXPECT_EQ (desk->timesAsked ("/ch/1/in/conn/altin"), 1);
    EXPECT_EQ (desk->value ("/ch/1/in/conn/altin").i, 4);

    ASSERT_FALSE (progress.values.empty());
    // Equal neighbours are allowed; the progress just must not go backwards.
    EXPECT_TRUE (std::is_sorted (progress.values.begin(), progress.values.end()));
    EXPECT_EQ (progress.values.back(), 1.0f);
}

TEST_F (PlanApplyTest, AValueTheDeskDroppedIsSentAgainAndThenPasses)
{
    // The desk drops one set. The first question therefore finds a wrong value, the change goes
    // out again and the second question passes, which makes two sets and two questions.
    desk->ignoreSets ("/ch/2/in/set/altsrc", 1);
    juce::StringArray problems;
    EXPECT_TRUE (apply (*link, planOf ({ { "/ch/2/in/set/altsrc", Arg::integer (1) } }), problems, {}));
    EXPECT_TRUE (problems.isEmpty());
    EXPECT_EQ (desk->timesSet ("/ch/2/in/set/altsrc"), 2);
    EXPECT_EQ (desk->timesAsked ("/ch/2/in/set/altsrc"), 2);
}

TEST_F (PlanApplyTest, ComparesWhatTheDeskReports)
{
    // What the desk stores instead of the wanted value, and the problem line (empty: none).
    struct Case
    {
        const char* what;
        Arg wanted;
        Arg stored;
        const char* problem;
    };
    // The type of the wanted value decides the comparison. For a wanted integer, 4.6 rounds to 5
    // and the text "12" reads as 12, while "on" holds no number and shows up as -9999. A wanted
    // text must match exactly, including its case.
    const Case cases[] = {
        { "texts exactly", Arg::text ("USB"), Arg::text ("usb"), "/p (wanted USB, the WING has usb)" },
        { "a float read as its nearest integer", Arg::integer (5), Arg::real (4.6f), "" },
        { "an integer sent back as text", Arg::integer (12), Arg::text ("12"), "" },
        { "an integer that differs", Arg::integer (3), Arg::integer (9), "/p (wanted 3, the WING has 9)" },
        { "a text answered with a number", Arg::text ("LCL"), Arg::integer (2), "/p (wanted LCL, the WING has 2)" },
        { "an integer answered with letters", Arg::integer (1), Arg::text ("on"), "/p (wanted 1, the WING has -9999)" },
    };
    for (const auto& c : cases)
    {
        // Every round uses the same path, so the stored value has to be set anew before each
        // apply.
        desk->storeInsteadOnSet ("/p", c.stored);
        juce::StringArray problems;
        const bool ok = apply (*link, planOf ({ { "/p", c.wanted } }), problems, {});
        EXPECT_EQ (ok, juce::String (c.problem).isEmpty()) << c.what;
        EXPECT_EQ (problems.joinIntoString ("|"), c.problem) << c.what;
    }
}

TEST_F (PlanApplyTest, ADeadDeskGivesOneLineForEveryPathNamingTheFamily)
{
    desk->setSilent (true);
    juce::StringArray problems;
    ProgressLog progress;
    const auto plan = planOf ({ { "/io/altsw", Arg::integer (0) }, { "/main/1/name", Arg::text ("PA") } });
    // The last argument names the desk in the problem lines; the cases above leave it out and get
    // "WING".
    EXPECT_FALSE (apply (*link, plan, problems, progress.callback(), "X32"));
    EXPECT_EQ (problems, juce::StringArray ({ "/io/altsw (wanted 0, the X32 has no answer)",
                                              "/main/1/name (wanted PA, the X32 has no answer)" }));
    // Progress ends at 1 even when no path could be confirmed.
    EXPECT_EQ (progress.values.back(), 1.0f);
}
