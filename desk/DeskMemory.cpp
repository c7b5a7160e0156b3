#include "desk/DeskMemory.h"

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
            if (end.endsWith ("/>") || end.endsWith ("</" + xml.element->getTagName() + ">"))
                saved.tree = juce::ValueTree::fromXml (*xml.element);
        }
    }
    return saved;
}

bool listensToComputer (const remote::Desk& desk, const juce::ValueTree& state)
{
    if (! state.isValid() || ! desk.isSwitchedThrough (state))
        return false;
    juce::StringArray notes;
    return ! desk.strips (state, notes).empty();
}

bool keepOriginal (juce::PropertiesFile& settings, const remote::Desk& desk, const juce::String& serial,
                   const juce::ValueTree& state)
{
    const auto prefix = desk.settingsPrefix();
    if (loadOriginal (settings, prefix, serial).tree.isValid() || ! state.isValid() || listensToComputer (desk, state))
        return false;
    settings.setValue (originalKey (prefix, serial), state.toXmlString());
    return true;
}

bool adoptFormerKeys (juce::PropertiesFile& settings, const juce::String& prefix, const wing::Console& desk,
                      const juce::String& lastIp, const juce::String& lastSerial)
{
    if (desk.formerSerial.isEmpty() || desk.serial.isEmpty() || lastIp.trim() != desk.ip
        || settings.getValue (originalKey (prefix, desk.serial)).isNotEmpty())
        return false;

    // Earlier versions formed the key from the model and the name: one that
    // names another model is another desk's.
    for (const auto& former : { lastSerial, desk.formerSerial })
    {
        if (former.isEmpty() || former == desk.serial || ! former.startsWith (desk.model + "-"))
            continue;
        const auto text = settings.getValue (originalKey (prefix, former));
        if (text.isEmpty())
            continue;

        settings.setValue (originalKey (prefix, desk.serial), text);
        settings.removeValue (originalKey (prefix, former));
        const auto lastKey = lastChannelKey (prefix, former);
        if (settings.containsKey (lastKey))
        {
            settings.setValue (lastChannelKey (prefix, desk.serial), settings.getValue (lastKey));
            settings.removeValue (lastKey);
        }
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

bool isSetUp (const juce::PropertiesFile& settings)
{
    const auto driver = rememberedDriver (settings);
    const auto prefix = driver->settingsPrefix();
    return loadOriginal (settings, prefix, rememberedSerial (settings, prefix)).tree.isValid();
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
    if (own.isNotEmpty() && own != parts[0])
        parts.add (own);
    const auto ip = settings.getValue (prefix + ".ip").trim();
    if (ip.isNotEmpty())
        parts.add (ip);
    return parts.joinIntoString (juce::String::fromUTF8 (" \xc2\xb7 "));
}

int chooseLastChannel (int saved, int suggested, int hostChannels, int deskChannels)
{
    const int n = hostChannels <= 0 ? suggested : juce::jmin (hostChannels, suggested);
    return juce::jmin (deskChannels, saved > 0 ? saved : juce::jmax (n, 1));
}

bool quickSwitch (const juce::PropertiesFile& settings, bool through, juce::String& message, int port,
                  std::function<bool()> shouldStop)
{
    const auto driver = rememberedDriver (settings);
    const auto prefix = driver->settingsPrefix();
    const auto name = settings.getValue (prefix + ".name", driver->family());
    const auto ip = settings.getValue (prefix + ".ip").trim();
    const auto serial = rememberedSerial (settings, prefix);
    const auto original = loadOriginal (settings, prefix, serial).tree;

    if (ip.isEmpty() || ! original.isValid())
    {
        message = "Pondera hasn't set up a desk over the network yet (Setup > Desk).";
        return false;
    }

    wing::Link link (ip, port > 0 ? port : driver->port());
    link.shouldStop = std::move (shouldStop);
    const int last = settings.getIntValue (lastChannelKey (prefix, serial), driver->numChannels());
    const auto plan = driver->planSwitch (original, last, through);

    if (! plan.changes.empty())
        link.set (plan.changes.front().path, plan.changes.front().value);

    // Only a desk that says it is now in the wanted state gets the channel
    // changes: half a switch on a desk that did not hear the first would
    // leave some channels on Pondera and some on their mics.
    wing::osc::Message reply;
    if (link.query (driver->switchPath(), reply, 300) && reply.asInt (-1) == (through ? 1 : 0))
    {
        for (size_t i = 1; i < plan.changes.size(); ++i)
            link.set (plan.changes[i].path, plan.changes[i].value);
        message = through ? "Every set-up channel listens to Pondera."
                          : "Every channel listens to its own mic. Pondera is bypassed.";
        return true;
    }

    message = "No answer from the " + name + " at " + ip + ". " + driver->bypassHelp();
    return false;
}
} // namespace cindral::deskmemory
