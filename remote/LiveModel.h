#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace cindral
{
/** What a person running a service needs at a glance: the session, where the
    scene list stands, whether the networked desk goes through the computer,
    whether all is well, and each channel's name, colour, mute, fader, plug-in
    count and level. A plain value: nothing in it points back at live
    objects, so it can be copied, kept and serialised from any thread that
    owns it. The main window fills it on the message thread; the volunteer
    view shows it and the phone remote serves its JSON. */
struct LiveModel
{
    struct Channel
    {
        int i = 0;                  ///< channel index from 0
        juce::String name;
        juce::Colour colour;
        bool mute = false;
        bool stereo = false;
        float level = 0.0f;         ///< recent peak, linear (1 is full scale)
        float fader = 0.0f;         ///< dB
        int plugins = 0;            ///< slots in the insert chain
    };

    juce::String session;
    int sceneIndex = -1;            ///< -1 until a scene has been recalled
    int sceneCount = 0;
    juce::String sceneName;         ///< empty unless sceneIndex names a scene
    juce::String nextScene;         ///< what GO recalls; empty at the end of the list
    bool deskAvailable = false;
    bool deskThrough = true;
    juce::String deskName;
    bool engineer = true;           ///< false while volunteer mode is locked
    juce::String healthLevel { "ok" };  ///< "ok", "warn" or "bad"
    juce::String healthText;
    double cpu = 0.0;               ///< 0..1
    double latency = 0.0;           ///< round trip, ms
    std::vector<Channel> channels;

    /** The state object served at "/api/state", on one line. */
    juce::String toJson() const;

    /** Sets sceneCount, sceneIndex, sceneName and nextScene from the scene
        names and the current index (-1 before any recall). */
    void setScenes (const juce::StringArray& names, int current);

    /** What the health line needs to know, read by the caller. */
    struct HealthInputs
    {
        bool deviceOpen = false;
        bool outputsHeld = false;
        int faultedPlugins = 0;
    };

    /** Sets healthLevel and healthText from the inputs and the model's own
        cpu and latency; the first problem found wins. */
    void setHealth (const HealthInputs& inputs);

    /** cpu limited to 0..1, with anything not a number counting as full. */
    static double clampCpu (double load) noexcept;

    /** "CPU 12%  5.3 ms" for the model's cpu and latency. */
    juce::String loadLine() const;

    /** The value to the nearest 1/scale, half-way cases to the even
        neighbour; 0 for a value that is not a finite number. The phone's
        other numbers (the channel detail, plug-in controls) round the same. */
    static double roundedTo (double value, double scale) noexcept;
};
} // namespace cindral
