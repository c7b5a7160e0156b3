#include "ui/NoticeOrder.h"

namespace cindral::notices
{
Arrival arrive (bool visible, Kind onScreen, Kind incoming) noexcept
{
    if (! visible || incoming == onScreen)
        return Arrival::show;
    return incoming == Kind::takeEnded ? Arrival::showCurrentWaits : Arrival::waits;
}

bool endsWithNewTake (bool visible, Kind onScreen) noexcept
{
    return visible && onScreen == Kind::takeEnded;
}
} // namespace cindral::notices
