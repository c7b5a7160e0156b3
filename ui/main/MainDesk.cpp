// The networked desk from the main window: the desk panel in a window of its
// own for one of four jobs, what the panel reports back (mirrored strips,
// the desk's names, whether the desk now goes through Pondera), the quick
// switch that needs no panel, and the written set-up guide for the desk
// behind the current device.

#include "ui/main/MainComponent.h"

#include "desk/DeskGuide.h"
#include "desk/DeskMemory.h"
#include "desk/DeskMirror.h"
#include "desk/HostStrips.h"
#include "desk/RoutingMemory.h"
#include "engine/AudioEngine.h"
#include "telemetry/Session.h"
#include "ui/DeskGuideView.h"

namespace cindral
{
namespace
{
    // Picks the usage counter for the job the panel is opened for. Setting up has no counter of
    // its own, so it leaves the switch and shares the return at the end, as would any value
    // outside the four cases.
    const char* counterFor (WingPanel::Action action)
    {
        switch (action)
        {
            case WingPanel::Action::mirror: return "desk_mirror";
            case WingPanel::Action::push: return "desk_push";
            case WingPanel::Action::copyNames: return "desk_names";
            case WingPanel::Action::setUp: break;
        }
        return "page_desk_network";
    }
} // namespace

// Builds the panel, hands it to a window and then hooks its callbacks up to this component.
// Results come back later through those callbacks: reports go to deskReported, strips to
// mirrorStrips and names to applyDeskNames. Without user settings nothing opens, since the panel
// is built on them.
void MainComponent::showWingPanel (WingPanel::Action action, const juce::String& requestedFamily)
{
    if (context.userSettings == nullptr)
        return;
    const auto family = requestedFamily.isNotEmpty() ? requestedFamily : networkFamily();
    // Kept because mirrorStrips and applyDeskNames run long after this call and are handed no
    // family. They read it back to check that the current device is this desk's USB.
    deviceRouting.setDeskPanelFamily (family);
    halvo::telemetry::Session::get().count (counterFor (action));

    // Stays 0 unless the current device is this desk's own USB. Then the smaller direction counts,
    // as a channel needs a way in and a way back: 32 in and 18 out give 18.
    int channels = 0;
    if (onDeskUsb (family))
    {
        int inputs = 0, outputs = 0;
        currentDeviceSize (inputs, outputs);
        channels = juce::jmin (inputs, outputs);
    }

    auto owned = std::make_unique<WingPanel> (*context.userSettings, channels, remote::make (family, deviceRouting.deskDiscovery()));
    // Taken before the ownership moves into the window. Moving the unique_ptr doesn't move the
    // panel itself, so the reference still serves for hooking up the callbacks below.
    auto& panel = *owned;
    // The search the panel started answers later, on the message thread; the
    // job is read then.
    panel.core().action = action;

    auto window = effects->openWindow (std::move (owned), { family == "X32" ? "X32 / M32" : "WING", this, false, {} });

    ownedWindows.keepLaunched (window->desktopWindow());
    panel.onClose = [window] { window->close(); };

    // The panel lives in a window of its own and may call back after this component is deleted.
    // The safe pointer is null by then, so each callback tests it first.
    juce::Component::SafePointer<MainComponent> self (this);
    auto& core = panel.core();
    // A question about which desk this is waits for the user, never for the desk.
    core.ask = [self] (const deskmemory::RenameQuestion& q, std::function<void (int)> answered)
    {
        if (self != nullptr)
            self->effects->ask ({ q.title, q.message, q.buttons }, std::move (answered));
    };
    core.onReport = [self] (const deskpanel::Report& report)
    {
        if (self != nullptr)
            self->deskReported (report);
    };
    core.onMirror = [self] (const std::vector<wing::Strip>& strips)
    {
        if (self != nullptr)
            self->mirrorStrips (strips);
    };
    // Reads the engine when the panel asks, not when it was opened, so routing edits made in
    // between are seen. With this component gone the answer is an empty list.
    core.getHostStrips = [self]
    {
        return self != nullptr ? wing::hostStrips (self->getEngine()) : std::vector<wing::Strip>();
    };
    core.onNames = [self] (const std::map<int, juce::String>& names)
    {
        if (self != nullptr)
            self->applyDeskNames (names);
    };
}

// Stores which way the desk was left whether or not the job succeeded; success decides only the
// banner's colour.
void MainComponent::deskReported (const deskpanel::Report& report)
{
    // The panel says what the desk was left in; its titles are for people.
    if (context.userSettings != nullptr)
        context.userSettings->setValue ("remote.deskThrough", report.through);
    banner.show (report.ok ? RouteBanner::Tone::green : RouteBanner::Tone::amber, report.title, report.detail, {}, 12);
}

// Lays the strips out like the desk's, provided the current device is that desk's USB. Otherwise
// it changes nothing and asks for the device to be chosen.
void MainComponent::mirrorStrips (const std::vector<wing::Strip>& deskStrips)
{
    if (! onDeskUsb (deviceRouting.deskPanelFamily()))
    {
        showChooseDeskBanner ("Pondera isn't on the desk's USB / card (for a WING card: the SoundGrid or Dante driver), "
                              "so its strips can't listen to it yet. Choose it in Audio settings, then match Pondera to the desk again.");
        return;
    }

    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    // Has to come before the mirroring: a capture taken afterwards would hold the new routing, and
    // the banner's undo would have nothing to go back to.
    deviceRouting.keepUndo (autoroute::capture (engine));
    const auto result = autoroute::mirror (engine, deskStrips, inputs, outputs);

    rebuildStrips();
    // Follows the mirroring, so the routing remembered is the mirrored one.
    rememberCurrentRouting();

    auto detail = juce::String (result.made) + " strips match the desk: " + juce::String (result.returning) + " return to it.";
    if (! result.notes.isEmpty())
        detail << "  " << result.notes.joinIntoString ("  ");
    // A single note is enough to turn the banner amber, even though the strips have been mirrored.
    const bool clean = result.notes.isEmpty();
    banner.show (clean ? RouteBanner::Tone::green : RouteBanner::Tone::amber, "Pondera matches the desk", detail,
                 { routingUndoAction() },
                 clean ? 15 : 0);
}

// Renames strips by the input they listen to, not by their place in the window. It needs the
// desk's USB as the current device, because input numbers mean desk channels only there.
void MainComponent::applyDeskNames (const std::map<int, juce::String>& names)
{
    if (! onDeskUsb (deviceRouting.deskPanelFamily()))
    {
        showChooseDeskBanner ("Strip names come from what each one hears from the desk. Pondera isn't on the desk's USB / card yet.");
        return;
    }

    int named = 0;
    for (auto* strip : strips)
    {
        const int index = strip->index;
        // The index goes straight into the engine's channel array, so a strip without a record
        // there is skipped.
        if (index < 0 || index >= numChannelRecords)
            continue;
        auto& ch = *engine.channels[(size_t) index];
        const int input = ch.input.load();
        juce::String name;
        // A negative input falls back on the strip's own index: strip 4 with input -1 looks up 4,
        // with input 9 it looks up 9. When no name is found the strip keeps its own and isn't
        // counted.
        if (! autoroute::deskNameFor (names, input < 0 ? index : input, ch.stereo.load(), name))
            continue;
        ch.name = name;
        strip->refreshFromEngine();
        ++named;
    }
    masterPanel.refresh();

    juce::Component::SafePointer<MainComponent> self (this);
    banner.show (RouteBanner::Tone::green, "Named " + juce::String (named) + " strips from the desk",
                 "Strips listening to a USB out with no desk channel behind it keep their names.",
                 { { "Colour them by name", [self]
                     {
                         if (self != nullptr)
                             self->colourAllByName();
                     } } },
                 15);
}

// Shared refusal of mirrorStrips and applyDeskNames. The button just opens the settings; the
// refused job isn't repeated, so the user starts it again.
void MainComponent::showChooseDeskBanner (const juce::String& detail)
{
    juce::Component::SafePointer<MainComponent> self (this);
    banner.show (RouteBanner::Tone::amber, "Choose the desk in Audio settings", detail,
                 { { "Audio settings", [self]
                     {
                         if (self != nullptr)
                             self->showAudioSettings();
                     } } },
                 0);
}

// Drops the result, since switchDesk tells the user the outcome by banner.
void MainComponent::wingQuickSwitch (bool through)
{
    switchDesk (through);
}

// Returns true only if the desk was switched during this call. A question about a renamed desk
// returns false at once, and the retry after the answer reports by banner alone. If given, told
// receives the result's message on success and failure alike, but is left untouched when there are
// no user settings.
bool MainComponent::switchDesk (bool through, juce::String* told)
{
    if (context.userSettings == nullptr)
        return false;
    auto& settings = *context.userSettings;
    halvo::telemetry::Session::get().count ("desk_switch");

    // The callback lets the switch find out that the application has been asked to quit.
    const auto result = deskmemory::quickSwitch (settings, through, 0,
                                                 [] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); });
    if (told != nullptr)
        *told = result.message;

    juce::Component::SafePointer<MainComponent> self (this);
    if (result.kind == deskmemory::SwitchResult::Kind::askRenamed)
    {
        // Nothing went to the desk: the user says which desk it is first.
        effects->ask ({ result.question.title, result.question.message, result.question.buttons },
                      [self, through, seen = result.seenName] (int answer)
                      {
                          // The answer arrives later, so both the component and its settings are
                          // tested again. A negative answer records nothing and shows no banner.
                          if (self == nullptr || self->context.userSettings == nullptr || answer < 0)
                              return;
                          // Recorded before the retry, which runs over the same settings. Answer 0
                          // stores true and switches again; answer 1 stores false and shows the
                          // amber banner.
                          deskmemory::answerRenamed (*self->context.userSettings, seen, answer == 0);
                          if (answer == 0)
                              self->switchDesk (through);
                          else
                              self->banner.show (RouteBanner::Tone::amber, "Couldn't switch the desk",
                                                 "The desk at this address is another desk than the one Pondera set up, "
                                                 "so nothing was sent. Pondera keeps the routing of the desk it set up "
                                                 "for that desk.",
                                                 {}, 0);
                      });
        return false;
    }
    // The question has returned above, so what is left here is failure. The stored direction keeps
    // its earlier value.
    if (result.kind != deskmemory::SwitchResult::Kind::switched)
    {
        banner.show (RouteBanner::Tone::amber, "Couldn't switch the desk", result.message,
                     { { "Open the desk setup", [self]
                         {
                             if (self != nullptr && self->getContext().userSettings != nullptr)
                                 self->showWingPanel (WingPanel::Action::setUp,
                                                      self->getContext().userSettings->getValue ("remote.family", "WING"));
                         } } },
                     0);
        return false;
    }

    settings.setValue ("remote.deskThrough", through);
    // Amber here marks the desk playing without Pondera, not a failure. The button offers the
    // opposite direction.
    banner.show (through ? RouteBanner::Tone::green : RouteBanner::Tone::amber,
                 WingPanel::lastDeskName (settings) + (through ? ": through Pondera" : ": desk only"), result.message,
                 { { through ? "Desk only" : "Back through Pondera", [self, through]
                     {
                         if (self != nullptr)
                             self->wingQuickSwitch (! through);
                     } } },
                 through ? 12 : 0);
    return true;
}

void MainComponent::showDeskGuide()
{
    halvo::telemetry::Session::get().count ("page_desk_guide");
    // The key holds the device type and name with a bar between them. For a plain interface, the
    // part after the bar is what the guide is chosen by.
    const auto currentDeviceKey = deviceRouting.currentKey();
    auto desk = deskFor (currentDeviceKey);

    int inputs = 0, outputs = 0;
    currentDeviceSize (inputs, outputs);
    // Channel N needs both input N and output N, so 32 in and 8 out promise channels 1 to 8. With
    // either direction at 0 the text asks for a device instead.
    const int n = juce::jmin (inputs, outputs);
    const auto side = n < 1 ? juce::String ("Choose the desk in Audio settings first. Pondera then routes channel N in on input N and back on output N.")
                            : "Pondera's side is done: channel N comes in on input N and goes back on output N (1 to " + juce::String (n)
                                  + "), before the fader, with its plugins. Only the desk is left.";

    // A plain interface gets the guide its own name picks.
    if (desk.kind == autoroute::Desk::Kind::plainInterface)
        desk = { autoroute::Desk::Kind::mixingDesk, {}, currentDeviceKey.fromFirstOccurrenceOf ("|", false, false) };

    auto owned = std::make_unique<DeskGuideView> (deskguide::guideFor (desk), side);
    auto& view = *owned;
    auto window = effects->openWindow (std::move (owned), { "Desk setup", this, true, {} });
    ownedWindows.keepLaunched (window->desktopWindow());
    view.onClose = [window] { window->close(); };
}
} // namespace cindral
