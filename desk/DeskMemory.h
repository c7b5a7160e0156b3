#pragma once

#include "desk/DeskDriver.h"
#include "desk/OriginalRule.h"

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

/** The memory kept for `desk` under its key: the original under the rule,
    the record that ties it to its desk, and a through routing kept to switch. */
Memory loadMemory (const juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial);

/** prefix + ".originalOf2." + serial: what ties the original to its desk. */
juce::String identityKey (const juce::String& prefix, const juce::String& serial);
/** prefix + ".throughSeen2." + serial: a desk found going through Pondera,
    kept only so that it can be switched to desk only and back. */
juce::String throughSeenKey (const juce::String& prefix, const juce::String& serial);
/** prefix + ".stripsPending2." + serial: the desk goes through Pondera but
    Pondera's strips were never matched to it. */
juce::String stripsPendingKey (const juce::String& prefix, const juce::String& serial);

/** Stores `state` as the original of `console` when the rule lets it in
    (`judge`'s savesOnApply): a readable one already kept, this desk's or
    another's, is never written over; a damaged one makes room. Ties it to
    the desk by its address and name. True when it wrote. */
bool keepOriginal (juce::PropertiesFile& settings, const remote::Desk& desk, const wing::Console& console,
                   const juce::ValueTree& state);

/** Writes `state` over a kept original that its own desk no longer shows
    anything of (reset, or changed by hand): that one could only put back a
    routing from before the desk's latest life. Starts a new record. */
void replaceStaleOriginal (juce::PropertiesFile& settings, const remote::Desk& desk, const wing::Console& console,
                           const juce::ValueTree& state);

/** Counts `values` toward the record of the desk's original as they are sent. */
void recordSent (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                 const std::vector<wing::Change>& values);

/** What an apply of `values` came to (`settleSent`), in the record. */
void recordOutcome (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                    const std::vector<wing::Change>& values, const std::vector<wing::Change>& confirmed,
                    const juce::StringArray& problems);

/** The user said the desk at the original's address, now named `name`, is
    the desk it was read from: the record takes the new name. */
void confirmRenamed (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                     const juce::String& name);

/** A kept original under another key than `serial`: its desk's name and address. */
struct KeptElsewhere
{
    juce::String name, ip;
};

/** Every usable original of `desk`'s family kept under another key than `serial`. */
std::vector<KeptElsewhere> keptElsewhere (juce::PropertiesFile& settings, const remote::Desk& desk,
                                          const juce::String& serial);

/** For a desk with no original of its own: where the family's other kept
    originals are, in a sentence ("" when there are none). */
juce::String keptElsewhereText (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial);

/** Notes that another desk, `name`, was set up at the address of a kept
    original: from then on that name never counts as the original's desk. */
void recordOtherDesk (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                      const juce::String& name);

/** Keeps `state`, a desk found going through Pondera, to switch it later. */
void keepThroughSeen (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                      const juce::ValueTree& state);

/** Forgets everything kept for the desk's key, after its original went back. */
void forget (juce::PropertiesFile& settings, const juce::String& prefix, const juce::String& serial);

/** Before the remembered desk changes, keeps the address an earlier version
    remembered for the desk it keyed by model and name, so that the desk at
    that address still takes its keys over when another desk is opened first. */
void keepFormerAddress (juce::PropertiesFile& settings, const juce::String& prefix);

/** Moves what an earlier version saved under the model and the name (the
    original routing and the last channel) to the desk's own key, when
    nothing is saved there yet. Only for a desk that reports no serial of its
    own (`formerSerial` set). The earlier key goes to the desk at the address
    the earlier version remembered for it, whichever desk is opened first;
    when no address is known, to the desk of that name. A routing that
    already listens to the computer is no original: it is kept only to
    switch the desk. True when it moved something. */
bool adoptFormerKeys (juce::PropertiesFile& settings, const remote::Desk& desk, const wing::Console& console,
                      const juce::String& lastIp, const juce::String& lastSerial);

/** True when the remembered desk can be switched without the panel: its
    original is kept under the rule, or it was found going through Pondera. */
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

/** How a one-step switch ended. */
struct SwitchResult
{
    enum class Kind
    {
        switched,     ///< the desk confirmed the switch
        failed,       ///< not switched; `message` says why and whether anything was sent
        askRenamed    ///< nothing sent: the desk answers under another name, the user must say which desk it is
    };
    Kind kind = Kind::failed;
    juce::String message;
    RenameQuestion question;   ///< for askRenamed
    juce::String seenName;     ///< the name the desk answered with (askRenamed)
};

/** Flips the remembered desk between through Pondera (`through`) and desk
    only without reading its routing first, after checking that the desk at
    the remembered address is the desk whose routing Pondera keeps: its name
    (asked of an X32) and the routing Pondera set on it. Blocks for a few
    bounded questions. Writes no setting. `port` 0 is the driver's own.
    While the desk is silent, `shouldStop` (may be empty) is asked and ends
    the wait once it says true, so a quitting application is not held up. */
SwitchResult quickSwitch (const juce::PropertiesFile& settings, bool through, int port = 0,
                          std::function<bool()> shouldStop = {});

/** The same, for callers that only need the outcome and a sentence: a
    question the user must answer counts as not switched. */
bool quickSwitch (const juce::PropertiesFile& settings, bool through, juce::String& message, int port = 0,
                  std::function<bool()> shouldStop = {});

/** The answer to a switch's rename question: `same` records the new name
    for the remembered desk; otherwise the name is noted as another desk's
    and the kept routing stays its own desk's. */
void answerRenamed (juce::PropertiesFile& settings, const juce::String& seenName, bool same);
} // namespace cindral::deskmemory
