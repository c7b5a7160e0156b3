/*
 * Reads a WING's routing into a DeskState, one question at a time over a Link. readState wraps
 * readAll, which asks for the global switch, then the option card if that is the link, then the
 * channels and finally the link's outputs. A needed question that goes unanswered ends the read,
 * while an optional one falls back to a default. After a failure the state may be partly filled,
 * so it counts only when readState returns true.
 */
#include "desk/WingRead.h"

namespace cindral::wing
{
namespace
{
// These limits hold for one attempt. Link::query asks twice, so a silent desk costs about 800 ms
// at the first question.
constexpr int switchTimeoutMs = 400;
constexpr int valueTimeoutMs = 250;
constexpr int sourceModeTimeoutMs = 150;
constexpr int numChannels = 40;

/** One WING conversation during a read, remembering the first question that went unanswered. */
struct Reader
{
    Link& link;
    juce::String failedPath;

    // For questions the read can't do without; optional ones call link.query directly and leave
    // failedPath alone. Each failure overwrites the path, so an unanswered card question gives way
    // to the later one that ends the read.
    bool ask (const juce::String& path, osc::Message& reply, int timeoutMs)
    {
        if (link.query (path, reply, timeoutMs))
            return true;
        failedPath = path;
        return false;
    }

    juce::String stoppedAnswering() const
    {
        return "The WING stopped answering (at " + failedPath + ").";
    }
};
/** One input channel's sources, name and width; false when a question the
    channel needs went unanswered. */
bool readChannel (Reader& reader, int n, const juce::String& io, ChannelState& cs)
{
    auto& link = reader.link;
    osc::Message reply;
    cs.main = { "OFF", 1 };
    cs.alt = { "OFF", 1 };

    // "/$name" is optional: when it is silent or blank, "/name" is asked instead. Only silence
    // there fails the channel; a blank answer just leaves it unnamed.
    if (link.query (chPath (n, "/$name"), reply, valueTimeoutMs))
        cs.name = osc::replyText (reply).trim();
    if (cs.name.isEmpty())
    {
        if (! reader.ask (chPath (n, "/name"), reply, valueTimeoutMs))
            return false;
        cs.name = osc::replyText (reply).trim();
    }

    if (! reader.ask (chPath (n, "/in/conn/grp"), reply, valueTimeoutMs)) return false;
    cs.main.grp = osc::replyText (reply);
    if (! reader.ask (chPath (n, "/in/conn/in"), reply, valueTimeoutMs)) return false;
    cs.main.in = reply.asInt (1);
    if (! reader.ask (chPath (n, "/in/conn/altgrp"), reply, valueTimeoutMs)) return false;
    cs.alt.grp = osc::replyText (reply);
    if (! reader.ask (chPath (n, "/in/conn/altin"), reply, valueTimeoutMs)) return false;
    cs.alt.in = reply.asInt (1);
    if (! reader.ask (chPath (n, "/in/set/srcauto"), reply, valueTimeoutMs)) return false;
    cs.srcauto = reply.asInt (0);
    if (! reader.ask (chPath (n, "/in/set/altsrc"), reply, valueTimeoutMs)) return false;
    cs.altsrc = reply.asInt (0);

    // Anything but "M" counts as stereo.
    if (link.query (chPath (n, "/in/set/$mode"), reply, valueTimeoutMs))
        cs.stereo = osc::replyText (reply) != "M";
    // The channel's own width stands in when the source is not asked about below or its mode goes
    // unanswered.
    cs.sourceStereo = cs.stereo;

    // The source's own input decides whether the computer must take a pair;
    // inputs of the computer link itself are not sources we send anywhere.
    if (isRoutable (cs.main.grp) && cs.main.grp != io)
    {
        // A Main source A 3 asks "/io/in/A/3/mode".
        const auto path = "/io/in/" + cs.main.grp + "/" + juce::String (cs.main.in) + "/mode";
        if (link.query (path, reply, sourceModeTimeoutMs))
            cs.sourceStereo = osc::replyText (reply) != "M";
    }
    return true;
}

/** Computer-link output `i` and the mode of its input; false when the output went unanswered. */
bool readLinkChannel (Reader& reader, int i, DeskState& state)
{
    osc::Message reply;
    Conn out;
    if (! reader.ask (usbPath (i, "/grp"), reply, valueTimeoutMs))
        return false;
    out.grp = osc::replyText (reply);
    if (! reader.ask (usbPath (i, "/in"), reply, valueTimeoutMs))
        return false;
    out.in = reply.asInt (1);
    // Added only after both answers are in, and followed by exactly one mode, so usb and inModes
    // keep the same length and output i sits at index i - 1 in both.
    state.usb.push_back (out);

    state.inModes.add (reader.link.query (inPath (i), reply, valueTimeoutMs) ? osc::replyText (reply)
                                                                               : juce::String ("M"));
    return true;
}

bool readAll (Link& link, DeskState& state, juce::String& error,
              const remote::Progress& progress, const juce::String& io)
{
    const IoScope scope (io);
    state = {};
    state.io = currentIo();

    Reader reader { link, {} };
    osc::Message reply;

    // The first question also shows whether a desk is there at all, hence its own error text with
    // the address.
    if (! reader.ask ("/io/altsw", reply, switchTimeoutMs))
    {
        error = "No answer from a WING at " + link.host + ". Check the network cable and that the computer is on the same network.";
        return false;
    }
    state.altsw = reply.asInt (0);

    const bool card = state.io == "MOD";
    if (card)
    {
        // A silent answer is noted as "?" and the read goes on; only a plain "NONE" ends it.
        state.card = reader.ask ("/$syscfg/opt_mod", reply, valueTimeoutMs) ? osc::replyText (reply).trim()
                                                                          : juce::String ("?");
        if (state.card == "NONE")
        {
            error = "There's no option card in the WING's module slot. Use USB instead, or fit a SoundGrid (WSG) or Dante card.";
            return false;
        }
    }

    const int links = card ? 64 : 48;
    // Progress counts channels and link outputs together: 88 steps over USB, 104 over the card.
    // After the last channel a USB read stands at 40/88, about 45 percent.
    const float total = (float) (numChannels + links);
    auto report = [&] (int step) {
        if (progress)
            progress ((float) step / total);
    };

    for (int n = 1; n <= numChannels; ++n)
    {
        ChannelState cs;
        // Leaving the loop early keeps the list short, which the count check below turns into the
        // error.
        if (! readChannel (reader, n, state.io, cs))
            break;
        state.channels.push_back (cs);
        report (n);
    }

    if ((int) state.channels.size() < numChannels)
    {
        error = reader.stoppedAnswering();
        return false;
    }

    for (int i = 1; i <= links; ++i)
    {
        if (! readLinkChannel (reader, i, state))
        {
            error = reader.stoppedAnswering();
            return false;
        }
        report (i + numChannels);
    }
    return true;
}
} // namespace

bool readState (Link& link, DeskState& state, juce::String& error,
                const remote::Progress& progress, const juce::String& io)
{
    // A stopped link fails its questions at once, and the optional ones fall
    // back to defaults: nothing read after the stop may pass for the desk's.
    const bool ok = readAll (link, state, error, progress, io);
    // A stop that comes after the last answer discards the read as well, and its text replaces any
    // error readAll has set.
    if (link.stopped())
    {
        error = Link::stoppedText();
        return false;
    }
    return ok;
}
} // namespace cindral::wing
