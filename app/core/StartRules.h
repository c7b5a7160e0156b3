#pragma once

#include <juce_core/juce_core.h>

/** The decisions start-up makes from settings and the state it found, kept
    apart from the objects they steer so that each can be checked as a table. */
namespace cindral::shell
{
/** The skin a saved "skin" value selects: above 0 it is capped at the last
    of the five skins; 0 or below keeps the first. */
int skinToApply (int savedSkin) noexcept;

/** A first run: set-up was never finished and there is no autosave to restore. */
bool isFirstRun (bool setupDone, bool autosaveExists) noexcept;

/** What start-up knows when it decides whether to open the start page. */
struct StartPageFacts
{
    bool firstRun = false;
    bool welcomeAtStart = true;      ///< the "welcome.atStart" setting
    bool safeMode = false;
    bool noWelcomeOption = false;    ///< "--no-welcome" on the command line
    bool setupOption = false;        ///< "--setup" on the command line
    bool hasMainWindow = true;
    bool volunteerLocked = false;
};

bool shouldShowStartPage (const StartPageFacts& facts) noexcept;

/** Whether the privacy cards (the consent and the crash question) may be
    shown now: only over a main window that exists and is not locked for
    volunteers, whose view a card must never cover (a volunteer could answer
    it, and its links lead out of the lock), and not while start-up's box
    about the recovered session is open (the card would cover what the user
    must read first). */
bool mayAskAboutPrivacy (bool hasMainWindow, bool volunteerLocked, bool startBoxOpen) noexcept;

/** Which box, if any, start-up shows about the session it restored. */
enum class StartReport
{
    none,
    recoveredSession,      ///< safe mode after an unclean exit
    unreadableAutosave,    ///< the autosave was not a session and was moved aside
    failedPlugins          ///< plug-ins of the autosave did not load
};

/** The unreadable autosave is reported even in safe mode: the safe-mode box
    would promise channels that did not come back. */
StartReport startReport (bool safeMode, bool autosaveUnreadable, bool anyPluginFailed) noexcept;
} // namespace cindral::shell
