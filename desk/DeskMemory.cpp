/*
 * Stores what is known of each desk as text in the user's settings, under keys made of the
 * driver's prefix, a fixed word and the desk's serial, and switches the remembered desk from that
 * alone. loadMemory parses the stored text anew on each call and nothing is cached here, so the
 * functions that alter a record load it, change it and write it back. An original and its record
 * are written together, and a record without a usable original counts for nothing. quickSwitch
 * compares the answering desk with the record before sending; a rename it cannot decide goes back
 * to the caller, whose answer enters through answerRenamed before the switch is tried again.
 */
#include "desk/DeskMemory.h"

#include "desk/PlanApply.h"
#include "reading/Reading.h"

namespace cindral::deskmemory
{
juce::String originalKey (const juce::String& prefix, const juce::String& serial)
{
    return prefix + ".original2." + serial;
}

juce::String lastChannelKey (const juce::String& prefix, const juce::String& serial)
{
    return prefix + ".lastChannel2." + serial;
}

std::unique_ptr<remote::Desk> rememberedDriver (const juce::PropertiesFile& settings)
{
    return remote::make (settings.getValue ("remote.family", "WING"));
}

SavedOriginal loadOriginal (const juce::PropertiesFile& settings, const juce::String& prefix, const juce::String& serial)
{
    SavedOriginal saved;
    const auto text = settings.getValue (originalKey (prefix, serial));
    saved.present = text.isNotEmpty();
    if (saved.present)
    {
        // The settings file may be damaged or written by anyone, and this runs
        // on the message thread (the remote and the volunteer view ask it):
        // only the guarded reader parses it. A routing missing its end may be
        // missing channels too, so a cut-off document is damaged as well.
        // Only text the reader took is trimmed: JUCE's trim steps back over
        // continuation bytes without looking where the text begins.
        const auto xml = reading::xmlFromText (text, reading::limits::deskOriginal);
        if (xml.element != nullptr)
        {
            const auto end = text.trimEnd();
            // The root may close itself or have an end tag, so both endings are accepted. When
            // neither is found, the tree stays invalid while present stays true, and that pair is
            // what damaged() reports.
            if (end.endsWith ("/>") || end.endsWith ("</" + xml.element->getTagName() + ">"))
                saved.tree = juce::ValueTree::fromXml (*xml.element);
        }
    }
    return saved;
}

// The serial has to stay the last part of this key: keptElsewhere cuts off the text before it and
// takes the rest as the serial.
juce::String identityKey (const juce::String& prefix, const juce::String& serial)
{
    return prefix + ".originalOf2." + serial;
}

juce::String throughSeenKey (const juce::String& prefix, const juce::String& serial)
{
    return prefix + ".throughSeen2." + serial;
}

juce::String stripsPendingKey (const juce::String& prefix, const juce::String& serial)
{
    return prefix + ".stripsPending2." + serial;
}

namespace
{
juce::String formerIpKey (const juce::String& prefix, const juce::String& former)
{
    return prefix + ".formerIp2." + former;
}

/** Earlier versions keyed a desk without a serial by its model and name; this one by model and address. */
bool isFormerSerial (const juce::String& serial)
{
    // "X32-FOH" passes, while a key of model, "@" and address does not. A serial that a desk
    // reports itself may pass as well, which is why adoptFormerKeys also compares the model in
    // front.
    return serial.isNotEmpty() && ! serial.contains ("@");
}

// Judges the stored text and the tree together. Text that is there but yields no routing comes out
// as damaged, so missing means just that the setting is empty.
Fit fitOfSaved (const SavedOriginal& saved, const remote::Desk& desk)
{
    if (! saved.present)
        return Fit::missing;
    const auto fit = fitOf (desk, saved.tree);
    return fit == Fit::missing ? Fit::damaged : fit;
}

void writeRecord (juce::PropertiesFile& settings, const juce::String& prefix, const juce::String& serial, const Identity& r)
{
    settings.setValue (identityKey (prefix, serial), r.toText());
}
} // namespace

// Gathers three settings that are judged independently: the original, its record and the through
// routing. One that cannot be read does not stop the others, so callers must look at original and
// hasRecord before they use tree or record.
Memory loadMemory (const juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial)
{
    const auto prefix = desk.settingsPrefix();
    Memory m;
    const auto saved = loadOriginal (settings, prefix, serial);
    m.original = fitOfSaved (saved, desk);
    // The tree is handed out only when usable, so a caller cannot restore from a damaged routing
    // or from one that already listens to the computer.
    if (m.original == Fit::usable)
        m.tree = saved.tree;
    m.hasRecord = Identity::fromText (settings.getValue (identityKey (prefix, serial)), m.record);

    const auto seenText = settings.getValue (throughSeenKey (prefix, serial));
    if (seenText.isNotEmpty())
    {
        const auto xml = reading::xmlFromText (seenText, reading::limits::deskOriginal);
        if (xml.element != nullptr)
        {
            auto tree = juce::ValueTree::fromXml (*xml.element);
            // Looser than the test for an original: a routing that listens to the computer is
            // welcome here, because it serves for switching and not for restoring.
            if (fitOf (desk, tree) != Fit::damaged && tree.isValid())
                m.throughSeen = tree;
        }
    }
    return m;
}

namespace
{
/** Keeps `state` as the original of `console`'s desk, with a new record tied to its address and name. */
void writeOriginal (juce::PropertiesFile& settings, const remote::Desk& desk, const wing::Console& console,
                    const juce::ValueTree& state)
{
    const auto prefix = desk.settingsPrefix();
    settings.setValue (originalKey (prefix, console.serial), state.toXmlString());
    // Starts from a new Identity, so the sent and applied changes and the other desks' names noted
    // for an earlier original do not carry over to this one.
    Identity record;
    record.ip = console.ip;
    record.name = console.name;
    writeRecord (settings, prefix, console.serial, record);
}
} // namespace

bool keepOriginal (juce::PropertiesFile& settings, const remote::Desk& desk, const wing::Console& console,
                   const juce::ValueTree& state)
{
    // Two conditions must hold: nothing usable is kept yet, and the new state is itself usable. A
    // desk that already listens to the computer is therefore refused, as restoring that state
    // would not bring back its own sound.
    const auto memory = loadMemory (settings, desk, console.serial);
    if (memory.original == Fit::usable || fitOf (desk, state) != Fit::usable)
        return false;
    writeOriginal (settings, desk, console, state);
    return true;
}

// Does not look at what is already kept and overwrites it, so the caller must have established
// that the kept original is stale. A state that is not usable leaves the old original and record
// in place.
void replaceStaleOriginal (juce::PropertiesFile& settings, const remote::Desk& desk, const wing::Console& console,
                           const juce::ValueTree& state)
{
    if (fitOf (desk, state) == Fit::usable)
        writeOriginal (settings, desk, console, state);
}

namespace
{
// Loads the record, lets the change edit that copy and writes it back. Without a usable original
// or a readable record it does nothing, so the functions built on it never create a record for a
// desk that has no original.
template <typename Change>
void changeRecord (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial, Change&& change)
{
    auto memory = loadMemory (settings, desk, serial);
    if (memory.original != Fit::usable || ! memory.hasRecord)
        return;
    change (memory.record);
    writeRecord (settings, desk.settingsPrefix(), serial, memory.record);
}
} // namespace

void recordSent (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                 const std::vector<wing::Change>& values)
{
    // An empty list returns before the settings are parsed. Entries left in the record's sent list
    // matter later: quickSwitch refuses to switch while there are any.
    if (! values.empty())
        changeRecord (settings, desk, serial, [&] (Identity& r) { addSent (r, values); });
}

void recordOutcome (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                    const std::vector<wing::Change>& values, const std::vector<wing::Change>& confirmed,
                    const juce::StringArray& problems)
{
    changeRecord (settings, desk, serial, [&] (Identity& r) { settleSent (r, values, confirmed, problems); });
}

void confirmRenamed (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                     const juce::String& name)
{
    changeRecord (settings, desk, serial, [&] (Identity& r)
    {
        r.name = name;
        // A name cannot be both this desk's own and another's, so an earlier "no" to it is taken
        // back. Left in the list, it would make quickSwitch refuse that name without asking if the
        // desk were renamed away and back again.
        r.others.removeString (name);
    });
}

std::vector<KeptElsewhere> keptElsewhere (juce::PropertiesFile& settings, const remote::Desk& desk,
                                          const juce::String& serial)
{
    std::vector<KeptElsewhere> out;
    // Must match the text identityKey builds, since whatever follows it is taken as the serial.
    const auto start = desk.settingsPrefix() + ".originalOf2.";
    const auto keys = settings.getAllProperties().getAllKeys();
    for (const auto& key : keys)
    {
        if (! key.startsWith (start))
            continue;
        const auto other = key.substring (start.length());
        if (other == serial)
            continue;
        // A record alone does not show that a routing is still kept, so each key is loaded in full
        // and those with a missing or damaged original are passed over.
        const auto memory = loadMemory (settings, desk, other);
        if (memory.original == Fit::usable && memory.hasRecord)
            out.push_back ({ memory.record.name, memory.record.ip });
    }
    return out;
}

juce::String keptElsewhereText (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial)
{
    // Only a desk keyed by its address can take its routing along when it
    // moves; one that reports a serial of its own keeps its key anywhere.
    const auto kept = serial.contains ("@") ? keptElsewhere (settings, desk, serial) : std::vector<KeptElsewhere>();
    if (kept.empty())
        return {};
    juce::StringArray desks;
    // A desk recorded as "FOH" reads as of "FOH" from its address; one without a name is given by
    // its address alone.
    for (const auto& k : kept)
        desks.add ((k.name.isNotEmpty() ? "of \"" + k.name + "\" " : juce::String()) + "from " + k.ip);
    return "Pondera keeps the routing " + desks.joinIntoString (", ")
         + ": if this is that desk, renamed or moved, Restore works once it answers there again.";
}

// The name is compared with those already noted, so the list holds it once and a repeated answer
// writes nothing.
void recordOtherDesk (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                      const juce::String& name)
{
    auto memory = loadMemory (settings, desk, serial);
    if (memory.original != Fit::usable || memory.record.others.contains (name))
        return;
    memory.record.others.add (name);
    writeRecord (settings, desk.settingsPrefix(), serial, memory.record);
}

void keepThroughSeen (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                      const juce::ValueTree& state)
{
    // The counterpart of keepOriginal's test: a usable state can only go there and a listening one
    // only here, so one state never ends up as both.
    if (fitOf (desk, state) == Fit::listensToComputer)
        settings.setValue (throughSeenKey (desk.settingsPrefix(), serial), state.toXmlString());
}

// The prefix's ".serial", ".ip" and ".name" stay, so the desk is still the remembered one, but
// isSetUp turns false for it until something is kept again.
void forget (juce::PropertiesFile& settings, const juce::String& prefix, const juce::String& serial)
{
    for (const auto& key : { originalKey (prefix, serial), lastChannelKey (prefix, serial), identityKey (prefix, serial),
                             throughSeenKey (prefix, serial), stripsPendingKey (prefix, serial) })
        settings.removeValue (key);
}

void keepFormerAddress (juce::PropertiesFile& settings, const juce::String& prefix)
{
    const auto serial = settings.getValue (prefix + ".serial");
    const auto ip = settings.getValue (prefix + ".ip").trim();
    // Must run before ".serial" and ".ip" take the next desk's values. It writes only when an
    // original is stored under the earlier key, and an address already noted is not replaced, so
    // later calls cannot attach the key to a different desk.
    if (isFormerSerial (serial) && ip.isNotEmpty() && settings.getValue (originalKey (prefix, serial)).isNotEmpty()
        && ! settings.containsKey (formerIpKey (prefix, serial)))
        settings.setValue (formerIpKey (prefix, serial), ip);
}

bool adoptFormerKeys (juce::PropertiesFile& settings, const remote::Desk& desk, const wing::Console& console,
                      const juce::String& lastIp, const juce::String& lastSerial)
{
    const auto prefix = desk.settingsPrefix();
    // Any text under the new key stops the move, even a damaged one. A desk that reports its own
    // serial has no formerSerial and leaves here too.
    if (console.formerSerial.isEmpty() || console.serial.isEmpty()
        || settings.getValue (originalKey (prefix, console.serial)).isNotEmpty())
        return false;

    // The last used key is tried first, then the one formed from the desk's present name. They
    // differ when the desk was renamed or another desk was used last.
    for (const auto& former : { lastSerial, console.formerSerial })
    {
        // Earlier versions formed the key from the model and the name: one
        // that names another model is another desk's.
        if (! isFormerSerial (former) || former == console.serial || ! former.startsWith (console.model + "-"))
            continue;
        const auto text = settings.getValue (originalKey (prefix, former));
        if (text.isEmpty())
            continue;

        // The address the earlier version talked to this key's desk at
        // decides; only without one does the name (shared by two desks, maybe).
        auto address = settings.getValue (formerIpKey (prefix, former)).trim();
        // lastIp belongs to lastSerial alone, so it must not stand in for the address of the other
        // candidate.
        if (address.isEmpty() && former == lastSerial)
            address = lastIp.trim();
        // With "X32-FOH" saved and an address known, a desk at that address takes the key even if
        // it is now called something else, and a desk called FOH elsewhere does not. With no
        // address known, the desk's present model and name must give exactly "X32-FOH".
        if (address.isNotEmpty() ? address != console.ip : former != console.formerSerial)
            continue;

        const auto lastKey = lastChannelKey (prefix, former);
        const auto fit = fitOfSaved (loadOriginal (settings, prefix, former), desk);
        // A listening routing goes under the through key, without a record. The other branch takes
        // damaged text as well: loadMemory goes on calling it damaged, and keepOriginal may then
        // replace it.
        if (fit == Fit::listensToComputer)
        {
            settings.setValue (throughSeenKey (prefix, console.serial), text);
        }
        else
        {
            settings.setValue (originalKey (prefix, console.serial), text);
            Identity record;
            record.ip = address.isNotEmpty() ? address : console.ip;
            // Takes what follows the first hyphen, so "X32-FOH-2" gives "FOH-2". This is the name
            // from when the routing was saved, not the present one, so a desk renamed since then
            // is still asked about in quickSwitch.
            record.name = former.fromFirstOccurrenceOf ("-", false, false);
            writeRecord (settings, prefix, console.serial, record);
        }
        // Copied only when it exists: an empty value under the new key would read as 0, whereas a
        // key that is absent lets quickSwitch fall back to the driver's channel count.
        if (settings.containsKey (lastKey))
            settings.setValue (lastChannelKey (prefix, console.serial), settings.getValue (lastKey));
        // Removed last, after everything has been copied. It also ends the matter for a listening
        // routing, which leaves the new original key empty and would otherwise be moved again on
        // the next call.
        for (const auto& key : { originalKey (prefix, former), lastKey, formerIpKey (prefix, former) })
            settings.removeValue (key);
        return true;
    }
    return false;
}

namespace
{
juce::String rememberedSerial (const juce::PropertiesFile& settings, const juce::String& prefix)
{
    return settings.getValue (prefix + ".serial");
}
} // namespace

// Looks at the same two routings quickSwitch chooses between. The stored address is not checked
// here, though quickSwitch needs one as well.
bool isSetUp (const juce::PropertiesFile& settings)
{
    const auto driver = rememberedDriver (settings);
    const auto memory = loadMemory (settings, *driver, rememberedSerial (settings, driver->settingsPrefix()));
    return memory.original == Fit::usable || memory.throughSeen.isValid();
}

juce::String lastDeskName (const juce::PropertiesFile& settings)
{
    const auto driver = rememberedDriver (settings);
    return settings.getValue (driver->settingsPrefix() + ".name", driver->family());
}

juce::String rememberedDeskLabel (const juce::PropertiesFile& settings)
{
    const auto driver = rememberedDriver (settings);
    const auto prefix = driver->settingsPrefix();
    juce::StringArray parts { lastDeskName (settings) };
    const auto own = settings.getValue (prefix + ".deskName").trim();
    // The desk's own name is left out when it equals the shown name, so the label does not say the
    // same thing twice.
    if (own.isNotEmpty() && own != parts[0])
        parts.add (own);
    const auto ip = settings.getValue (prefix + ".ip").trim();
    if (ip.isNotEmpty())
        parts.add (ip);
    // The separator is a middle dot given as UTF-8 bytes, so it has to go through fromUTF8; a
    // plain char string is expected to be ASCII.
    return parts.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
}

// With nothing saved, 32 suggested and a host of 16 channels, the result is 16; with no host count
// it is 32. A saved 24 wins over that host's 16, because the host caps only the suggestion. The
// desk's count caps everything: a saved 48 on a desk of 40 gives 40.
int chooseLastChannel (int saved, int suggested, int hostChannels, int deskChannels)
{
    const int n = hostChannels <= 0 ? suggested : juce::jmin (hostChannels, suggested);
    return juce::jmin (deskChannels, saved > 0 ? saved : juce::jmax (n, 1));
}

namespace
{
constexpr int nameTimeoutMs = 300;

/** Who answers at `ip`: the name, and whether it reports another serial
    than `serial` (a WING's own; an X32 reports none). An X32 answers
    "/xinfo" on its control link; a WING only its discovery question, asked
    of that one address. False when it does not answer in time. */
bool askWhoItIs (const remote::Desk& driver, wing::Link& link, const juce::String& ip, const juce::String& serial,
                 const std::function<bool()>& shouldStop, juce::String& name, juce::String& model, bool& otherSerial)
{
    // Set before either path, as the X32 branch has no serial to compare and returns without
    // touching it.
    otherSerial = false;
    if (driver.family() == "X32")
    {
        wing::osc::Message reply;
        // Arguments 1 and 2 are read below, so a shorter reply counts as no answer.
        if (! link.query ("/xinfo", reply, nameTimeoutMs) || reply.args.size() < 3)
            return false;
        // An argument that is not a string becomes an empty name or model instead of being
        // misread.
        const auto text = [&] (size_t i) { return reply.args[i].type == 's' ? reply.args[i].s : juce::String(); };
        name = text (1);
        model = text (2);
        return true;
    }
    const auto finder = remote::make (driver.family(), { 0, false });
    for (const auto& c : finder->discover (nameTimeoutMs, ip, shouldStop))
    {
        // An answer from another address must not be taken for the desk at this one.
        if (c.ip != ip)
            continue;
        name = c.name;
        model = c.model;
        otherSerial = c.serial != serial;
        return true;
    }
    return false;
}
} // namespace

// Works in three stages: find a kept routing and an address, check who answers there, then send
// the switch and read it back. The result starts out as failed, so each early return needs only a
// message, except for the rename question, which sets its own kind.
SwitchResult quickSwitch (const juce::PropertiesFile& settings, bool through, int port, std::function<bool()> shouldStop)
{
    SwitchResult result;
    const auto driver = rememberedDriver (settings);
    const auto prefix = driver->settingsPrefix();
    const auto name = settings.getValue (prefix + ".name", driver->family());
    const auto ip = settings.getValue (prefix + ".ip").trim();
    const auto serial = rememberedSerial (settings, prefix);
    // A desk found going through Pondera switches the same way as one it set up.
    const auto memory = loadMemory (settings, *driver, serial);
    // A usable original comes first. Otherwise this is the through routing, which may itself be
    // invalid, and the next test catches that.
    const auto original = memory.original == Fit::usable ? memory.tree : memory.throughSeen;

    if (ip.isEmpty() || ! original.isValid())
    {
        result.message = "Pondera hasn't set up a desk over the network yet (Setup > Desk).";
        return result;
    }

    wing::Link link (ip, port > 0 ? port : driver->port());
    link.shouldStop = shouldStop;
    const auto noAnswer = "No answer from the " + name + " at " + ip + ". " + driver->bypassHelp();
    const auto nothingSent = juce::String (" Nothing was sent. Open the desk setup (Setup > Desk) to check it.");

    // The same check as the panel's before anything is sent: the desk at the
    // address must be the one whose routing Pondera keeps.
    if (memory.original == Fit::usable && memory.hasRecord)
    {
        const auto& r = memory.record;
        juce::String seen, model;
        bool otherSerial = false;
        // A silent desk ends the attempt here, before anything has been set on it.
        if (! askWhoItIs (*driver, link, ip, serial, shouldStop, seen, model, otherSerial))
        {
            result.message = noAnswer;
            return result;
        }
        if (otherSerial)
        {
            result.message = "Another " + name + " answers at " + ip + " than the one Pondera set up." + nothingSent;
            return result;
        }
        // With "FOH" on record and "Monitor" noted as another desk, an answer of "Monitor" is
        // refused, "Stage" leads to the question, and "FOH" goes on to the checks below.
        if (seen != r.name)
        {
            if (r.others.contains (seen))
            {
                result.message = "The " + name + " at " + ip + " is \"" + seen + "\", not \"" + r.name
                               + "\" that Pondera set up." + nothingSent;
                return result;
            }
            result.kind = SwitchResult::Kind::askRenamed;
            wing::Console answered;
            answered.model = model;
            result.question = renameQuestion (modelName (*driver, answered), seen, r.name);
            result.seenName = seen;
            result.message = "The " + name + " at " + ip + " is named \"" + seen + "\", not \"" + r.name
                           + "\". Nothing was sent: say on the computer whether it is the same desk, renamed.";
            return result;
        }
        // While changes are still listed as sent, the desk's real state is unknown, so a switch
        // could start from a routing nobody has confirmed.
        if (! r.sent.empty())
        {
            result.message = "Pondera doesn't know what the " + name + " took of its last set-up." + nothingSent;
            return result;
        }
        // The name alone may be shared by two desks, so every applied value has to be found again:
        // with 40 applied and 39 shown, the switch is refused. An empty applied list asks for
        // nothing.
        if (wing::countShown (link, r.applied) < (int) r.applied.size())
        {
            result.message = "The " + name + " at " + ip + " no longer shows the routing Pondera set, so it may be "
                             "another desk, or its routing was changed on the desk." + nothingSent;
            return result;
        }
    }

    // Without a saved last channel, the plan covers all of the driver's channels.
    const int last = settings.getIntValue (lastChannelKey (prefix, serial), driver->numChannels());
    const auto plan = driver->planSwitch (original, last, through);

    // The plan's first change has to be the one switchPath reports on, because the question that
    // follows decides from it whether the rest may go out.
    if (! plan.changes.empty())
        link.set (plan.changes.front().path, plan.changes.front().value);

    // Only a desk that says it is now in the wanted state gets the channel
    // changes: half a switch on a desk that did not hear the first would
    // leave some channels on Pondera and some on their mics.
    wing::osc::Message reply;
    // The desk should report 1 for through and 0 for desk only. A reply without a number reads as
    // -1, which matches neither.
    if (link.query (driver->switchPath(), reply, 300) && reply.asInt (-1) == (through ? 1 : 0))
    {
        // Starts at 1 because the first change has already been sent.
        for (size_t i = 1; i < plan.changes.size(); ++i)
            link.set (plan.changes[i].path, plan.changes[i].value);
        result.kind = SwitchResult::Kind::switched;
        result.message = through ? "Every set-up channel listens to Pondera."
                                 : "Every channel listens to its own mic. Pondera is bypassed.";
        return result;
    }

    result.message = noAnswer;
    return result;
}

bool quickSwitch (const juce::PropertiesFile& settings, bool through, juce::String& message, int port,
                  std::function<bool()> shouldStop)
{
    const auto result = quickSwitch (settings, through, port, std::move (shouldStop));
    message = result.message;
    // A rename question comes out as false here, with its text in message; a caller that wants to
    // put it to the user needs the other overload.
    return result.kind == SwitchResult::Kind::switched;
}

// The desk is looked up from the settings again and not from the switch's result, so the same desk
// must still be the remembered one when the answer arrives. After a yes, the next quickSwitch gets
// past the name and on to the routing check; after a no, it refuses that name without asking
// again.
void answerRenamed (juce::PropertiesFile& settings, const juce::String& seenName, bool same)
{
    const auto driver = rememberedDriver (settings);
    const auto serial = rememberedSerial (settings, driver->settingsPrefix());
    if (same)
        confirmRenamed (settings, *driver, serial, seenName);
    else
        recordOtherDesk (settings, *driver, serial, seenName);
}
} // namespace cindral::deskmemory
