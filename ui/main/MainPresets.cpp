// Chain presets from the main window: the sub-menu that the channel and bus
// menus embed, saving a chain, and loading a preset onto chains.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "telemetry/Session.h"
#include "ui/main/PresetMenu.h"

namespace cindral
{
namespace
{
    juce::String quoted (const juce::String& text)
    {
        return "\"" + text + "\"";
    }

    // Keeps the order of first appearance: A, B joined by B, C gives A, B, C. Loading on several
    // chains thus names each offline plug-in once.
    void addOnce (juce::StringArray& into, const juce::StringArray& texts)
    {
        for (const auto& text : texts)
            into.addIfNotAlreadyThere (text);
    }
} // namespace

// Returns the very list the menu was built from. The caller must keep it and pass it to
// handlePresetResult with the same baseId, because the picked item is decoded to an index into it;
// a new scan could be in another order.
std::vector<chainpresets::Preset> MainComponent::addPresetMenu (juce::PopupMenu& menu, int chainId, int baseId,
                                                                const juce::String& chainName)
{
    const auto fitting = chainpresets::forChain (chainpresets::scan (chainpresets::folder()), chainId);
    std::vector<chainpresets::Preset> offered (fitting.begin(), fitting.end());

    const auto* chain = engine.chainFor (chainId);
    const bool hasPlugins = chain != nullptr && chain->getNumSlots() > 0;

    menu.addSubMenu (presetmenu::titleFor (chainId), presetmenu::build (offered, chainId, hasPlugins, baseId, chainName));
    return offered;
}

// Returns false when the result is not one of the preset items, so that the caller can go on to
// its own items, and true once it has been dealt with here.
bool MainComponent::handlePresetResult (int result, int baseId, const std::vector<chainpresets::Preset>& presets,
                                        const std::vector<int>& targets)
{
    const auto choice = presetmenu::decode (result, baseId, (int) presets.size());
    switch (choice.kind)
    {
        case presetmenu::Choice::Kind::none:
            return false;
        case presetmenu::Choice::Kind::showFolder:
        {
            const auto folder = chainpresets::folder();
            // Makes the folder if no preset has been saved yet, so that there is something to
            // reveal.
            folder.createDirectory();
            effects->revealFolder (folder);
            return true;
        }
        case presetmenu::Choice::Kind::save:
            // Saving takes the first target's chain only, while loading below goes to every
            // target.
            if (! targets.empty())
                askSavePreset (targets.front());
            return true;
        case presetmenu::Choice::Kind::load:
            loadPreset (presets[(size_t) choice.preset], targets, choice.replace);
            return true;
    }
    return false;
}

// Asks for a name, then for permission if that name is taken, and only then saves. The chain is
// read at the moment of saving, not when the question opens.
void MainComponent::askSavePreset (int chainId)
{
    const auto word = presetmenu::wordFor (chainId);
    const auto name = engine.chainName (chainId);

    WindowEffects::Question question;
    question.title = "Save as a " + word + " preset";
    question.message = "A name for the plugins on " + name + " (with their settings). It shows up on every " + word
                       + " here and in Brightfold.";
    question.buttons = { "Save", "Cancel" };

    juce::Component::SafePointer<MainComponent> self (this);
    effects->askText (question, name, false, [self, chainId, word] (int button, const juce::String& typed)
    {
        // Buttons are numbered in the order they were given, so 0 is "Save".
        if (self == nullptr || button != 0)
            return;

        // The trimmed name serves both the check for an existing file and the save, so " Vocal "
        // is looked up and saved as "Vocal".
        const auto presetName = typed.trim();
        // May run straight away or after the second question, by which time the window may have
        // closed. It therefore tests its own copy of the SafePointer again.
        auto write = [self, chainId, word, presetName]
        {
            if (self == nullptr)
                return;
            const auto saved = chainpresets::save (self->getEngine(), chainId, presetName, chainpresets::folder());
            if (saved.error.isNotEmpty())
            {
                self->effects->showMessage ("Couldn't save the preset", saved.error);
                return;
            }
            halvo::telemetry::Session::get().count ("chain_preset_save");
            self->getBanner().show (RouteBanner::green, "Saved " + quoted (saved.file.getFileNameWithoutExtension()),
                               "Load it on any " + word + " from its menu, here or in Brightfold.", {}, 6);
        };

        const auto file = chainpresets::fileFor (chainpresets::folder(), presetName);
        // An empty File means that the name gave no file to look for. The question is then skipped
        // and write() shows whatever error the save returns.
        if (file != juce::File() && file.existsAsFile())
        {
            WindowEffects::Question replace;
            replace.title = "Replace the preset?";
            replace.message = "There is already a preset called " + quoted (presetName) + ". Replace it?";
            replace.buttons = { "Replace", "Cancel" };
            self->effects->ask (replace, [write] (int answer)
            {
                if (answer == 0)
                    write();
            });
            return;
        }
        write();
    });
}

// Loads the preset on each target in turn and gathers the results, so that the user gets one
// report however many chains were involved.
void MainComponent::loadPreset (const chainpresets::Preset& preset, const std::vector<int>& targets, bool replace)
{
    int running = 0;
    bool served = false;
    juce::StringArray offline, messages;

    for (const int chainId : targets)
    {
        // Replacing removes the plug-ins that are there, so their windows close first. When the
        // preset is only added, open windows stay.
        if (replace)
            if (auto* chain = engine.chainFor (chainId))
                ownedWindows.closeAllOf (*chain);

        const auto result = chainpresets::load (engine, preset, chainId, replace);
        addOnce (offline, result.offline);
        if (result.error.isNotEmpty())
            messages.addIfNotAlreadyThere (result.error);
        running += result.loaded;
        // One target that took something is enough, even if all it took is offline. If the first
        // target fails and the second loads 3 plug-ins, this ends up true, and the first one's
        // error is added to the banner's text.
        served = served || result.loaded > 0 || ! result.offline.isEmpty();
    }

    refreshAll();

    if (! served)
    {
        effects->showMessage ("Couldn't load " + quoted (preset.name), messages.joinIntoString ("\n"));
        halvo::telemetry::Session::get().error ("preset_load_failed");
        return;
    }

    // At least one target was served to get here, so targets.front() exists. The first target also
    // decides the word for them all: three channels read "3 channels".
    juce::String place;
    if (targets.size() == 1)
        place = engine.chainName (targets.front());
    else
        place = juce::String ((int) targets.size()) + (chainid::isChannel (targets.front()) ? " channels" : " buses");

    // The count is summed over the targets: a preset of 3 plug-ins loaded in full on 2 buses reads
    // "6 plugins".
    auto detail = juce::String (running) + (running == 1 ? " plugin" : " plugins")
                  + " running, with the settings saved in the preset.";
    if (! offline.isEmpty())
        detail << " Not on this computer (kept with their settings, shown offline): " << offline.joinIntoString (", ") << ".";
    if (! messages.isEmpty())
        detail << " " << messages.joinIntoString (" ");

    halvo::telemetry::Session::get().count ("chain_preset_load");
    // Green needs both lists empty. The last argument looks at the offline list alone, so a banner
    // that is amber only because of messages still gets 8, and one that names offline plug-ins
    // gets 0.
    const bool clean = offline.isEmpty() && messages.isEmpty();
    banner.show (clean ? RouteBanner::green : RouteBanner::amber, quoted (preset.name) + " loaded on " + place, detail, {},
                 offline.isEmpty() ? 8 : 0);
}
} // namespace cindral
