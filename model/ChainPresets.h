#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

/** Chain presets: saved lists of plug-ins with their settings, kept as
    ".halvochain" files in a folder that Brightfold shares, so that a preset
    saved by either application shows up in both. Reading must accept what
    Brightfold writes. Message thread. */
namespace cindral
{
class AudioEngine;
}

namespace cindral::chainpresets
{
/** One preset file as listed: a snapshot of the file when it was read. */
struct Preset
{
    juce::File file;
    juce::String name;              ///< the file name without its extension
    juce::String kind;              ///< "channel", "bus", "master" or empty: trimmed, lower case
    juce::String from;              ///< the chain it was saved from, as stored
    juce::String app;               ///< the application that wrote it; "Brightfold" when it does not say
    int pluginCount = 0;            ///< plug-ins whose description could be read
    juce::StringArray pluginNames;  ///< their names, in file order
};

/** The shared preset folder ("Brightfold/Chain Presets" in the user's
    application data folder). Not created here. */
juce::File folder();

/** Every preset directly in `folder`, in natural order of name ignoring case
    (Vocal 2 before Vocal 10). A missing folder or unreadable files only make
    the list shorter. */
juce::Array<Preset> scan (const juce::File& folder);

/** Reads one file; nothing when it does not exist, does not parse or has
    another root. When it is a preset and `root` is given, the parsed document
    is handed over into it; otherwise `root` is left alone. */
std::optional<Preset> read (const juce::File& file, std::unique_ptr<juce::XmlElement>* root = nullptr);

/** The presets that suit a chain, in their order: channel chains take
    presets for channels and for any chain; the main bus and the aux buses
    take bus and master presets (which serve both) and those for any chain. */
juce::Array<Preset> forChain (const juce::Array<Preset>& presets, int chainId);

/** The outcome of loading a preset into one chain. */
struct LoadResult
{
    int loaded = 0;             ///< plug-ins created and running
    juce::StringArray offline;  ///< plug-ins put into the chain offline, with their saved settings
    juce::String error;         ///< empty, or why the preset did nothing or stopped early
};

/** Puts the preset's plug-ins at the end of a chain (after taking every
    plug-in out when `replace` is set). The file is read again, so a preset
    changed since it was listed loads as it is now. Every plug-in is made
    through the engine's slot creation; one that is not installed here, under
    this or another format or location, still goes in, held offline with its
    settings, so that the chain and the preset survive on this computer.
    Ends with latency compensation and the engine's change message whenever
    the chain was found. */
LoadResult load (AudioEngine& engine, const Preset& preset, int chainId, bool replace);

/** The file a preset called `name` is kept in: the legal file name of the
    trimmed name plus ".halvochain" inside `folder`; File() when nothing of
    the name is left. */
juce::File fileFor (const juce::File& folder, const juce::String& name);

/** The outcome of saving a chain as a preset. */
struct SaveResult
{
    juce::File file;            ///< the file written, when it worked
    juce::String error;         ///< empty, or the sentence that says why nothing was written
};

/** Writes the plug-ins of a chain, in order, with their bypass and their
    settings (an offline plug-in with the settings it holds) as the preset
    `name` in `folder`, creating the folder and replacing a preset of the same
    file name. Kind, "from" and "app" say where it was saved; reading ignores
    all three but the kind. */
SaveResult save (AudioEngine& engine, int chainId, const juce::String& name, const juce::File& folder);

/** One plug-in entry of a preset file, with its description read. */
struct Entry
{
    juce::PluginDescription description;
    juce::MemoryBlock state;        ///< empty when the file holds none
    bool bypassed = false;
};

/** The readable plug-in entries of a parsed preset root, in file order; an
    entry without a description or with an empty plug-in name is skipped. */
juce::Array<Entry> entriesOf (const juce::XmlElement& root);
} // namespace cindral::chainpresets
