/*
 * Converts a WING routing snapshot to and from its ValueTree form and builds the desk paths for
 * channels and computer-link ports. toTree and fromTree mirror each other, with connTree and
 * connFrom handling each source, and an absent property falls back to a default. The port paths
 * depend on a per-thread group word, so a caller opens an IoScope before it asks for usbPath or
 * inPath.
 */
#include "desk/WingState.h"

#include "desk/WingIds.h"

namespace cindral::wing
{
juce::String Conn::toString() const
{
    return grp == "OFF" ? juce::String ("Off") : grp + " " + juce::String (in);
}

juce::ValueTree connTree (const juce::Identifier& type, const Conn& conn)
{
    juce::ValueTree tree (type);
    tree.setProperty (ids::grp, conn.grp, nullptr);
    tree.setProperty (ids::in, conn.in, nullptr);
    return tree;
}

// A missing child arrives here as an invalid tree, whose getProperty returns the default, so the
// result is Off with number 1.
Conn connFrom (const juce::ValueTree& tree)
{
    Conn conn;
    conn.grp = tree.getProperty (ids::grp, "OFF").toString();
    conn.in = (int) tree.getProperty (ids::in, 1);
    return conn;
}

// "MOD" is in the list although it can also be the computer-link group, so the planners compare
// the group with their own `io` as well.
bool isRoutable (const juce::String& grp)
{
    static const juce::StringArray routable { "LCL", "AUX", "A", "B", "C", "SC", "CRD", "MOD", "AES" };
    return routable.contains (grp);
}

namespace
{
// Each thread has its own copy, which holds "USB" until an IoScope on that thread changes it.
juce::String& ioOfThisThread()
{
    thread_local juce::String io { "USB" };
    return io;
}
} // namespace

const juce::String& currentIo()
{
    return ioOfThisThread();
}

IoScope::IoScope (const juce::String& io)
    : saved (ioOfThisThread())
{
    ioOfThisThread() = io.isEmpty() ? juce::String ("USB") : io;
}

// Puts back the word found at construction, so scopes can nest. It has to run on the thread that
// built the scope, or another thread's group is overwritten.
IoScope::~IoScope()
{
    ioOfThisThread() = saved;
}

juce::String chPath (int n, const juce::String& rest)
{
    return "/ch/" + juce::String (n) + rest;
}

// With the group at "MOD", usbPath (3, "/grp") gives "/io/out/MOD/3/grp".
juce::String usbPath (int n, const juce::String& rest)
{
    return "/io/out/" + currentIo() + "/" + juce::String (n) + rest;
}

juce::String inPath (int n, const juce::String& rest)
{
    return "/io/in/" + currentIo() + "/" + juce::String (n) + rest;
}

const juce::String& dot()
{
    static const juce::String text = juce::String::fromUTF8 ("  \xc2\xb7  ");
    return text;
}

const juce::String& arrow()
{
    static const juce::String text = juce::String::fromUTF8 (" \xe2\x86\x92 ");
    return text;
}

DeskState DeskState::fromTree (const juce::ValueTree& tree)
{
    DeskState state;
    state.altsw = (int) tree.getProperty (ids::altsw, 0);
    state.io = tree.getProperty (ids::io, "USB").toString();

    for (const auto& child : tree)
    {
        if (child.hasType (ids::ch))
        {
            ChannelState cs;
            cs.name = child.getProperty (ids::name).toString();
            cs.srcauto = (int) child.getProperty (ids::srcauto, 0);
            cs.altsrc = (int) child.getProperty (ids::altsrc, 0);
            cs.stereo = (bool) child.getProperty (ids::stereo, false);
            // Falls back to the channel's own stereo flag, which therefore has to be read first.
            cs.sourceStereo = (bool) child.getProperty (ids::sourceStereo, cs.stereo);
            cs.main = connFrom (child.getChildWithName (ids::main));
            cs.alt = connFrom (child.getChildWithName (ids::alt));
            state.channels.push_back (cs);
        }
        else if (child.hasType (ids::usb))
        {
            state.usb.push_back (connFrom (child));
            // One mode is added per output entry, so after loading `inModes` is as long as `usb`.
            state.inModes.add (child.getProperty (ids::inMode, "M").toString());
        }
    }
    return state;
}

juce::ValueTree DeskState::toTree() const
{
    juce::ValueTree tree (ids::wingRouting);
    tree.setProperty (ids::altsw, altsw, nullptr);
    tree.setProperty (ids::io, io, nullptr);

    for (size_t k = 0; k < channels.size(); ++k)
    {
        const auto& cs = channels[k];
        juce::ValueTree ch (ids::ch);
        // fromTree does not read `n`: the position among the children gives the channel number, so
        // the order of appending matters.
        ch.setProperty (ids::n, (int) k + 1, nullptr);
        ch.setProperty (ids::name, cs.name, nullptr);
        ch.setProperty (ids::srcauto, cs.srcauto, nullptr);
        ch.setProperty (ids::altsrc, cs.altsrc, nullptr);
        ch.setProperty (ids::stereo, cs.stereo, nullptr);
        ch.setProperty (ids::sourceStereo, cs.sourceStereo, nullptr);
        ch.appendChild (connTree (ids::main, cs.main), nullptr);
        ch.appendChild (connTree (ids::alt, cs.alt), nullptr);
        tree.appendChild (ch, nullptr);
    }

    for (size_t k = 0; k < usb.size(); ++k)
    {
        auto out = connTree (ids::usb, usb[k]);
        out.setProperty (ids::n, (int) k + 1, nullptr);
        // `inModes` can be shorter than `usb`. The property is then left out, and fromTree reads
        // it as "M".
        if ((int) k < inModes.size())
            out.setProperty (ids::inMode, inModes[(int) k], nullptr);
        tree.appendChild (out, nullptr);
    }
    return tree;
}
} // namespace cindral::wing
