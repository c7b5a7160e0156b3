/*
 * Holds the texts and layout rules that the user key editor looks up by kind. A kind arrives as a
 * plain number, which is also its position in `UserKey::kinds` and in `helps`. The functions
 * change no state, and a number they do not know gives an empty text, no sections or the general
 * captions. A new or renumbered kind therefore has to be followed through the help texts, the
 * groups and the number lists below.
 */
#include "ui/userkeys/KindTable.h"

namespace cindral::userkeys
{
namespace
{
// Indexed by kind number, so the order is fixed: the text for solo, kind 6, must stay the seventh.
const char* const helps[] {
    "Switches the plug-ins you tick (on any channels, mixes or Main) off, then on. It never reloads them, so a tuner keeps its key.",
    "Tap with the song (at least twice); the delays you tick follow, each with its own note value.",
    "Every plug-in on the channels you tick, off and on in one go (the strip's FX button, for several channels at once).",
    "The effects on Main L/R, or on one mix, off and on.",
    "Puts the delays you tick on a fixed tempo, for a song you know.",
    "Mutes the channels you tick together, a mute group. Lit = muted.",
    "Solos one channel (as its S button). Lit = soloed.",
    "Arms the channels you tick for recording, or disarms them. Lit = armed.",
    "While it is lit, scenes leave the channels you tick alone.",
    "Turns Main L/R off and on. Lit = off.",
    "Opens one plug-in's window. Handy for a tuner or a feedback finder.",
    "The next scene, the same as GO.",
    "Goes back one scene.",
    "Jumps straight to one scene.",
    "Saves what you have now into the current scene (it asks first).",
    "The faders become the sends to that mix (as \"Mixing for\"). Press again for Main.",
    "Starts recording (as REC), or asks to stop. Lit = recording.",
    "Drops a marker in the recording.",
    "Opens a window: Audio I/O setup, Routing, the plug-in list or Audio settings.",
    "Moves the selection along the strips.",
    "Sends a note, controller or program change out, e.g. to fire a scene on the desk or start a track.",
    "The crowd mics: follow the pastor (dip while he speaks), hold where they are, or come up (no dipping). Lit = that one is on.",
};
// Catches a text that is missing or extra, but not two that are swapped. `isKnownKind` measures
// `UserKey::kinds`, so that table and this one must keep the same length for `helps[kind]` to stay
// in bounds.
static_assert (std::size (helps) == 22);

bool oneOf (int kind, std::initializer_list<int> kinds)
{
    for (int k : kinds)
        if (k == kind)
            return true;
    return false;
}
} // namespace

juce::String labelOf (int kind)
{
    // The check comes before the cast, because a negative kind would turn into a huge index.
    return isKnownKind (kind) ? juce::String (UserKey::kinds[(size_t) kind].label) : juce::String();
}

juce::String helpOf (int kind)
{
    return isKnownKind (kind) ? juce::String (helps[kind]) : juce::String();
}

juce::String hintOf (int kind)
{
    // Kinds 1 and 4 share a hint because both work on a list of delays; kinds without a hint get
    // an empty string.
    if (kind == 0)
        return "A key only switches plug-ins off and on; it never reloads them, so a tuner keeps the key it was in.";
    if (kind == 1 || kind == 4)
        return "Tick each delay; Pondera finds its time (ms) or tempo (BPM) control. Click the note value to change it.";
    return {};
}

const std::vector<KindGroup>& kindGroups()
{
    using K = UserKey::Kind;
    // This order is the picker's, for drawing and for clicks alike, and differs from the numeric
    // order. A kind left out here would have no row to click. The list is built once, so the
    // returned reference stays valid.
    static const std::vector<KindGroup> groups {
        { "PLUG-INS", { K::plugins, K::channelFx, K::masterFx, K::openPlugin } },
        { "TEMPO", { K::tap, K::setTempo } },
        { "SCENES", { K::sceneGo, K::sceneBack, K::sceneRecall, K::sceneUpdate } },
        { "CHANNELS", { K::mute, K::solo, K::arm, K::recallSafe } },
        { "MIXES", { K::mixOnFaders, K::mainOnOff, K::crowd } },
        { "RECORDING", { K::record, K::marker } },
        { "VIEWS", { K::openWindow, K::select } },
        { "OUT TO OTHER GEAR", { K::midiOut } },
    };
    return groups;
}

Sections sectionsOf (int kind)
{
    // Every flag starts false, so a kind named in no list shows no extra section. Kind 2 gets
    // behaviour and channels, kind 3 behaviour and target, and kind 11 none.
    Sections s;
    s.behaviour = oneOf (kind, { 0, 2, 3, 5, 6, 8, 9 });
    s.plugins = oneOf (kind, { 0, 1, 4 });
    s.tempo = kind == 4;
    s.channels = oneOf (kind, { 2, 5, 6, 7, 8 });
    // The same seven kinds have a caption in `targetCaptionOf`; keep the two in step, or a target
    // box appears without its caption.
    s.target = oneOf (kind, { 3, 10, 13, 15, 18, 19, 21 });
    s.midiOut = kind == 20;
    return s;
}

juce::String targetCaptionOf (int kind)
{
    switch (kind)
    {
        case 3: case 15: return "WHICH";
        case 10: return "PLUG-IN";
        case 13: return "SCENE";
        case 18: return "WINDOW";
        case 19: return "WHICH WAY";
        case 21: return "CROWD MICS";
        default: return {};
    }
}

BehaviourCaptions behaviourCaptionsOf (int kind)
{
    if (kind == 5)
        return { "Each press: mute, then unmute", "Muted only while held" };
    if (kind == 6)
        return { "Each press: solo, then off", "Soloed only while held" };
    // Also the answer for kinds without a behaviour section, so `sectionsOf` has to decide whether
    // the captions are shown.
    return { "Each press: off, then on", "Off only while held" };
}

juce::String cutName (const juce::String& name)
{
    // `substring` stops at the end of the text, so a shorter name comes back unchanged.
    return name.substring (0, 24);  // characters, not bytes
}
} // namespace cindral::userkeys
