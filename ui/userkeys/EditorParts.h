/*
 * Gathers the child components of the user key editor in one struct, so that they are made and
 * destroyed together. The constructor passes the engine, the key and the window effects to the
 * parts that need them; the rest start with their defaults. Members are destroyed in reverse
 * order, so each viewport goes before the list it is named for.
 */
#pragma once

#include "ui/userkeys/ChannelList.h"
#include "ui/userkeys/KindPicker.h"
#include "ui/userkeys/PluginList.h"
#include "ui/userkeys/Targets.h"

namespace cindral
{
/** Every child of the user key editor, made in its constructor. */
struct UserKeyEditor::Parts
{
    // `Kinds` keeps a reference to `record`, which must outlive this struct, while `Channels`
    // finds its key by index. Both show the same key only if `record` is the one at index `key`.
    Parts (AudioEngine& engine, int key, UserKey& record, WindowEffects& effects)
        : kinds (record), list (engine, key, effects), channels (engine, key) {}

    // Header
    juce::Label title;
    juce::TextEditor name;
    juce::TextButton done { "Done" };

    // Kind and behaviour
    Kinds kinds;
    juce::Viewport kindsView;
    juce::Label help;
    // These start without text, since the wording depends on the kind; `behaviourCaptionsOf`
    // supplies it.
    juce::TextButton eachPress, whileHeld;
    juce::TextEditor tempo;
    juce::TextButton empty { "Empty this key" };

    // Targets
    juce::TextEditor search;
    juce::TextButton pickEvery { "Pick every..." }, clear { "Clear" }, openAll { "Open all" };
    List list;
    juce::Viewport listView;
    juce::Label problem;
    Channels channels;
    juce::Viewport channelsView;
    juce::ComboBox target;
    userkeys::TargetBox targetBox;

    // Triggers
    juce::Label midiText;
    juce::TextButton learn { "Learn" }, midiClear { "Clear" };
    juce::ComboBox fKey, repeat, velocity;
    juce::ToggleButton selfSwitching { "Button that switches itself" };
    juce::Label selfNote;

    // MIDI out
    juce::ComboBox outDevice, outType;
    juce::TextEditor outChannel, outNumber, outValue;

    // Where paint draws captions and swatches (set by resized).
    std::array<juce::Rectangle<int>, 8> swatches;
    juce::Rectangle<int> titleLine, sectionCaption, tempoCaption, targetCaption, pressTop;
    juce::Rectangle<int> deviceCaption, messageCaption, channelCaption, numberCaption, valueCaption;
};
} // namespace cindral
