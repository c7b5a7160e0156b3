#include "tools/deskstandin/X32Table.h"

namespace deskstandin
{
using cindral::x32::blockPaths;
using cindral::x32::chPath;

namespace
{
// Takes a pair index from zero: 0 gives "/config/chlink/1-2" and 15 gives "/config/chlink/31-32".
juce::String linkPath (int i)
{
    return "/config/chlink/" + juce::String (2 * i + 1) + "-" + juce::String (2 * i + 2);
}
} // namespace

cindral::x32::DeskState factoryX32()
{
    cindral::x32::DeskState state;
    for (int b = 0; b < 4; ++b)
        state.rec[(size_t) b] = state.play[(size_t) b] = state.card[(size_t) b] = b;
    // Channels count from 1 but the array from 0, so channel 32 sits at index 31 with source 32.
    for (int n = 1; n <= 32; ++n)
        state.channels[(size_t) n - 1].source = n;
    return state;
}

cindral::wing::osc::Message xinfo (const juce::String& ip, const juce::String& name, const juce::String& model,
                                    const juce::String& firmware)
{
    using cindral::wing::osc::Arg;
    cindral::wing::osc::Message message { "/xinfo", { Arg::text (ip), Arg::text (name), Arg::text (model) } };
    // An empty firmware leaves a message of three arguments instead of adding an empty fourth.
    if (firmware.isNotEmpty())
        message.args.push_back (Arg::text (firmware));
    return message;
}

void loadX32 (OscStandIn& desk, const cindral::x32::DeskState& state, X32Card card)
{
    desk.setInt ("/config/routing/routswitch", state.routswitch);
    for (int b = 0; b < 4; ++b)
    {
        const auto path = juce::String (blockPaths[b]);
        desk.setInt ("/config/routing/IN/" + path, state.rec[(size_t) b]);
        desk.setInt ("/config/routing/PLAY/" + path, state.play[(size_t) b]);
        desk.setInt ("/config/routing/CARD/" + path, state.card[(size_t) b]);
    }
    for (int i = 0; i < 16; ++i)
        desk.setInt (linkPath (i), state.link[(size_t) i] ? 1 : 0);
    for (int n = 1; n <= 32; ++n)
    {
        desk.setText (chPath (n, "/config/name"), state.channels[(size_t) n - 1].name);
        desk.setInt (chPath (n, "/config/source"), state.channels[(size_t) n - 1].source);
    }
    desk.setInt ("/-prefs/card/UFifc", card.ufifc);
    // Only one mode address is written: with ufifc 1 the mode goes to USBmode and UFmode is left
    // alone.
    desk.setInt (card.ufifc == 0 ? "/-prefs/card/UFmode" : "/-prefs/card/USBmode", card.mode);
    desk.setXinfoReplies ({ { xinfo ("127.0.0.1", "Stand-in", "X32"), false } });
}

cindral::x32::DeskState x32StateOf (const OscStandIn& desk)
{
    cindral::x32::DeskState state;
    state.routswitch = desk.value ("/config/routing/routswitch").i;
    for (int b = 0; b < 4; ++b)
    {
        const auto path = juce::String (blockPaths[b]);
        state.rec[(size_t) b] = desk.value ("/config/routing/IN/" + path).i;
        state.play[(size_t) b] = desk.value ("/config/routing/PLAY/" + path).i;
        state.card[(size_t) b] = desk.value ("/config/routing/CARD/" + path).i;
    }
    for (int i = 0; i < 16; ++i)
        state.link[(size_t) i] = desk.value (linkPath (i)).i != 0;
    for (int n = 1; n <= 32; ++n)
    {
        state.channels[(size_t) n - 1].name = desk.value (chPath (n, "/config/name")).s;
        state.channels[(size_t) n - 1].source = desk.value (chPath (n, "/config/source")).i;
    }
    return state;
}
} // namespace deskstandin
