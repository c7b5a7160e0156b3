#pragma once

/** Which of the main window's notices the one banner shows and which waits.
    A pure rule: the banner keeps the notices, this decides their order. */
namespace cindral::notices
{
/** What a notice is to the order. */
enum class Kind
{
    ordinary,   ///< replaced by the next notice that arrives
    takeEnded   ///< a take ended: stays until the user dismisses it or starts a new take
};

/** What happens to a notice that arrives. */
enum class Arrival
{
    show,              ///< it replaces what is on screen
    showCurrentWaits,  ///< it shows; the notice on screen waits behind it
    waits              ///< it waits behind the take-ended notice on screen, in place of any that waited
};

/** A notice of `incoming` kind arrives while the banner is `visible` with
    a notice of `onScreen` kind; `problem` says whether the incoming notice
    tells of a problem that needs the user now (a lost device).

    A take-ended notice is never replaced by an ordinary one: a user who
    looks up after the show must still read that the recording stopped. A
    routing result or a hint waits behind it; a problem goes in front and
    the take's notice waits behind the problem, to come back once it is
    closed. A newer take-ended notice tells the same take's story further,
    so it replaces the older. */
Arrival arrive (bool visible, Kind onScreen, Kind incoming, bool problem) noexcept;

/** Whether a new take ends the notice on screen. */
bool endsWithNewTake (bool visible, Kind onScreen) noexcept;
} // namespace cindral::notices
