// The four top menus and the one dispatcher behind them. A menu is built
// afresh from the window's state each time it opens (TopMenus.cpp holds the
// items); whatever is picked, from a menu or from the command finder, comes
// back here as a number.

#include "ui/main/MainComponent.h"

#include "desk/DeskMemory.h"
#include "desk/DeskRecognition.h"
#include "desk/RoutingMemory.h"
#include "engine/AudioEngine.h"
#include "halvoui/HelpCards.h"
#include "halvoui/Skin.h"
#include "ui/main/Usage.h"
#include "ui/WingPanel.h"
#include "ui/main/MainSettings.h"
#include "ui/main/MenuCommands.h"
#include "ui/main/PrivacyText.h"
#include "ui/main/TopMenus.h"
#include "ui/privacy/SettingsCard.h"

namespace cindral
{
namespace cmd = menucommands;

namespace
{
    // Both ends belong to the range, so a range that holds one command has first equal to last.
    bool inRange (int id, int first, int last) { return id >= first && id <= last; }
}

// Takes a fresh snapshot of what the menus show, so that topmenus::fill works from plain values
// and not from the window. A field whose source is absent (no user settings, no help cards, a
// plain interface) keeps the default that topmenus::State gives it.
topmenus::State MainComponent::menuState()
{
    topmenus::State s;
    auto* settings = context.userSettings;

    s.welcomeShown = welcomeView.isVisible();
    s.locked = volunteerMode;
    s.learnOpen = learnPanel != nullptr;
    if (auto* cards = halvoui::helpInstance())
        s.helpCardsOn = cards->isEnabled();

    const auto& currentDeviceKey = deviceRouting.currentKey();
    s.deviceKey = currentDeviceKey;
    if (const auto desk = deskFor (currentDeviceKey); desk.kind != autoroute::Desk::Kind::plainInterface)
        s.knownDeskName = desk.displayName();
    // This goes by the device's name alone, while deskFor above gets the whole key and
    // markedAsDesk looks in the list of manually marked devices. The three answers are kept apart
    // because they can differ for one device.
    s.deviceIsDesk = autoroute::identify (topmenus::deviceNameOf (currentDeviceKey)).kind != autoroute::Desk::Kind::plainInterface;
    s.markedAsDesk = deviceRouting.manualDesks().contains (currentDeviceKey);
    s.family = networkFamily();
    if (settings != nullptr)
    {
        s.networkDeskSetUp = WingPanel::isSetUp (*settings);
        s.lastDeskName = deskmemory::rememberedDeskLabel (*settings);
        // Counts as switched on until the setting has been stored once.
        s.welcomeAtStart = settings->getBoolValue ("welcome.atStart", true);
    }

    s.autoRoute = deviceRouting.autoRoute();
    s.autoSwitchToDesk = deviceRouting.autoSwitchToDesk();
    s.deviceOpen = engine.deviceManager.getCurrentAudioDevice() != nullptr;
    s.routingRemembered = deviceRouting.remembers (currentDeviceKey);
    s.sandbox = engine.sandboxThirdParty.load();
    s.latencyCompensation = engine.latencyCompensation.load();
    s.faultedPlugins = engine.countFaultedPlugins();
    s.skin = halvoui::skinKind();

    s.remoteOn = remoteSide.server().isRunning();
    s.focusOn = engine.focusOn.load();
    s.leadDipDb = engine.focusLeadDb.load();
    s.voicesDipDb = engine.focusVoicesDb.load();
    s.crowdMode = engine.crowdMode.load();
    return s;
}

void MainComponent::fillMenu (menucommands::Menu menu, juce::PopupMenu& out)
{
    topmenus::fill (menu, menuState(), out);
}

// In volunteer mode none of the top menus opens: whichever button was pressed, the unlock menu
// appears at it instead.
void MainComponent::showTopMenu (menucommands::Menu menu, juce::Component& button)
{
    if (volunteerMode)
    {
        showLockedMenu (button);
        return;
    }
    juce::PopupMenu popup;
    fillMenu (menu, popup);
    usage::count ("menu_open");

    // The choice arrives after this method has returned, when the window may already be gone, so
    // the callback holds a SafePointer and not a bare this.
    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (popup, juce::PopupMenu::Options().withTargetComponent (&button).withMinimumWidth (260),
                       [self] (int chosen)
                       {
                           // JUCE reports 0 for a menu that was dismissed without a choice, so a
                           // command's number has to be above 0 to get through.
                           if (chosen > 0 && self != nullptr)
                               self->runMenuCommand (chosen);
                       });
}

// `area` is in the anchor's own coordinates and narrows the menu's target to a part of it; an
// empty area leaves the whole anchor as the target.
void MainComponent::showLockedMenu (juce::Component& anchor, juce::Rectangle<int> area)
{
    juce::PopupMenu popup;
    popup.addSectionHeader ("Volunteer mode");
    popup.addItem (1, "Unlock (engineer PIN)...");

    auto options = juce::PopupMenu::Options().withTargetComponent (&anchor).withMinimumWidth (240);
    // withTargetScreenArea expects screen coordinates, hence the conversion.
    if (! area.isEmpty())
        options = options.withTargetScreenArea (anchor.localAreaToGlobal (area));

    juce::Component::SafePointer<MainComponent> self (this);
    effects->showMenu (popup, options,
                       [self] (int chosen)
                       {
                           // The 1 is this menu's own item number. It goes straight to askToUnlock
                           // and never through runMenuCommand, so it cannot be mistaken for a
                           // command.
                           if (chosen == 1 && self != nullptr)
                               self->askToUnlock();
                       });
}

// Sorts a command in steps: tools first, then skins, then the single commands of the switch, and
// whatever is left goes to runSetupCommand.
void MainComponent::runMenuCommand (int id)
{
    // Several of these commands are whole ranges of numbers, which the switch below does not list.
    // They must be caught before it, or its default would hand them to runSetupCommand.
    if (inRange (id, cmd::leadDipFirst, cmd::leadDipLast) || inRange (id, cmd::voicesDipFirst, cmd::voicesDipLast)
        || inRange (id, cmd::crowdModeFirst, cmd::crowdModeLast) || id == cmd::focusOn || id == cmd::crowdLearn
        || id == cmd::userKeys || id == cmd::remote || id == cmd::volunteer)
    {
        runToolsCommand (id);
        return;
    }
    if (inRange (id, cmd::skinFirst, cmd::skinLast))
    {
        // The skin is coded as the distance from skinFirst: skinFirst itself gives 0, skinFirst +
        // 2 gives 2.
        setSkin (halvoui::skinFromNumber (id - cmd::skinFirst));
        return;
    }

    switch (id)
    {
        // Session
        case cmd::newSession:    newSession (nullptr); break;
        case cmd::openSession:   openSession (nullptr); break;
        case cmd::saveSession:   saveSession (false); break;
        case cmd::saveSessionAs: saveSession (true); break;
        case cmd::closeSession:  closeSessionToHome(); break;
        case cmd::welcomePage:
            if (! volunteerMode)
                startPageControl.show();
            break;
        case cmd::quickSetup:    showQuickSetup(); break;

        // Help
        case cmd::learn:         setLearnOpen (learnPanel == nullptr); break;
        case cmd::findCommand:   showFinder(); break;
        case cmd::helpCards:
        {
            auto* cards = halvoui::helpInstance();
            if (cards != nullptr)
                cards->setEnabled (! cards->isEnabled());   // switching off also hides the card and forgets its control
            // The state is read back after the toggle, so the setting stores what the cards ended
            // up as.
            if (auto* s = context.userSettings)
                s->setValue ("helpCards", cards != nullptr && cards->isEnabled());
            break;
        }
        case cmd::privacy:
            halvo::privacy::showSettings (*this, privacyText(), nullptr);
            break;
        case cmd::about:
            effects->showMessage ("Pondera " + juce::String (mainsettings::version),
                                  "Plug-ins for live sound: each desk channel through its own chain, with mixes, scenes, "
                                  "user keys and multitrack recording, made for sound engineers and volunteers.\n\n"
                                  "Halvo Audio");
            break;

        default:
            // A command number without a case above lands here, so a new command needs either a
            // case in this switch or handling in runSetupCommand.
            runSetupCommand (id);
            break;
    }
}
} // namespace cindral
