// The window's MIDI and user keys: what a message, an F key or a plug-in's
// bypass means for the user keys and the scene bindings.

#include "ui/main/MidiKeys.h"

#include "engine/AudioEngine.h"
#include "ui/main/MidiTriggers.h"
#include "ui/main/Usage.h"

namespace cindral
{
MidiKeys::MidiKeys (AudioEngine& e) : engine (e)
{
    sender.output = [this] (const juce::String& device, const juce::MidiMessage& m) { return sendToOutput (device, m); };
}

MidiKeys::SceneKey MidiKeys::takeSceneKeyText (const juce::String& text)
{
    if (const auto learning = sceneLearn.exchange (SceneLearn::none); learning != SceneLearn::none)
    {
        const bool go = learning == SceneLearn::go;
        setSceneTrigger (go, text);
        return go ? SceneKey::learnedGo : SceneKey::learnedBack;
    }
    if (goTrigger.isNotEmpty() && text == goTrigger)   // one message bound to both goes forward
        return SceneKey::go;
    if (backTrigger.isNotEmpty() && text == backTrigger)
        return SceneKey::back;
    return SceneKey::nothing;
}

void MidiKeys::toggleLearning (int key)
{
    int expected = key;
    if (! keyLearn.compare_exchange_strong (expected, -1))
        keyLearn.store (key);
}

void MidiKeys::stopLearning (int key)
{
    keyLearn.compare_exchange_strong (key, -1);
}

void MidiKeys::applyTrigger (const juce::MidiMessage& message, double nowMs)
{
    auto& userKeys = engine.userKeys;
    if (const int learning = keyLearn.load(); learning >= 0)
    {
        if (miditriggers::learn (userKeys.keys[(size_t) juce::jmin (learning, UserKeys::numKeys - 1)], message))
        {
            keyLearn.store (-1);
            if (userKeys.onChange)
                userKeys.onChange();
        }
        return;
    }

    const auto hit = miditriggers::match (userKeys.keys, message, nowMs);
    if (hit.keysChanged && userKeys.onChange)
        userKeys.onChange();
    if (hit.what == miditriggers::Hit::What::nothing || miditriggers::isUnassigned (userKeys.keys[(size_t) hit.key]))
        return;

    if (hit.what == miditriggers::Hit::What::press)
        userKeys.press (engine, hit.key, nowMs);
    else
        userKeys.release (engine, hit.key);
    usage::count ("user_key");
}

bool MidiKeys::pressFunctionKey (int f, double nowMs)
{
    if (f < 1 || f > (int) functionKeyHeld.size())
        return false;
    if (functionKeyHeld[(size_t) (f - 1)])
        return true;   // the key repeats while held
    const auto& all = engine.userKeys.keys;
    for (int n = 0; n < UserKeys::numKeys; ++n)
        if (all[(size_t) n].fKey == f)
        {
            functionKeyHeld[(size_t) (f - 1)] = true;
            engine.userKeys.press (engine, n, nowMs);
            usage::count ("user_key");
            return true;
        }
    return false;   // no other binding takes an F key
}

bool MidiKeys::releaseFunctionKeys (const std::function<bool (int keyCode)>& isDown)
{
    static const int codes[] = { juce::KeyPress::F1Key, juce::KeyPress::F2Key, juce::KeyPress::F3Key, juce::KeyPress::F4Key,
                                 juce::KeyPress::F5Key, juce::KeyPress::F6Key, juce::KeyPress::F7Key, juce::KeyPress::F8Key };
    static_assert (std::size (codes) == std::tuple_size_v<decltype (functionKeyHeld)>);
    bool released = false;
    for (int f = 1; f <= 8; ++f)
    {
        auto& held = functionKeyHeld[(size_t) (f - 1)];
        if (! held || isDown (codes[f - 1]))
            continue;
        held = false;
        released = true;
        // A press fired only the first key bound to it; the release goes to
        // all of them, so none can be left held.
        for (int n = 0; n < UserKeys::numKeys; ++n)
            if (engine.userKeys.keys[(size_t) n].fKey == f)
                engine.userKeys.release (engine, n);
    }
    return released;
}

bool MidiKeys::relightPluginKeys()
{
    bool changed = false;
    for (auto& key : engine.userKeys.keys)
    {
        if (key.kind != UserKey::Kind::plugins)
            continue;
        int found = 0, bypassed = 0;
        for (const int id : engine.getAllChainIds())
            if (auto* chain = engine.chainFor (id))
                for (int i = 0; i < chain->getNumSlots(); ++i)
                    if (auto* slot = chain->getSlot (i); slot != nullptr && key.plugins.contains (slot->uid))
                    {
                        ++found;
                        bypassed += slot->bypassed.load() ? 1 : 0;
                    }
        const bool lit = found > 0 && bypassed == found;
        if (lit != key.off)
        {
            key.off = lit;
            changed = true;
        }
    }
    return changed;
}

bool MidiKeys::sendToOutput (const juce::String& device, const juce::MidiMessage& message)
{
    // An output opened once stays for every later press, even after its
    // device went away; one that never opened is looked for again each time.
    auto& output = midiOutputs[device];
    if (output == nullptr && device.isNotEmpty())
        output = userkeys::openOutputNamed (device);
    if (output == nullptr)
        return false;
    output->sendMessageNow (message);
    return true;
}
} // namespace cindral
