// What a channel or a bus hears and where it goes out, chosen from menus at
// the strips' buttons and in the Main L/R section. The menus and their
// engine edits are routemenus'; here they are shown and the views follow.
// Every answer may arrive after the window is gone, so each holds a
// SafePointer and works on what was captured when the menu opened.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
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

void MainComponent::showChannelInputs (int channel, juce::Component& target)
{
    const auto channels = routemenus::menuChannels (engine, channel, selectedChannels);
    const auto menu = routemenus::channelInputs (engine, channel, channels);
    if (menu.getNumItems() == 0)
        return;

    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (menu, at (target), [self, channels] (int chosen)
    {
        if (self == nullptr || chosen == 0 || ! routemenus::applyChannelInput (self->engine, channels, chosen))
            return;
        // Buses that heard the input now give way to the channel.
        self->rememberCurrentRouting();
        self->refreshAll();
    });
}

void MainComponent::showChannelOutputs (int channel, juce::Component& target)
{
    const auto channels = routemenus::menuChannels (engine, channel, selectedChannels);
    const auto menu = routemenus::channelOutputs (engine, channel, channels);
    if (menu.getNumItems() == 0)
        return;

    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (menu, at (target), [self, channel, channels] (int chosen)
    {
        if (self == nullptr || chosen == 0)
            return;
        // A new output width prepares the chains' plug-ins again, as the
        // stereo link does: their editors go first.
        if (routemenus::preparesPluginsAgain (chosen))
            for (const int c : channels)
                if (c >= 0 && c < numChannelRecords)
                    self->closeEditorsOf (self->engine.channels[(size_t) c]->chain);
        const auto choice = routemenus::applyChannelOutput (self->engine, channel, channels, chosen);
        using Then = routemenus::OutputChoice::Then;
        switch (choice.then)
        {
            case Then::newGroup:
                self->newGroup (std::vector<int> (channels.begin(), channels.end()));
                return;
            case Then::routingWindow:
                self->showRouting();
                return;
            case Then::refresh:
                if (const auto& n = choice.notice; n.title.isNotEmpty())
                    self->banner.show (n.tone, n.title, n.detail, {}, n.seconds);
                self->refreshAll();
                return;
            case Then::nothing:
                return;
        }
    });
}

void MainComponent::showBusInputs (int bus, juce::Component& target)
{
    const auto menu = routemenus::busInputs (engine, bus);
    if (menu.getNumItems() == 0)
        return;

    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (menu, at (target), [self, bus] (int chosen)
    {
        if (self == nullptr || chosen == 0 || ! routemenus::applyBusInput (self->engine, bus, chosen))
            return;
        self->rememberCurrentRouting();
        self->refreshAll();
        self->refreshAudioIOPanel();
    });
}

void MainComponent::showBusOutputs (int bus, juce::Component& target)
{
    const auto menu = routemenus::busOutputs (engine, bus);
    if (menu.getNumItems() == 0)
        return;

    // The bus's width when the menu opened decides whether a pair is taken.
    const bool stereo = bus == -1 || engine.auxBus (bus)->stereo.load();
    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (menu, at (target), [self, bus, stereo] (int chosen)
    {
        if (self == nullptr || chosen == 0)
            return;
        switch (routemenus::applyBusOutput (self->engine, bus, stereo, chosen))
        {
            case routemenus::BusOutputThen::routingWindow: self->showRouting(); break;
            case routemenus::BusOutputThen::refresh:       self->refreshAll(); break;
            case routemenus::BusOutputThen::nothing:       break;
        }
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
                me.showBusInputs (-1, me.masterPanel.inputButton);
                break;
            case routemenus::mainOutput:
                me.showBusOutputs (-1, me.masterPanel.outputButton);
                break;
            case routemenus::mainEffects:
                me.engine.mainBus.chain.fxOff.store (! me.engine.mainBus.chain.fxOff.load());
                me.masterPanel.refresh();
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
