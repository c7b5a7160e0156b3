// The baseline for start-up time: a JUCE application that opens one empty
// window of the main window's size and does nothing else.

#include <juce_gui_basics/juce_gui_basics.h>

class BareWindowApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "PonderaBareWindow"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("PonderaBareWindow", juce::Colours::black,
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->centreWithSize (1440, 900);
        window->setVisible (true);
    }

    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (BareWindowApp)
