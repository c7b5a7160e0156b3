/*
 * Checks the decisions taken at application start: which saved skin is applied, whether this is a
 * first run, whether the start page opens, whether the privacy question may be asked and which
 * report is given. Each test passes plain values or a facts struct to one function and compares
 * the answer, so no window or settings are involved. Where several conditions hold at once, the
 * expected values fix which one wins. The table loops use EXPECT_EQ, which carries on after a
 * failure, so their messages name the failing row.
 */
#include "app/core/StartRules.h"

#include <gtest/gtest.h>

using namespace cindral::shell;

TEST (StartRules, SavedSkinIsCappedAndNeverNegative)
{
    // Values on both sides of each limit: below 0 becomes 0, the tested values from 0 to 4 pass
    // unchanged, and 5 or more becomes 4.
    const std::pair<int, int> cases[] = { { 0, 0 }, { -1, 0 }, { -100, 0 }, { 1, 1 }, { 3, 3 }, { 4, 4 },
                                          { 5, 4 }, { 7, 4 }, { std::numeric_limits<int>::max(), 4 } };
    for (const auto& [saved, applied] : cases)
        EXPECT_EQ (skinToApply (saved), applied) << "skin " << saved;
}

TEST (StartRules, FirstRunNeedsNeitherSetupNorAutosave)
{
    // All four combinations: one true in either place is enough to make the answer false.
    EXPECT_TRUE (isFirstRun (false, false));
    EXPECT_FALSE (isFirstRun (true, false));
    EXPECT_FALSE (isFirstRun (false, true));
    EXPECT_FALSE (isFirstRun (true, true));
}

TEST (StartRules, StartPage)
{
    struct Case { const char* what; StartPageFacts facts; bool shown; };
    // Starts from the default facts and lets a row change just the fields it is about. The row's
    // lambda must take f by reference, or its change would be lost with a copy. The first row
    // changes nothing and expects true, so the defaults have to describe an ordinary start.
    auto facts = [] (auto change) { StartPageFacts f; change (f); return f; };

    const Case cases[] = {
        { "ordinary start with the page on",     facts ([] (auto&) {}),                                                      true },
        { "page switched off",                   facts ([] (auto& f) { f.welcomeAtStart = false; }),                         false },
        { "first run overrides the switch",      facts ([] (auto& f) { f.welcomeAtStart = false; f.firstRun = true; }),      true },
        { "safe mode keeps it closed",           facts ([] (auto& f) { f.firstRun = true; f.safeMode = true; }),             false },
        { "--no-welcome even on a first run",    facts ([] (auto& f) { f.firstRun = true; f.noWelcomeOption = true; }),      false },
        { "--setup opens the setup instead",     facts ([] (auto& f) { f.setupOption = true; }),                             false },
        { "--setup with --no-welcome",           facts ([] (auto& f) { f.setupOption = true; f.noWelcomeOption = true; }),   false },
        { "volunteer lock",                      facts ([] (auto& f) { f.volunteerLocked = true; }),                         false },
        { "no main window",                      facts ([] (auto& f) { f.hasMainWindow = false; }),                          false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (shouldShowStartPage (c.facts), c.shown) << c.what;
}

TEST (StartRules, PrivacyCardsNeverCoverTheVolunteerLockNorTheStartBox)
{
    // The one combination expected to allow the question; with the first argument true, either of
    // the others blocks it alone.
    EXPECT_TRUE (mayAskAboutPrivacy (true, false, false));
    EXPECT_FALSE (mayAskAboutPrivacy (true, true, false)) << "a volunteer could answer it and follow its links";
    EXPECT_FALSE (mayAskAboutPrivacy (false, false, false));
    EXPECT_FALSE (mayAskAboutPrivacy (false, true, false));
    EXPECT_FALSE (mayAskAboutPrivacy (true, false, true)) << "the box about the recovered session is read first";
}

TEST (StartRules, Report)
{
    struct Case { bool safeMode; bool unreadable; bool failed; StartReport report; };
    // An unreadable autosave outranks safe mode, which outranks failed plug-ins: safe mode with
    // failures gives recoveredSession, and adding unreadable turns that into unreadableAutosave.
    const Case cases[] = {
        { false, false, false, StartReport::none },
        { false, false, true,  StartReport::failedPlugins },
        { true,  false, false, StartReport::recoveredSession },
        { true,  false, true,  StartReport::recoveredSession },   // safe mode: no list of failed plug-ins
        { false, true,  true,  StartReport::unreadableAutosave },
        { true,  true,  true,  StartReport::unreadableAutosave },  // nothing came back to be recovered
    };

    for (const auto& c : cases)
        EXPECT_EQ (startReport (c.safeMode, c.unreadable, c.failed), c.report)
            << "safe " << c.safeMode << " unreadable " << c.unreadable << " failed " << c.failed;
}
