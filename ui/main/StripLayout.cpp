/*
 * Works out the strip holder's geometry as plain numbers: channel strips from the left, then the
 * add tile, then the buses after a wider gap. The caller gets the longest chain from
 * largestSlotCount and passes it to layoutStripHolder. That settles the scroll bar's reserve
 * first, since the reserve lowers the holder height that slotRowsFor turns into rows.
 */
#include "ui/main/StripLayout.h"

#include "engine/AudioEngine.h"

#include <algorithm>

namespace cindral
{
namespace
{
    constexpr int stripPitch = 106;
    constexpr int stripWidth = 100;
    constexpr int tileWidth = 112;
    constexpr int busGap = 16;
} // namespace

// Both limits stay within 6 to 10 and the smaller wins: height 645 allows 7 rows and 8 slots ask
// for 9, so 7 are shown.
int slotRowsFor (int height, int maxSlots)
{
    const int byHeight = height < 592 ? 6 : std::min (10, (height - 618) / 27 + 6);
    const int byInserts = maxSlots < 5 ? 6 : std::min (maxSlots, 9) + 1;
    return std::min (byHeight, byInserts);
}

StripLayout layoutStripHolder (int channelStrips, int busStrips, int viewportWidth, int viewportHeight,
                               int scrollBarThickness, int maxSlots)
{
    StripLayout out;
    const int n = std::max (channelStrips, 0);
    const int m = std::max (busStrips, 0);
    out.contentWidth = stripPitch * n + (m > 0 ? stripPitch * m + busGap : 0) + tileWidth;
    out.reserve = out.contentWidth > viewportWidth ? scrollBarThickness + 4 : 0;
    out.holderWidth = std::max (out.contentWidth, 1);
    out.holderHeight = std::max (viewportHeight - out.reserve, 1);
    out.slotRows = slotRowsFor (out.holderHeight, maxSlots);

    const int h = out.holderHeight;
    for (int i = 0; i < n; ++i)
        out.channels.push_back ({ stripPitch * i, 0, stripWidth, h });
    out.addTile = { stripPitch * n, 0, tileWidth, h };
    // The 22 is busGap plus the 6 pixels between strips, so the last bus ends at contentWidth: two
    // channels and one bus give 346 + 100 = 446.
    const int busStart = stripPitch * n + tileWidth + 22;
    for (int j = 0; j < m; ++j)
        out.buses.push_back ({ busStart + stripPitch * j, 0, stripWidth, h });
    return out;
}

int largestSlotCount (AudioEngine& engine, const std::vector<int>& channels, const std::vector<int>& buses)
{
    // getNumSlots takes only the chain's edit lock, which the audio thread never does.
    int largest = 0;
    for (int c : channels)
        if (c >= 0 && c < (int) engine.channels.size())
            largest = std::max (largest, engine.channels[(size_t) c]->chain.getNumSlots());
    for (int b : buses)
        if (auto* bus = engine.auxBus (b))
            largest = std::max (largest, bus->chain.getNumSlots());
    return largest;
}
} // namespace cindral
