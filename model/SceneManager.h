#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

namespace cindral
{
class AudioEngine;
class InsertChain;

/** The session's ordered list of scenes and the current one. A recall
    writes the scene's levels into the engine's atomics, fading faders, pans
    and sends from a 16 ms message-thread timer; mutes that come on wait
    for the end of the fade, mutes that go off open at once. Message thread. */
class SceneManager : public juce::Timer
{
public:
    struct Scene
    {
        juce::String name;
        juce::ValueTree mix;      ///< the captured "Mix"; invalid holds nothing
        double fade = 0.0;        ///< seconds; 0 jumps
        bool plugins = true;      ///< recall applies the stored plug-in states
    };

    /** One level on its way: a fader, pan or send of a channel or bus,
        written through the setting's own operation (settings::setLevel or
        setPosition), which holds its range. */
    struct Fade
    {
        std::atomic<float>* target;
        void (*store) (std::atomic<float>& target, double value);
        float from;
        float to;

        void set (float value) const { store (*target, value); }
    };

    static constexpr double maxFadeSeconds = 30.0;
    static constexpr int tickMs = 16;

    explicit SceneManager (AudioEngine& owner);
    ~SceneManager() override;

    std::function<void()> onChange;

    /** Milliseconds of a steady clock; the high-resolution counter unless a
        test puts its own clock here. */
    std::function<double()> clock;

    /** A "Mix" tree of the present mix, plug-in states included. */
    juce::ValueTree captureMix (bool withPlugins = true) const;

    void recall (int index);
    void go();
    void back();

    void add (const juce::String& name);
    void update (int index);
    void rename (int index, const juce::String& text);
    void togglePlugins (int index);
    void move (int index, int step);
    void remove (int index);
    void setFadeTime (int index, double seconds);
    void clear();

    /** Ends a running fade at once: end values stored, due mutes on. */
    void finishFade();

    juce::ValueTree toTree() const;
    void fromTree (const juce::ValueTree& tree);

    int getNumScenes() const noexcept { return scenes.size(); }
    int getCurrentIndex() const noexcept { return current; }
    const Scene* getScene (int index) const noexcept { return scenes[index]; }
    bool isFading() const noexcept { return isTimerRunning(); }

    /** How far the running glide is, 0..1; -1 when nothing fades or waits
        for the end of a fade, 0 for a fade without length. */
    float glideProgress() const;

    /** The fade tick (public so that tests drive it with their own clock). */
    void timerCallback() override;

private:
    void changed();
    double now() const;
    void recallChain (InsertChain& chain, const juce::ValueTree& element, bool withPlugins);
    void level (std::atomic<float>& field, void (*store) (std::atomic<float>&, double), float value, double fadeSeconds);
    void muteValue (std::atomic<bool>& field, bool value, double fadeSeconds);

    AudioEngine& engine;
    juce::OwnedArray<Scene> scenes;
    int current = -1;
    std::vector<Fade> fades;
    std::vector<std::atomic<bool>*> pending;
    double fadeStart = 0.0;
    double fadeLength = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneManager)
};
} // namespace cindral
