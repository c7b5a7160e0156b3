/*
 * Holds the texts by which trees are written and searched, in two sets: session::ids for the
 * document and cindral::ids for the scenes within it. Several names occur in both sets, some with
 * different texts, so the namespace in use decides what is matched. Inside cindral::session a
 * plain ids means the document's set, since the inner namespace is found first.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Every tree type and property name that session documents and scenes use,
    declared once. Stored files and the sibling application read these texts,
    so they never change. Names used in one place only are written there. */
namespace cindral::session::ids
{
// restore refuses a document whose root has any other type.
inline const juce::Identifier session { "CindralSession" };
inline const juce::Identifier version { "version" };
// Optional in a document: restore applies it when present, and capture does not write it.
inline const juce::Identifier masterDb { "masterDb" };
inline const juce::Identifier channel { "Channel" };
inline const juce::Identifier bus { "Bus" };
inline const juce::Identifier mainBus { "Main" };
// The place in the engine's bus or channel array, not the position among the children.
inline const juce::Identifier index { "index" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier colour { "colour" };
inline const juce::Identifier trimDb { "trimDb" };
inline const juce::Identifier faderDb { "faderDb" };
inline const juce::Identifier pan { "pan" };
inline const juce::Identifier mute { "mute" };
inline const juce::Identifier solo { "solo" };
inline const juce::Identifier toMain { "toMain" };
inline const juce::Identifier directOut { "directOut" };
// The stored text is longer than the C++ name; searches go by the text.
inline const juce::Identifier directPre { "directOutPre" };
inline const juce::Identifier outWidth { "outWidth" };
inline const juce::Identifier deskChannel { "deskChannel" };
// On a channel a number that picks its group, on a bus a plain flag.
inline const juce::Identifier group { "group" };
inline const juce::Identifier focus { "focus" };
inline const juce::Identifier focusOn { "focusOn" };
inline const juce::Identifier focusLeadDb { "focusLeadDb" };
inline const juce::Identifier focusVoicesDb { "focusVoicesDb" };
inline const juce::Identifier sends { "sends" };
inline const juce::Identifier fxOff { "fxOff" };
inline const juce::Identifier stereo { "stereo" };
inline const juce::Identifier recallSafe { "recallSafe" };
inline const juce::Identifier armed { "armed" };
inline const juce::Identifier input { "input" };
inline const juce::Identifier channelCount { "channelCount" };
// The same text as scenes in cindral::ids, so both match one element; restore looks the child up
// by this one. The two texts have to stay equal.
inline const juce::Identifier scenes { "Scenes" };
inline const juce::Identifier preFader { "preFader" };
inline const juce::Identifier outLeft { "outLeft" };
inline const juce::Identifier outRight { "outRight" };
inline const juce::Identifier insert { "Insert" };
inline const juce::Identifier bypassed { "bypassed" };
inline const juce::Identifier state { "state" };
} // namespace cindral::session::ids

/** The names inside the "Scenes" element. Inside a scene "Ch" and "Ins" stand
    for the document's "Channel" and "Insert". */
namespace cindral::ids
{
inline const juce::Identifier scenes { "Scenes" };
inline const juce::Identifier scene { "Scene" };
inline const juce::Identifier mix { "Mix" };
inline const juce::Identifier mainBus { "Main" };
inline const juce::Identifier bus { "Bus" };
inline const juce::Identifier channel { "Ch" };
inline const juce::Identifier insert { "Ins" };
inline const juce::Identifier index { "index" };
inline const juce::Identifier name { "name" };
inline const juce::Identifier fade { "fade" };
inline const juce::Identifier plugins { "plugins" };
inline const juce::Identifier current { "current" };
// Not the document's "faderDb": code that reads one kind of channel element finds no fader in the
// other.
inline const juce::Identifier fader { "fader" };
inline const juce::Identifier pan { "pan" };
inline const juce::Identifier mute { "mute" };
inline const juce::Identifier toMain { "toMain" };
inline const juce::Identifier sends { "sends" };
inline const juce::Identifier fxOff { "fxOff" };
inline const juce::Identifier id { "id" };
inline const juce::Identifier bypassed { "bypassed" };
inline const juce::Identifier state { "state" };
} // namespace cindral::ids
