#pragma once

/** The numbered commands of the four top menus. Every item a top menu shows
    carries one of these ids; the command finder lists the same items, and
    MainComponent::runMenuCommand performs any of them. The numbers are fixed:
    nothing stores them, but they are the one vocabulary between the menus,
    the finder and the dispatcher, and ranges below are read arithmetically. */
namespace cindral::menucommands
{
/** The top menus, in the top bar's order. */
enum class Menu
{
    session = 0,
    setup = 1,
    tools = 2,
    help = 3
};
inline constexpr int menuCount = 4;

/** The menu of the top bar's button `index` (0-3); any other index names
    no menu, and filling it adds nothing. */
constexpr Menu menuAt (int index) { return static_cast<Menu> (index); }

enum Id : int
{
    hint = -1,               ///< a line of guidance; never dispatched, never in the finder

    // Session
    newSession = 1,
    openSession = 2,
    saveSession = 3,
    saveSessionAs = 4,
    quickSetup = 11,
    welcomePage = 33,
    closeSession = 36,

    // Help
    about = 8,
    privacy = 30,
    learn = 31,
    helpCards = 32,
    findCommand = 39,

    // Setup
    audioSettings = 5,
    pluginManager = 6,
    resetFaults = 7,
    sandbox = 9,
    latencyCompensation = 10,
    autoRoute = 12,
    autoSwitchToDesk = 13,
    routeAsInserts = 14,
    routeAsMixer = 15,
    forgetRouting = 16,
    deskGuide = 17,
    manualDesk = 18,
    wingSetup = 19,
    deskOnly = 20,
    deskThrough = 21,
    deskMirror = 22,
    deskPush = 23,
    deskNames = 24,
    x32Setup = 25,
    wingCardSetup = 26,
    routingWindow = 29,
    welcomeAtStart = 34,
    audioIO = 37,
    skinFirst = 900,         ///< 900 + skin kind (0 Dark .. 4 Black)
    skinLast = 904,

    // Tools
    remote = 27,
    volunteer = 28,
    userKeys = 38,
    focusOn = 40,
    crowdLearn = 41,
    leadDipFirst = 600,      ///< 600 + dB that everything dips under the lead
    leadDipLast = 619,
    voicesDipFirst = 630,    ///< 630 + dB that the instruments dip under the voices
    voicesDipLast = 649,
    crowdModeFirst = 660,    ///< 660 + a CrowdMode's stored number
    crowdModeLast = 662
};
} // namespace cindral::menucommands
