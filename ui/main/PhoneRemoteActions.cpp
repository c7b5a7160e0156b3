// The phone remote's actions: mix actions on channels and plug-ins, which
// volunteer mode locks, and the live actions the volunteer view shares.
// The server posts each request to the message thread and waits for the
// answer.

#include "ui/main/PhoneRemote.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "model/SceneManager.h"
#include "sandbox/PluginControls.h"
#include "ui/WingPanel.h"
#include "ui/main/RemoteChannelDetail.h"
#include "ui/main/RemoteRequest.h"

#include <cmath>

namespace cindral
{
namespace
{
    using remoterequest::answer;

    // Decides which requests act() sends to mixAction(), and so past its volunteer lock. A mix
    // action added there must be listed here too, or it ends in liveAction() as an unknown action.
    bool isMixAction (const juce::String& action)
    {
        return action == "channel" || action == "fader" || action == "plugin" || action == "control";
    }

    // The var is passed by value but shares its object, so the property lands on the caller's
    // object as well. That is harmless for an answer made on the spot; a result that holds no
    // object comes back unchanged.
    juce::var withProperty (juce::var result, const juce::Identifier& name, const juce::var& value)
    {
        if (auto* o = result.getDynamicObject())
            o->setProperty (name, value);
        return result;
    }
} // namespace

juce::var PhoneRemote::act (const juce::var& request)
{
    const auto action = remoterequest::text (request, "action");
    if (isMixAction (action))
        return mixAction (request);

    // "on" wins whenever it is present, so a desk request carrying both
    // "on" and "through" follows "on".
    const auto flagField = remoterequest::has (request, "on") ? "on" : "through";
    // The fallback channel of -1 fails the range check under "mute", while scene and desk actions
    // ignore the channel.
    return liveAction (action, remoterequest::integer (request, "channel", -1),
                       remoterequest::flag (request, flagField, false));
}

juce::var PhoneRemote::mixAction (const juce::var& request)
{
    // Checked before anything else, so the lock also refuses "channel", which only reads.
    if (window.mixLocked())
        return answer (false, "Volunteer mode is on: faders and plugins are locked. Unlock it on the computer.");

    const int index = remoterequest::integer (request, "channel", -1);
    // As unsigned, -1 becomes a huge number, so one comparison refuses both negative and too large
    // indexes. The smaller of the two counts keeps the access below inside the vector even if the
    // active count is higher.
    if ((unsigned) index >= (unsigned) juce::jmin (engine.activeChannelCount.load(), (int) engine.channels.size()))
        return answer (false, "That channel isn't there any more");
    auto& channel = *engine.channels[(size_t) index];

    const auto action = remoterequest::text (request, "action");
    if (action == "channel")
        return withProperty (answer (true, {}), "channel", remotedetail::channel (channel, index));

    if (action == "fader")
    {
        // A NaN would pass any clamp untouched; refuse it (and the infinities)
        // rather than guess what the phone meant.
        const double db = remoterequest::number (request, "db", 0.0);
        if (! std::isfinite (db))
            return answer (false, "That level isn't a number");
        settings::setFader (channel, db);
        window.channelChanged (index);
        return answer (true, {});
    }

    // Everything past the "plugin" branch is handled as "control", so other names have to be
    // turned away here.
    if (action != "plugin" && action != "control")
        return answer (false, "Unknown action");   // direct callers only: remoteAction passes the four above

    auto* slot = channel.chain.getSlot (remoterequest::integer (request, "slot", -1));
    if (slot == nullptr)
        return answer (false, "That plugin isn't there any more");
    const auto name = slot->description.name;

    if (action == "plugin")
    {
        // Switching off comes before the checks on the worker and the plug-in, so a slot whose
        // plug-in has died or never loaded can still be bypassed.
        if (! remoterequest::flag (request, "on", true))
        {
            // The flag is stored first, so the latency update and the redraw both run with the new
            // state in place.
            slot->bypassed.store (true);
            engine.updateLatencyCompensation();
            window.mixChanged();
            return answer (true, name + " off");
        }
        // Asked before the null check, so a lost worker gets the answer that tells the user to
        // restart it.
        if (remotedetail::workerGone (*slot))
            return answer (false, name + " stopped working. Restart it on the computer.");
        if (slot->plugin == nullptr)
            return answer (false, name + " isn't loaded on this computer.");
        // The old fault goes before the bypass is lifted, so the plug-in does not come back into
        // use with it still set.
        if (slot->faulted.load())
            slot->clearFault();   // the count, the reason, then the flag
        slot->bypassed.store (false);
        engine.updateLatencyCompensation();
        window.mixChanged();
        return answer (true, name + " on");
    }

    // "control"
    if (slot->plugin == nullptr)
        return answer (false, name + " isn't loaded on this computer.");
    const double value = remoterequest::number (request, "value", 0.0);
    if (! std::isfinite (value))
        return answer (false, "That value isn't a number");
    juce::String text;
    // The value is limited to 0 to 1, so 1.4 is set as 1.0; NaN was refused above because limiting
    // would not catch it. The call also gets the text that goes back to the phone with the answer.
    if (! controls::set (*slot->plugin, remoterequest::integer (request, "id", -1),
                         (float) juce::jlimit (0.0, 1.0, value), text))
        return answer (false, "That control isn't there any more");
    return withProperty (answer (true, {}), "text", text);
}

// Does not ask mixLocked(), so scenes, mutes and the desk switch keep working in volunteer mode.
// It can be called without act(), so it checks the channel itself.
juce::var PhoneRemote::liveAction (const juce::String& action, int channel, bool on)
{
    auto& scenes = engine.sceneManager;
    if (action == "go" || action == "back")
    {
        if (scenes.getNumScenes() == 0)
            return answer (false, "There are no scenes yet");
        if (action == "go")
            scenes.go();
        else
            scenes.back();
        // A scene can change more than one channel, so every strip is redrawn rather than a single
        // one.
        window.mixChanged();
        // The scene is looked up again after the move, so the answer names the one now current;
        // with none at that index it only says "Done".
        if (const auto* scene = scenes.getScene (scenes.getCurrentIndex()))
            return answer (true, "Scene: " + scene->name);
        return answer (true, "Done");
    }

    if (action == "mute")
    {
        if ((unsigned) channel >= (unsigned) juce::jmin (engine.activeChannelCount.load(), (int) engine.channels.size()))
            return answer (false, "No such channel");
        auto& ch = *engine.channels[(size_t) channel];
        settings::setMute (ch, on);
        window.channelChanged (channel);
        return answer (true, ch.name + (on ? " muted" : " on"));
    }

    if (action == "desk")
    {
        // The same switch as the window's menus and keys, identity check and all.
        juce::String text = "Pondera hasn't set up a desk over the network yet (Setup > Desk).";
        // Without settings the switch is never tried, and the reason goes both to the window's
        // banner, which stays until closed, and to the caller.
        if (settings == nullptr)
        {
            window.tell (RouteBanner::Tone::amber, "Couldn't switch the desk", text, 0);
            return answer (false, text);
        }
        // On success a fixed sentence is returned and the text is dropped; on failure the caller
        // gets the text as switchDesk() left it.
        if (window.switchDesk (on, &text))
            return answer (true, on ? "Back through Pondera" : "Desk only: every channel on its own mic");
        return answer (false, text);
    }

    return answer (false, "Unknown action");
}
} // namespace cindral
