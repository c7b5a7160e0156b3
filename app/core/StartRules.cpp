/*
 * Answers each of start-up's questions from the arguments alone, with no state and no calls from
 * one function to another.
 */
#include "app/core/StartRules.h"

namespace cindral::shell
{
int skinToApply (int savedSkin) noexcept
{
    constexpr int lastSkin = 4;
    // A saved 3 stays 3, 9 becomes 4 and -2 becomes 0.
    return savedSkin > 0 ? juce::jmin (savedSkin, lastSkin) : 0;
}

bool isFirstRun (bool setupDone, bool autosaveExists) noexcept
{
    return ! setupDone && ! autosaveExists;
}

bool shouldShowStartPage (const StartPageFacts& facts) noexcept
{
    // Either of the first two is reason enough, but a single veto below wins even on a first run.
    return (facts.firstRun || facts.welcomeAtStart)
        && ! facts.safeMode
        && ! facts.noWelcomeOption
        && ! facts.setupOption
        && facts.hasMainWindow
        && ! facts.volunteerLocked;
}

bool mayAskAboutPrivacy (bool hasMainWindow, bool volunteerLocked, bool startBoxOpen) noexcept
{
    return hasMainWindow && ! volunteerLocked && ! startBoxOpen;
}

StartReport startReport (bool safeMode, bool autosaveUnreadable, bool anyPluginFailed) noexcept
{
    if (autosaveUnreadable)
        return StartReport::unreadableAutosave;
    // Only one report is returned, so failed plug-ins go unmentioned in safe mode.
    if (safeMode)
        return StartReport::recoveredSession;
    if (anyPluginFailed)
        return StartReport::failedPlugins;
    return StartReport::none;
}
} // namespace cindral::shell
