/*
 * Stateless tests that rank an arriving notice against the one on screen.
 */
#include "ui/NoticeOrder.h"

namespace cindral::notices
{
Arrival arrive (bool visible, Kind onScreen, Kind incoming, bool problem) noexcept
{
    if (! visible || incoming == onScreen)
        return Arrival::show;
    // The kinds differ from here on, since equal kinds have already replaced each other.
    if (incoming == Kind::takeEnded || problem)
        return Arrival::showCurrentWaits;
    return Arrival::waits;
}

bool endsWithNewTake (bool visible, Kind onScreen) noexcept
{
    return visible && onScreen == Kind::takeEnded;
}
} // namespace cindral::notices
