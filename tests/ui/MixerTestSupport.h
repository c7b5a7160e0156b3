#pragma once

#include "engine/AudioEngine.h"
#include "engine/InsertSlot.h"
#include "tests/common/StubProcessor.h"
#include "ui/MixerActions.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace mixer_test
{
/** A plug-in instance that reports a chosen latency and nothing else. */
class QuietPlugin : public testing_support::StubProcessor<juce::AudioPluginInstance>
{
public:
    QuietPlugin()
        : StubProcessor (BusesProperties()
                             .withInput ("In", juce::AudioChannelSet::stereo())
                             .withOutput ("Out", juce::AudioChannelSet::stereo())) {}
    // Pure virtual in the JUCE base class, so it needs a body; name and maker come from the slot's
    // own description instead.
    void fillInPluginDescription (juce::PluginDescription&) const override {}
};

/** Appends a slot to a chain: loaded (with a latency) unless `loaded` is false. */
inline cindral::InsertSlot& addSlot (cindral::InsertChain& chain, const juce::String& name,
                                     const juce::String& maker = "Other Maker", int latency = 0, bool loaded = true)
{
    auto slot = std::make_unique<cindral::InsertSlot>();
    slot->description.name = name;
    slot->description.manufacturerName = maker;
    // An unloaded slot keeps its name and maker but holds no plug-in, and `latency` is then
    // ignored.
    if (loaded)
    {
        auto plugin = std::make_unique<QuietPlugin>();
        plugin->setLatencySamples (latency);
        slot->setPlugin (std::move (plugin));
    }
    // Taken before the move empties `slot`. The returned reference is good only as long as the
    // chain keeps the slot.
    auto* raw = slot.get();
    chain.addInsert (std::move (slot), -1);
    return *raw;
}

/** An owner that records what the views report, keeps a selection, and
    spreads switches and fader moves to the selection as the main window does. */
class RecordingActions : public cindral::MixerActions
{
public:
    explicit RecordingActions (cindral::AudioEngine& e) : engine (e) {}

    std::vector<juce::String> calls;
    std::set<int> selection;
    // Set by tests directly: a value from 0 up makes a strip's fader show that send, -1 the
    // channel's main level.
    int mixTarget = -1;
    // Returned for whichever channel is asked about.
    juce::StringArray lines;
    std::function<void()> onStereoToggled;

    void log (const juce::String& s) { calls.push_back (s); }
    // Gives an empty string when nothing was logged, so a test can compare without checking first.
    juce::String last() const { return calls.empty() ? juce::String() : calls.back(); }

    void selectChannel (int c, juce::ModifierKeys m) override
    {
        log ("selectChannel " + juce::String (c) + (m.isCommandDown() ? " cmd" : "") + (m.isShiftDown() ? " shift" : ""));
        // Command toggles: erase returns 0 when the channel was not selected, and only then is it
        // inserted. Any other click, Shift included, reduces the selection to this channel.
        if (m.isCommandDown())
        {
            if (! selection.erase (c))
                selection.insert (c);
        }
        else
            selection = { c };
    }
    bool isChannelSelected (int c) const override { return selection.count (c) > 0; }
    void showChannelMenu (int c, juce::Component&) override { log ("showChannelMenu " + juce::String (c)); }
    void channelEdited (int c) override { log ("channelEdited " + juce::String (c)); }
    // Levels are logged with two decimals, so -6 on channel 2 reads "faderMoved 2 -6.00".
    void faderMoved (int c, float d) override { log ("faderMoved " + juce::String (c) + " " + juce::String (d, 2)); }
    void channelSwitched (int c, Switch w, bool on) override
    {
        log ("channelSwitched " + juce::String (c) + " " + juce::String ((int) w) + " " + (on ? "on" : "off"));
        // A switch on a channel outside the selection concerns that channel alone.
        if (! isChannelSelected (c))
            return;
        // Only mute is passed on, and the reporting channel is left out. With {1, 2, 4} selected,
        // muting 2 sets 1 and 4 here. Selected numbers index the engine's channels unchecked, so
        // they must exist.
        for (int other : selection)
            if (other != c && w == Switch::mute)
                engine.channels[(size_t) other]->mute.exchange (on);
    }
    int getMixTarget() const override { return mixTarget; }
    void insertClicked (int id, int s, juce::Component&, bool popup) override
    {
        log ("insertClicked " + juce::String (id) + " " + juce::String (s) + (popup ? " popup" : ""));
    }
    void insertToggled (int id, int s) override { log ("insertToggled " + juce::String (id) + " " + juce::String (s)); }
    void insertDropped (int fc, int fs, int tc, int ts, bool copy) override
    {
        // Source and target are written as channel:slot pairs, such as "insertDropped 0:1 2:3
        // copy".
        log ("insertDropped " + juce::String (fc) + ":" + juce::String (fs) + " " + juce::String (tc) + ":"
             + juce::String (ts) + (copy ? " copy" : ""));
    }
    juce::StringArray sidechainLines (int) override { return lines; }
    void showMorePlugins (int id, int s, juce::Component&) override { log ("showMorePlugins " + juce::String (id) + " " + juce::String (s)); }
    void showBusMenu (int b, juce::Component&) override { log ("showBusMenu " + juce::String (b)); }
    void showFocusMenu (int c, juce::Component&) override { log ("showFocusMenu " + juce::String (c)); }
    void showBusOutputs (int b, juce::Component&) override { log ("showBusOutputs " + juce::String (b)); }
    void selectBus (int b, juce::ModifierKeys) override { log ("selectBus " + juce::String (b)); }
    bool isBusSelected (int) const override { return false; }
    void busFaderMoved (int b, float d) override { log ("busFaderMoved " + juce::String (b) + " " + juce::String (d, 2)); }
    void busSwitched (int b, bool mute) override { log ("busSwitched " + juce::String (b) + (mute ? " mute" : " fx")); }
    void stereoToggled (int c) override
    {
        log ("stereoToggled " + juce::String (c));
        // Calling an empty std::function throws, and most tests need no hook.
        if (onStereoToggled)
            onStereoToggled();
    }
    void showChannelOutputs (int c, juce::Component&) override { log ("showChannelOutputs " + juce::String (c)); }
    void showChannelInputs (int c, juce::Component&) override { log ("showChannelInputs " + juce::String (c)); }

    // Held by reference, so the engine must outlive this object.
    cindral::AudioEngine& engine;
};

/** A mouse event on `c` at `pos` (local), pressed at `down`. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                 juce::Point<float> down = { -1.0f, -1.0f }, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    // A negative `down.x` means no separate press point was given, and the press is taken to be at
    // `pos`. The event counts as a drag only when a press point was given and differs: `down` (10,
    // 10) with `pos` (50, 10) is a drag, `pos` alone is not.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                             down.x < 0.0f ? pos : down, now, clicks, down.x >= 0.0f && down != pos);
}

/** A press and release at one point, through the component's own handlers. */
inline void pressAndRelease (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods)
{
    // Calling the handlers directly skips JUCE's hit testing, so this works even on a component
    // that would not receive the click on screen.
    c.mouseDown (mouseAt (c, pos, mods));
    c.mouseUp (mouseAt (c, pos, mods));
}

inline bool takesClicks (const juce::Component& c)
{
    // JUCE reports both settings through references; the one for child components is not needed.
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
} // namespace mixer_test
