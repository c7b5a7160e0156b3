#include "desk/X32Read.h"

namespace cindral::x32
{
namespace
{
constexpr int firstTimeoutMs = 400;
constexpr int timeoutMs = 250;
} // namespace

int cardChannelsForMode (int mode)
{
    switch (mode)
    {
        case 1: return 16;
        case 2:
        case 3:
        case 4: return 8;
        case 5: return 2;
        default: return 32;
    }
}

namespace
{
bool readAll (wing::Link& link, DeskState& state, juce::String& error, const remote::Progress& progress)
{
    wing::osc::Message reply;

    if (! link.query ("/config/routing/routswitch", reply, firstTimeoutMs))
    {
        error = "No answer from an X32 / M32 at " + link.host
              + ". Check the network cable and that the computer is on the same network.";
        return false;
    }
    state.routswitch = reply.asInt (0);

    auto ask = [&] (const juce::String& address, int& value) {
        if (! link.query (address, reply, timeoutMs))
        {
            error = "The desk stopped answering (at " + address + ").";
            return false;
        }
        value = reply.asInt (0);
        return true;
    };

    for (int b = 0; b < 4; ++b)
    {
        const auto path = juce::String (blockPaths[b]);
        const auto bi = (size_t) b;
        if (! ask ("/config/routing/IN/" + path, state.rec[bi])
            || ! ask ("/config/routing/PLAY/" + path, state.play[bi])
            || ! ask ("/config/routing/CARD/" + path, state.card[bi]))
            return false;
    }

    for (int i = 0; i < 16; ++i)
    {
        int linked = 0;
        if (! ask ("/config/chlink/" + juce::String (2 * i + 1) + "-" + juce::String (2 * i + 2), linked))
            return false;
        state.link[(size_t) i] = linked != 0;
    }

    for (int n = 1; n <= 32; ++n)
    {
        auto& channel = state.channels[(size_t) n - 1];
        if (! link.query (chPath (n, "/config/name"), reply, timeoutMs))
        {
            error = "The desk stopped answering (at channel " + juce::String (n) + ").";
            return false;
        }
        channel.name = wing::osc::replyText (reply).trim();
        if (! ask (chPath (n, "/config/source"), channel.source))
            return false;
        if (progress)
            progress ((float) n / 32.0f);
    }

    // The card questions never fail the read. A desk that answered everything
    // else but not these is asked once more; still silent, it is planned as
    // the smaller card, since a 16-channel card planned as 32 routes inputs
    // 17-32 to card channels that do not exist (silence after the switch).
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const bool usbCard = ! link.query ("/-prefs/card/UFifc", reply, timeoutMs) || reply.asInt (0) != 0;
        const juce::String modePath = usbCard ? "/-prefs/card/USBmode" : "/-prefs/card/UFmode";
        if (link.query (modePath, reply, timeoutMs))
        {
            state.cardChannels = cardChannelsForMode (reply.asInt (0));
            state.cardChannelsRead = true;
            return true;
        }
    }
    state.cardChannels = cardChannelsWhenUnread;
    state.cardChannelsRead = false;
    return true;
}
} // namespace

bool readState (wing::Link& link, DeskState& state, juce::String& error, const remote::Progress& progress)
{
    // A stopped link fails its questions at once, and the card questions
    // would then fall back to the smaller card: nothing read after the stop
    // may pass for the desk's.
    const bool ok = readAll (link, state, error, progress);
    if (link.stopped())
    {
        error = wing::Link::stoppedText();
        return false;
    }
    return ok;
}
} // namespace cindral::x32
