#pragma once

#include "desk/DeskDriver.h"

#include <juce_data_structures/juce_data_structures.h>

/** What Pondera remembers about the networked desk it set up, in the user
    settings, and the one-step switch that needs only that memory. Shared by
    the desk panel, the main window's menus and the phone remote. */
namespace cindral::deskmemory
{
/** prefix + ".original2." + serial: the desk's routing before Pondera's first change. */
juce::String originalKey (const juce::String& prefix, const juce::String& serial);
/** prefix + ".lastChannel2." + serial: the last desk channel the set-up covers. */
juce::String lastChannelKey (const juce::String& prefix, const juce::String& serial);

/** The driver for the remembered family ("remote.family", default "WING"). */
std::unique_ptr<remote::Desk> rememberedDriver (const juce::PropertiesFile& settings);

/** The desk's routing stored under `key`, as XML text. */
struct SavedOriginal
{
    bool present = false;   ///< the setting holds any text at all
    juce::ValueTree tree;   ///< valid only when that text is a routing tree

    /** Text that is there but is no routing: never a routing to switch or restore from. */
    bool damaged() const { return present && ! tree.isValid(); }
};

SavedOriginal loadOriginal (const juce::PropertiesFile& settings, const juce::String& prefix, const juce::String& serial);

/** True when the desk's channels listen to the computer in `state`: it is
    switched through and its routing implies strips. Such a routing is never
    anyone's original: put back, it would leave the desk silent without Pondera. */
bool listensToComputer (const remote::Desk& desk, const juce::ValueTree& state);

/** Stores `state` as the original unless a readable one is already saved, so
    the routing from before Pondera's first change is kept; damaged text is
    replaced, since it could never put the desk back. A routing that already
    listens to the computer is never stored. True when it wrote. */
bool keepOriginal (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                   const juce::ValueTree& state);

/** Moves what an earlier version saved for `desk` under another key (the
    original routing and the last channel) to the desk's own key, when
    nothing is saved there yet. Only for a desk that reports no serial of its
    own (`formerSerial` set), and only when the desk Pondera last talked to,
    `lastIp` and `lastSerial` as remembered before this read, was at this
    address: a name shared by two desks must not hand one desk the other's
    routing. The former key is the remembered serial (a desk since renamed)
    or the desk's former serial. True when it moved something. */
bool adoptFormerKeys (juce::PropertiesFile& settings, const juce::String& prefix, const wing::Console& desk,
                      const juce::String& lastIp, const juce::String& lastSerial);

/** True when a readable original routing is saved for the remembered desk. */
bool isSetUp (const juce::PropertiesFile& settings);

/** The remembered desk's shown name, defaulting to its driver's family. */
juce::String lastDeskName (const juce::PropertiesFile& settings);

/** The remembered desk as the menus name it: its shown name, the name the
    desk reports and its address ("X32 · FOH · 192.168.1.19"), so that two
    desks of one model are told apart. */
juce::String rememberedDeskLabel (const juce::PropertiesFile& settings);

/** The last channel a set-up covers: a saved value when above 0, else the
    driver's suggestion capped by the host's channel count (when given), at
    least 1 and never past the desk's channels. */
int chooseLastChannel (int saved, int suggested, int hostChannels, int deskChannels);

/** Flips the remembered desk between through Pondera (`through`) and desk
    only without reading it first. Blocks for the switch's query. True when
    the desk confirmed the switch; `message` gets a sentence for the user
    either way. Writes no setting. `port` 0 is the driver's own. While the
    desk is silent, `shouldStop` (may be empty) is asked and ends the wait
    once it says true, so a quitting application is not held up. */
bool quickSwitch (const juce::PropertiesFile& settings, bool through, juce::String& message, int port = 0,
                  std::function<bool()> shouldStop = {});
} // namespace cindral::deskmemory
