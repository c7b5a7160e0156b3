/*
 * Pins down two pure decisions about notices: what happens when one arrives while another may be
 * on screen, and whether starting a new take removes the one showing. Both depend only on their
 * arguments, so the cases need no set-up and can run in any order.
 */
#include "ui/NoticeOrder.h"

#include <gtest/gtest.h>

namespace
{

TEST (NoticeOrder, ATakeEndedNoticeIsNeverReplacedByAnOrdinaryOne)
{
    using namespace cindral::notices;
    struct Case
    {
        bool visible;
        Kind onScreen, incoming;
        bool problem;
        Arrival arrival;
        // Printed when a case fails, since the loop does not otherwise say which row it was.
        const char* why;
    };
    const Case cases[] {
        { false, Kind::ordinary,  Kind::ordinary,  false, Arrival::show, "nothing on screen" },
        { false, Kind::takeEnded, Kind::ordinary,  false, Arrival::show, "a take-ended notice that was closed holds nothing back" },
        { false, Kind::ordinary,  Kind::takeEnded, false, Arrival::show, "nothing on screen" },
        { true,  Kind::ordinary,  Kind::ordinary,  false, Arrival::show, "the newer ordinary notice replaces the older" },
        { true,  Kind::ordinary,  Kind::ordinary,  true,  Arrival::show, "a problem replaces an ordinary notice, as ever" },
        { true,  Kind::ordinary,  Kind::takeEnded, false, Arrival::showCurrentWaits, "the take's end goes in front; what was there waits" },
        { true,  Kind::takeEnded, Kind::ordinary,  false, Arrival::waits, "a routing result waits behind the take's end" },
        { true,  Kind::takeEnded, Kind::ordinary,  true,  Arrival::showCurrentWaits, "a lost device is told now; the take's end comes back after" },
        { true,  Kind::takeEnded, Kind::takeEnded, false, Arrival::show, "the same take's story, told further" },
    };
    // With nothing visible, `onScreen` must not affect the answer; the first two cases differ only
    // in that field.
    for (const auto& c : cases)
        EXPECT_EQ (arrive (c.visible, c.onScreen, c.incoming, c.problem), c.arrival) << c.why;
}

TEST (NoticeOrder, ANewTakeEndsOnlyATakeEndedNoticeOnScreen)
{
    using namespace cindral::notices;
    EXPECT_TRUE (endsWithNewTake (true, Kind::takeEnded));
    EXPECT_FALSE (endsWithNewTake (true, Kind::ordinary)) << "a routing result has nothing to do with the take";
    // A take-ended notice that is already closed leaves nothing to end.
    EXPECT_FALSE (endsWithNewTake (false, Kind::takeEnded));
}
} // namespace
