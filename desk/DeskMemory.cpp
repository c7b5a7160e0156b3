#include "desk/DeskMemory.h"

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
        // JUCE's parser forgives a cut-off document; a routing missing its end
        // may be missing channels too, so any parse error makes it damaged.
        juce::XmlDocument document (text);
        const auto xml = document.getDocumentElement();
        const auto end = text.trimEnd();
        if (xml != nullptr && document.getLastParseError().isEmpty()
            && (end.endsWith ("/>") || end.endsWith ("</" + xml->getTagName() + ">")))
            saved.tree = juce::ValueTree::fromXml (*xml);
    }
    return saved;
}

bool keepOriginal (juce::PropertiesFile& settings, const juce::String& prefix, const juce::String& serial,
                   const juce::ValueTree& state)
{
    if (loadOriginal (settings, prefix, serial).tree.isValid() || ! state.isValid())
        return false;
    settings.setValue (originalKey (prefix, serial), state.toXmlString());
    return true;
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
