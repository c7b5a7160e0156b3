/*
 * Builds a plug-in's editor, can put it under a sidechain bar, and hands the result to a desktop
 * window. Ownership travels by unique_ptr from createPluginEditor() through showEditor() into the
 * window's content, and the window deletes it from there. Size flows outwards: the editor sets the
 * bar's size, and the content sets the window's. The bar learns whether a sidechain is on by
 * polling its hook, so its owner need not notify it.
 */
#include "ui/PluginWindow.h"

#include "ui/Theme.h"

namespace cindral
{
namespace
{
constexpr int barHeight = 34;
constexpr int minBarWidth = 300;

class WithBar : public juce::Component,
                public juce::ComponentListener,
                public juce::Timer
{
public:
    WithBar (std::unique_ptr<juce::AudioProcessorEditor> e, SidechainHooks hooks)
        : editor (std::move (e)), isOn (std::move (hooks.isOn)), onSidechain (std::move (hooks.onSidechain))
    {
        // A click opens the picker and leaves the lit state alone; only timerCallback() sets that,
        // from the isOn hook.
        sidechainButton.setClickingTogglesState (false);
        sidechainButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff5aa2ff));
        sidechainButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
        sidechainButton.setTooltip ("Sidechain: tick the channels, groups or inputs that drive this plug-in (several are added together).");
        sidechainButton.onClick = [this] {
            if (onSidechain)
                onSidechain (sidechainButton.getScreenBounds());
        };

        addAndMakeVisible (sidechainButton);
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        // Needs the editor's size as it stands now, because the listener above reports later
        // changes only.
        fitEditor();
        startTimer (250);
        // Run once by hand, so that the button is right from the start and not 250 ms later.
        timerCallback();
    }

    ~WithBar() override
    {
        stopTimer();
        // The editor member is destroyed after this body, so it has to forget the bar first or it
        // would call back into an object half gone.
        editor->removeComponentListener (this);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (theme::colour::header);
        g.setColour (theme::colour::line);
        g.fillRect (0, barHeight - 1, getWidth(), 1);
    }

    void resized() override
    {
        sidechainButton.setBounds (getWidth() - 110, 5, 100, 24);
        // Sets the position only: the size is the editor's own.
        editor->setTopLeftPosition (0, barHeight);
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        // resized() above moves the editor, which reports back here as a move; only a real change
        // of size needs a new fit.
        if (wasResized)
            fitEditor();
    }

    void timerCallback() override
    {
        sidechainButton.setToggleState (isOn ? isOn() : false, juce::dontSendNotification);
    }

private:
    // An editor of 200 x 150 gives 300 x 184, one of 500 x 150 gives 500 x 184.
    void fitEditor() { setSize (juce::jmax (minBarWidth, editor->getWidth()), editor->getHeight() + barHeight); }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::function<bool()> isOn;
    std::function<void (juce::Rectangle<int>)> onSidechain;
    juce::TextButton sidechainButton { "SIDECHAIN" };
};
} // namespace

PluginWindow::PluginWindow (const juce::String& title)
    : juce::DocumentWindow (title, theme::colour::panel, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
}

PluginWindow::~PluginWindow()
{
    clearContentComponent();
}

void PluginWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}

std::unique_ptr<juce::AudioProcessorEditor> createPluginEditor (juce::AudioProcessor& plugin)
{
    // createEditorIfNeeded hands back an editor that already exists; owning
    // that one a second time would delete it twice.
    if (plugin.getActiveEditor() != nullptr)
        return nullptr;

    // A plug-in can say it has an editor and still return null; both cases fall through to the
    // generic one.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.hasEditor() ? plugin.createEditorIfNeeded() : nullptr);
    if (editor == nullptr)
        editor = std::make_unique<juce::GenericAudioProcessorEditor> (plugin);
    return editor;
}

std::unique_ptr<juce::Component> createSidechainBar (std::unique_ptr<juce::AudioProcessorEditor> editor, SidechainHooks hooks)
{
    if (editor == nullptr)
        return nullptr;
    return std::make_unique<WithBar> (std::move (editor), std::move (hooks));
}

void showEditor (PluginWindow& window, std::unique_ptr<juce::AudioProcessorEditor> editor, const SidechainHooks* sidechain)
{
    if (editor == nullptr)
        return;
    window.setUsingNativeTitleBar (true);
    if (sidechain != nullptr)
    {
        // The true makes the window take the content's size now and follow it later, so the window
        // still grows with the editor although the user can't drag it.
        window.setContentOwned (createSidechainBar (std::move (editor), *sidechain).release(), true);
        window.setResizable (false, false);
    }
    else
    {
        // Read before release(), which leaves the pointer null.
        const bool resizable = editor->isResizable();
        window.setContentOwned (editor.release(), true);
        window.setResizable (resizable, false);
    }
    window.setAlwaysOnTop (false);
    window.centreWithSize (window.getWidth(), window.getHeight());
    window.setVisible (true);
}
} // namespace cindral
