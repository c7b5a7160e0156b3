/*
 * Captures the desk's mix into scenes and puts it back, at once or as a timed fade. recall first
 * lands any fade still running, then walks the stored elements: level and muteValue store a value
 * or queue it in fades and pending, while recallChain applies inserts straight away. The timer
 * moves queued levels by clock time until finishFade stores the targets and the mutes held back.
 * The list edits keep current pointing at the same scene as positions shift, and toTree and
 * fromTree carry the list out and in.
 */
#include "model/SceneManager.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "model/SafeValues.h"
#include "model/SendsText.h"
#include "model/SessionIds.h"
#include "reading/StateText.h"
#include "telemetry/Session.h"

#include <cmath>

namespace cindral
{
namespace
{
    /** A fade smaller than this is no fade: the value is stored at once. */
    constexpr float fadeThreshold = 0.01f;

    void captureChain (const InsertChain& chain, juce::ValueTree& element)
    {
        element.setProperty (ids::fxOff, chain.fxOff.load(), nullptr);

        for (int i = 0; i < chain.getNumSlots(); ++i)
        {
            auto* slot = chain.getSlot (i);
            if (slot == nullptr)
                continue;

            // A slot without a plug-in instance passes on the state it was holding, so capturing a
            // scene does not lose the settings of a plug-in that is not loaded.
            juce::MemoryBlock state;
            if (slot->plugin != nullptr)
                slot->plugin->getStateInformation (state);
            else
                state = slot->savedState;

            juce::ValueTree ins (ids::insert);
            // recallChain compares this identifier with the slot's own before it applies anything.
            ins.setProperty (ids::id, slot->description.createIdentifierString(), nullptr)
               .setProperty (ids::bypassed, slot->bypassed.load(), nullptr)
               .setProperty (ids::state, state.toBase64Encoding(), nullptr);
            element.appendChild (ins, nullptr);
        }
    }
} // namespace

SceneManager::SceneManager (AudioEngine& owner)
    : clock ([] { return juce::Time::getMillisecondCounterHiRes(); }),
      engine (owner)
{
}

SceneManager::~SceneManager()
{
    // Stops the callbacks while the members they read still exist. A fade in progress is left
    // where it is.
    stopTimer();
}

double SceneManager::now() const
{
    // The clock can be replaced from outside; an empty one falls back to the JUCE counter. Both
    // must count in milliseconds, as fadeLength does.
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void SceneManager::changed()
{
    if (onChange)
        onChange();
}

//==============================================================================
juce::ValueTree SceneManager::captureMix (bool) const
{
    juce::ValueTree mix (ids::mix);

    juce::ValueTree main (ids::mainBus);
    main.setProperty (ids::fader, (double) engine.mainBus.faderDb.load(), nullptr)
        .setProperty (ids::mute, engine.mainBus.mute.load(), nullptr);
    captureChain (engine.mainBus.chain, main);
    mix.appendChild (main, nullptr);

    for (int b = 0; b < numAuxBuses; ++b)
    {
        auto& bus = *engine.auxBuses[(size_t) b];
        // Inactive buses and right halves of pairs get no element. The stored index is therefore
        // the real position, not a running count, and recall finds its target by it.
        if (! bus.active.load())
            continue;

        juce::ValueTree element (ids::bus);
        element.setProperty (ids::index, b, nullptr)
               .setProperty (ids::fader, (double) bus.faderDb.load(), nullptr)
               .setProperty (ids::mute, bus.mute.load(), nullptr);
        captureChain (bus.chain, element);
        mix.appendChild (element, nullptr);
    }

    const int inUse = juce::jlimit (0, numChannelRecords, engine.activeChannelCount.load());
    for (int n = 0; n < inUse; ++n)
    {
        auto& ch = *engine.channels[(size_t) n];
        if (ch.pairedRight.load())
            continue;

        juce::ValueTree element (ids::channel);
        element.setProperty (ids::index, n, nullptr)
               .setProperty (ids::fader, (double) ch.faderDb.load(), nullptr)
               .setProperty (ids::pan, (double) ch.pan.load(), nullptr)
               .setProperty (ids::mute, ch.mute.load(), nullptr)
               .setProperty (ids::toMain, ch.toMain.load(), nullptr)
               .setProperty (ids::sends, sendsText (ch.sends), nullptr);
        captureChain (ch.chain, element);
        mix.appendChild (element, nullptr);
    }

    mix.setProperty ("crowdMode", engine.crowdMode.load(), nullptr);
    return mix;
}

//==============================================================================
void SceneManager::level (std::atomic<float>& field, void (*store) (std::atomic<float>&, double), float value,
                          double fadeSeconds)
{
    // The fade starts from the value in force now, so recall must have landed the former fade
    // before this reads it. A move from -10 to -10.005 is under the threshold and is stored at
    // once.
    const float present = field.load();
    if (fadeSeconds > 0.0 && std::abs (present - value) > fadeThreshold)
        fades.push_back ({ &field, store, present, value });
    else
        store (field, value);
}

void SceneManager::muteValue (std::atomic<bool>& field, bool value, double fadeSeconds)
{
    // A mute being switched on waits until the levels have landed, so the sound fades instead of
    // being cut off. Unmuting is done at once, so a channel can be heard while its fader rises.
    if (fadeSeconds > 0.0 && value && ! field.load())
        pending.push_back (&field);
    else
        settings::setSwitch (field, value);
}

void SceneManager::recall (int index)
{
    auto* scene = scenes[index];
    if (scene == nullptr)
        return;

    halvo::telemetry::Session::get().count ("scene_recall");
    // Without this, entries of the old fade would stay in the queue beside the new ones, and two
    // of them could drive the same fader to different targets.
    finishFade();
    // The take shows where each song or part began; nothing while not recording.
    engine.recording.addMarker (scene->name.toStdString());

    // A fade time can arrive from a file; it is held to what setFadeTime allows.
    const double fadeSeconds = safe::clamped (scene->fade, 0.0, maxFadeSeconds, 0.0);
    const auto& mix = scene->mix;

    // A mix without this property leaves the mode alone, and a value that is not a number falls
    // back to the present mode. The mode switches at once, whatever the fade time.
    if (mix.hasProperty ("crowdMode"))
        settings::setCrowdMode (engine, crowdModeFromNumber (safe::integer (mix.getProperty ("crowdMode"), 0, 2, engine.crowdMode.load())));

    // A missing fader value is read as 0 dB; one outside the level range lands on its nearest end.
    auto fader = [&] (auto& field, const juce::ValueTree& e)
    {
        level (field, settings::setLevel, (float) safe::number (e.getProperty (ids::fader), safe::minLevelDb, safe::maxLevelDb, 0.0), fadeSeconds);
    };

    for (const auto& element : mix)
    {
        if (element.hasType (ids::mainBus))
        {
            fader (engine.mainBus.faderDb, element);
            muteValue (engine.mainBus.mute, element.getProperty (ids::mute, false), fadeSeconds);
            recallChain (engine.mainBus.chain, element, scene->plugins);
        }
        else if (element.hasType (ids::bus))
        {
            // The range reaches one step past each end on purpose: a stored index of 99 is clamped
            // to numAuxBuses and rejected below, instead of landing on the last bus.
            const int b = safe::integer (element.getProperty (ids::index), -1, numAuxBuses, -1);
            if (b < 0 || b >= numAuxBuses || ! engine.auxBuses[(size_t) b]->active.load())
                continue;

            auto& bus = *engine.auxBuses[(size_t) b];
            fader (bus.faderDb, element);
            muteValue (bus.mute, element.getProperty (ids::mute, false), fadeSeconds);
            recallChain (bus.chain, element, scene->plugins);
        }
        else if (element.hasType (ids::channel))
        {
            const int n = safe::integer (element.getProperty (ids::index), -1, numChannelRecords, -1);
            if (n < 0 || n >= numChannelRecords)
                continue;

            auto& ch = *engine.channels[(size_t) n];
            // Recall-safe channels are captured like the others but keep their present settings
            // here, inserts included.
            if (ch.recallSafe.load() || ch.pairedRight.load())
                continue;

            fader (ch.faderDb, element);
            level (ch.pan, settings::setPosition, (float) safe::number (element.getProperty (ids::pan), -1.0, 1.0, 0.0), fadeSeconds);
            muteValue (ch.mute, element.getProperty (ids::mute, false), fadeSeconds);
            settings::setToMain (ch, (bool) element.getProperty (ids::toMain, true));

            if (element.hasProperty (ids::sends))
            {
                const auto pieces = juce::StringArray::fromTokens (element.getProperty (ids::sends).toString(), ",", {});
                // Each piece belongs to the aux bus at the same place. A shorter list leaves the
                // remaining sends as they are, and pieces beyond numAuxBuses are ignored.
                for (int i = 0; i < pieces.size() && i < numAuxBuses; ++i)
                {
                    const float value = (float) safe::level (safe::pieceNumber (pieces[i]), safe::minLevelDb);
                    level (ch.sends[(size_t) i], settings::setLevel, value, fadeSeconds);
                }
            }

            recallChain (ch.chain, element, scene->plugins);
        }
    }

    current = index;

    // When every value was stored directly, no timer is started. Seconds become milliseconds to
    // match the clock: 2.5 gives 2500.
    if (! fades.empty() || ! pending.empty())
    {
        fadeStart = now();
        fadeLength = fadeSeconds * 1000.0;
        startTimer (tickMs);
    }

    // Comes after the loop, when bypass, effects-off and plug-in states of all chains are in
    // place.
    engine.updateLatencyCompensation();
    engine.sendChangeMessage();
    changed();
}

void SceneManager::recallChain (InsertChain& chain, const juce::ValueTree& element, bool withPlugins)
{
    settings::setEffectsOff (chain, (bool) element.getProperty (ids::fxOff, false));

    int position = 0;
    for (const auto& ins : element)
    {
        if (! ins.hasType (ids::insert))
            continue;

        // The position advances for each stored insert, also when the plug-in there no longer
        // matches, so one exchanged plug-in does not shift the ones after it.
        auto* slot = chain.getSlot (position++);
        if (slot == nullptr || ins.getProperty (ids::id).toString() != slot->description.createIdentifierString())
            continue;

        slot->bypassed.exchange ((bool) ins.getProperty (ids::bypassed, false));

        // Bypass and effects-off are recalled even when the scene leaves plug-in settings out;
        // just the state depends on withPlugins.
        if (! withPlugins || ! ins.hasProperty (ids::state))
            continue;

        // A damaged state leaves the plug-in as it is, like an empty one.
        const auto stored = reading::decodeState (ins.getProperty (ids::state).toString()).bytes;
        if (stored.isEmpty())
            continue;

        if (slot->plugin != nullptr)
        {
            juce::MemoryBlock present;
            slot->plugin->getStateInformation (present);
            // Setting an unchanged state would make some plug-ins reload
            // samples or reset their reverb tails in the middle of a song.
            if (present != stored)
                slot->plugin->setStateInformation (stored.getData(), (int) stored.getSize());
        }
        else
        {
            // With no instance to receive it, the state is kept on the slot, where captureChain
            // reads it.
            slot->savedState = stored;
        }
    }
}

void SceneManager::go()
{
    // Does nothing on the last scene. With no current scene, current is -1 and the first one is
    // recalled.
    if (scenes.isEmpty() || current + 1 >= scenes.size())
        return;
    halvo::telemetry::Session::get().count ("scene_go");
    recall (current + 1);
}

void SceneManager::back()
{
    if (current <= 0)
        return;
    halvo::telemetry::Session::get().count ("scene_back");
    recall (current - 1);
}

//==============================================================================
void SceneManager::timerCallback()
{
    if (fadeLength > 0.0)
    {
        // Progress comes from the clock and not from counting ticks, so late callbacks do not
        // stretch the fade. From -20 to 0 dB over 4 seconds, one second in gives t = 0.25 and -15
        // dB.
        const double t = (now() - fadeStart) / fadeLength;
        if (t < 1.0)
        {
            for (auto& f : fades)
                f.set (f.from + (f.to - f.from) * (float) t);
            return;
        }
    }

    finishFade();
    engine.sendChangeMessage();
}

void SceneManager::finishFade()
{
    // Stores the exact targets, then the mutes that waited for them, and empties both queues so
    // that glideProgress reports no fade. With nothing queued it merely stops the timer.
    stopTimer();
    for (auto& f : fades)
        f.set (f.to);
    for (auto* m : pending)
        settings::setSwitch (*m, true);
    fades.clear();
    pending.clear();
}

//==============================================================================
void SceneManager::add (const juce::String& name)
{
    auto scene = std::make_unique<Scene>();
    scene->name = name.isNotEmpty() ? name : "Scene " + juce::String (scenes.size() + 1);
    scene->mix = captureMix (true);

    // The new scene goes right after the current one, or at the end when there is none: with
    // current 2 it lands at 3. A default name counts the scenes, so it need not match the
    // position.
    const int at = current >= 0 ? current + 1 : scenes.size();
    scenes.insert (at, scene.release());
    current = at;
    changed();
}

void SceneManager::update (int index)
{
    auto* scene = scenes[index];
    if (scene == nullptr)
        return;
    scene->mix = captureMix (true);
    // The desk now equals this scene, so go and back step from here.
    current = index;
    changed();
}

void SceneManager::rename (int index, const juce::String& text)
{
    auto* scene = scenes[index];
    const auto trimmed = text.trim();
    if (scene == nullptr || trimmed.isEmpty())
        return;
    scene->name = trimmed;
    changed();
}

void SceneManager::togglePlugins (int index)
{
    if (auto* scene = scenes[index])
    {
        scene->plugins = ! scene->plugins;
        changed();
    }
}

void SceneManager::move (int index, int step)
{
    if (scenes[index] == nullptr)
        return;

    // The target is held inside the list, so moving the first scene up or the last one down
    // changes nothing.
    const int target = juce::jlimit (0, scenes.size() - 1, index + step);
    if (target == index)
        return;

    scenes.move (index, target);

    // Keeps current on the same scene. Moving 1 to 3 while 2 is current slides that scene down to
    // 1; moving 3 to 1 slides it up to 3.
    if (current == index)
        current = target;
    else if (index < current && current <= target)
        --current;
    else if (target <= current && current < index)
        ++current;

    changed();
}

void SceneManager::remove (int index)
{
    if (scenes[index] == nullptr)
        return;

    scenes.remove (index);

    // Stepping back by one makes go recall the scene that followed the removed one. Removing the
    // first scene while it is current gives -1, meaning none.
    if (current == index)
        current = index - 1;
    else if (index < current)
        --current;

    changed();
}

void SceneManager::setFadeTime (int index, double seconds)
{
    if (auto* scene = scenes[index])
    {
        scene->fade = safe::clamped (seconds, 0.0, maxFadeSeconds, 0.0);
        changed();
    }
}

void SceneManager::clear()
{
    // Lands a running fade first, so the faders do not stop halfway and waiting mutes are not
    // lost.
    finishFade();
    scenes.clear();
    current = -1;
    changed();
}

//==============================================================================
juce::ValueTree SceneManager::toTree() const
{
    juce::ValueTree tree (ids::scenes);
    tree.setProperty (ids::current, current, nullptr);

    for (auto* scene : scenes)
    {
        juce::ValueTree s (ids::scene);
        s.setProperty (ids::name, scene->name, nullptr)
         .setProperty (ids::fade, scene->fade, nullptr)
         .setProperty (ids::plugins, scene->plugins, nullptr);
        // A ValueTree node can have one parent, so a copy goes into the result and the scene keeps
        // its own mix.
        if (scene->mix.isValid())
            s.appendChild (scene->mix.createCopy(), nullptr);
        tree.appendChild (s, nullptr);
    }

    return tree;
}

void SceneManager::fromTree (const juce::ValueTree& tree)
{
    finishFade();
    scenes.clear();

    for (const auto& child : tree)
    {
        if (! child.hasType (ids::scene))
            continue;

        auto scene = std::make_unique<Scene>();
        scene->name = child.getProperty (ids::name, "Scene " + juce::String (scenes.size() + 1)).toString();
        scene->fade = safe::number (child.getProperty (ids::fade), 0.0, maxFadeSeconds, 0.0);
        scene->plugins = child.getProperty (ids::plugins, true);
        // A scene stored without a mix gets an invalid tree. Recalling it changes no levels, and
        // toTree writes it without a mix again.
        scene->mix = child.getChildWithName (ids::mix).createCopy();
        scenes.add (scene.release());
    }

    // Read after the scenes, because their count sets the upper end; with an empty list both ends
    // are -1.
    current = safe::integer (tree.getProperty (ids::current), -1, scenes.size() - 1, -1);
    changed();
}
float SceneManager::glideProgress() const
{
    // A negative result means no fade is running; otherwise the result runs from 0 to 1.
    if (fades.empty() && pending.empty())
        return -1.0f;
    if (! (fadeLength > 0.0))
        return 0.0f;
    return (float) juce::jlimit (0.0, 1.0, (now() - fadeStart) / fadeLength);
}
} // namespace cindral
