#pragma once

#include <algorithm>
#include <array>

namespace cindral
{
/** The middle of the last three shares of the block a worker reported for
    its plug-in. A worker's own time also holds whatever the machine did to
    it meanwhile: one block it was held up in raises a smoothed figure for
    many blocks, while the middle of three moves only when the plug-in's
    work does. The audio thread's alone; never locks or allocates. */
class TypicalOfRecent
{
public:
    void add (float share) noexcept
    {
        shares[(size_t) next] = share;
        next = (next + 1) % 3;
        count = std::min (count + 1, 3);
    }

    /** 0 until a share is known; with two, the smaller. */
    float typical() const noexcept
    {
        if (count < 3)
            return count == 0 ? 0.0f : count == 1 ? shares[0] : std::min (shares[0], shares[1]);
        return std::max (std::min (shares[0], shares[1]), std::min (std::max (shares[0], shares[1]), shares[2]));
    }

private:
    std::array<float, 3> shares {};
    int next = 0;
    int count = 0;
};
} // namespace cindral
