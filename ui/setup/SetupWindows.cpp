/*
 * Puts the set-up views on screen, each in a dialog window of its own. The show functions build a
 * view and hand it to `launch`, which gives it to `WindowEffects` and ties the view's `onClose` to
 * the window that comes back. `showAudioIO` first looks for a panel that is still open and reuses
 * it. `launchOwned` is the JUCE side: it turns a view and its settings into a real dialog.
 */
#include "ui/setup/SetupWindows.h"

#include "ui/Theme.h"
#include "ui/main/WindowEffects.h"

namespace cindral::setupwindows
{
namespace
{
    /** Opens `view` in a dialog that owns it; its onClose closes the dialog. */
    template <typename View>
    View& launch (WindowEffects& effects, std::unique_ptr<View> view, const juce::String& title,
                  juce::Component* centreOver, bool resizable, juce::Rectangle<int> limits = {})
    {
        // Taken before the move below: `view` is empty afterwards, but the object stays at the
        // same address under its new owner, so the reference can be returned.
        auto& ref = *view;
        ref.onClose = [window = effects.openWindow (std::move (view), { title, centreOver, resizable, limits })]
        {
            window->close();
        };
        return ref;
    }
} // namespace

juce::DialogWindow* launchOwned (std::unique_ptr<juce::Component> view, const juce::String& title,
                                 juce::Component* centreOver, bool resizable, juce::Rectangle<int> limits)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = theme::colour::panel;
    // `release` gives up the pointer as `setOwned` takes it, so the view has one owner and is
    // deleted once.
    options.content.setOwned (view.release());
    options.componentToCentreAround = centreOver;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = resizable;
    auto* window = options.launchAsync();
    // The default rectangle is empty, so a caller that passes no limits leaves the window's own.
    if (window != nullptr && ! limits.isEmpty())
        window->setResizeLimits (limits.getX(), limits.getY(), limits.getWidth(), limits.getHeight());
    return window;
}

QuickSetupWizard& showQuickSetup (WindowEffects& effects, AudioEngine& engine, juce::Component* centreOver)
{
    return launch (effects, std::make_unique<QuickSetupWizard> (engine), "Quick setup", centreOver, false);
}

AudioIOPanel& showAudioIO (WindowEffects& effects, AudioEngine& engine, int tab, juce::Component* centreOver,
                           juce::Component::SafePointer<AudioIOPanel>& open, bool& opened)
{
    // A SafePointer turns null when its component is deleted, so a panel whose window has closed
    // counts as not open.
    opened = open == nullptr;
    if (! opened)
    {
        open->showTab (tab);
        if (auto* window = open->findParentComponentOfClass<juce::DialogWindow>())
            window->toFront (true);
        return *open;
    }
    auto& panel = launch (effects, std::make_unique<AudioIOPanel> (engine, tab), "Audio I/O setup", centreOver, true,
                          { 860, 420, 2400, 1600 });
    open = &panel;
    return panel;
}

RoutingPanel& showRouting (WindowEffects& effects, AudioEngine& engine, MixerActions& actions, juce::Component* centreOver)
{
    return launch (effects, std::make_unique<RoutingPanel> (engine, actions, &effects), "Routing", centreOver, true,
                   { 820, 420, 1800, 1400 });
}
} // namespace cindral::setupwindows
