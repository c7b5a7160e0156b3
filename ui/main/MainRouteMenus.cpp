// What a channel or a bus hears and where it goes out, chosen from menus at
// the strips' buttons and in the Main L/R section. The menus and their
// engine edits are routemenus'; here they are shown and the views follow.
// Every answer may arrive after the window is gone, so each holds a
// SafePointer and works on what was captured when the menu opened.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "ui/main/RouteMenus.h"

namespace cindral
{
namespace
{
    juce::PopupMenu::Options at (juce::Component& target)
    {
        return juce::PopupMenu::Options().withTargetComponent (&target);
    }
} // namespace

void MainComponent::showRouteMenu (const juce::PopupMenu& menu, juce::Component& target, RouteSide side,
                                   std::function<bool (MainComponent&, int)> apply)
{
    if (menu.getNumItems() == 0)
        return;

    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (menu, at (target), [self, side, apply = std::move (apply)] (int chosen)
    {
        if (self == nullptr || chosen == 0 || ! apply (*self, chosen))
            return;
        // Buses that heard a channel's new input give way to it here, and
        // the input is remembered for the device. An output choice is not:
        // the device's memory takes it when the device goes (its loss, a
        // switch, the autosave and the quit each store the routing).
        if (side == RouteSide::input)
            self->rememberCurrentRouting();
        self->refreshAll();
        self->refreshAudioIOPanel();
    });
}

void MainComponent::showChannelInputs (int channel, juce::Component& target)
{
    const auto channels = routemenus::menuChannels (engine, channel, mixSelection.channels());
    showRouteMenu (routemenus::channelInputs (engine, channel, channels), target, RouteSide::input, [channels] (MainComponent& me, int chosen)
    {
        return routemenus::applyChannelInput (me.getEngine(), channels, chosen);
    });
}

void MainComponent::showChannelOutputs (int channel, juce::Component& target)
{
    const auto channels = routemenus::menuChannels (engine, channel, mixSelection.channels());
    showRouteMenu (routemenus::channelOutputs (engine, channel, channels), target, RouteSide::output,
                   [channel, channels] (MainComponent& me, int chosen)
    {
        // A new output width prepares the chains' plug-ins again, as the
        // stereo link does: their editors go first.
        if (routemenus::preparesPluginsAgain (chosen))
            for (const int c : channels)
                if (c >= 0 && c < numChannelRecords)
                    me.windows().closeAllOf (me.getEngine().channels[(size_t) c]->chain);
        const auto choice = routemenus::applyChannelOutput (me.getEngine(), channel, channels, chosen);
        using Then = routemenus::OutputChoice::Then;
        switch (choice.then)
        {
            case Then::newGroup:
                me.newGroup (std::vector<int> (channels.begin(), channels.end()));
                return false;
            case Then::routingWindow:
                me.showRouting();
                return false;
            case Then::refresh:
                if (const auto& n = choice.notice; n.title.isNotEmpty())
                    me.getBanner().show (n.tone, n.title, n.detail, {}, n.seconds);
                return true;
            case Then::nothing:
                return false;
        }
        return false;
    });
}

void MainComponent::showBusInputs (int bus, juce::Component& target)
{
    showRouteMenu (routemenus::busInputs (engine, bus), target, RouteSide::input, [bus] (MainComponent& me, int chosen)
    {
        return routemenus::applyBusInput (me.getEngine(), bus, chosen);
    });
}

void MainComponent::showBusOutputs (int bus, juce::Component& target)
{
    // The bus's width when the menu opened decides whether a pair is taken.
    const auto* aux = engine.auxBus (bus);
    const bool stereo = bus == -1 || (aux != nullptr && aux->stereo.load());
    showRouteMenu (routemenus::busOutputs (engine, bus), target, RouteSide::output, [bus, stereo] (MainComponent& me, int chosen)
    {
        switch (routemenus::applyBusOutput (me.getEngine(), bus, stereo, chosen))
        {
            case routemenus::BusOutputThen::routingWindow: me.showRouting(); return false;
            case routemenus::BusOutputThen::refresh:       return true;
            case routemenus::BusOutputThen::nothing:       return false;
        }
        return false;
    });
}

void MainComponent::showMainBusMenu (juce::Component& target)
{
    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (routemenus::mainBusMenu (engine), at (target), [self] (int chosen)
    {
        if (self == nullptr)
            return;
        auto& me = *self;
        switch (chosen)
        {
            case routemenus::mainInput:
                me.showBusInputs (-1, me.getMasterPanel().inputButton);
                break;
            case routemenus::mainOutput:
                me.showBusOutputs (-1, me.getMasterPanel().outputButton);
                break;
            case routemenus::mainEffects:
                settings::setEffectsOff (me.getEngine().mainBus.chain, ! me.getEngine().mainBus.chain.fxOff.load());
                me.getMasterPanel().refresh();
                break;
            case routemenus::mainAudioIO:
                me.showAudioIO (1);
                break;
            case routemenus::mainRouting:
                me.showRouting();
                break;
            default:
                break;
        }
    });
}
} // namespace cindral
