#include "app/MainWindow.h"

#include "ui/Theme.h"

namespace cindral
{
namespace
{
    /** Stands in for the main window controller until it lands. */
    class PlaceholderContent : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (theme::colour::bg0); }
    };
} // namespace

MainWindow::MainWindow (const juce::String& title, const AppContext& context)
    : DocumentWindow (title, theme::colour::bg0, DocumentWindow::allButtons)
{
    juce::ignoreUnused (context);
    setUsingNativeTitleBar (true);

    // Seam: the main window controller, `new MainComponent (context)`, goes here.
    auto* content = new PlaceholderContent();
    content->setSize (1440, 900);
    mainComponent = content;
    setContentOwned (content, true);

    setResizable (true, false);
    setResizeLimits (1000, 720, 10000, 10000);
    centreWithSize (1440, 900);
    setVisible (true);
}

MainWindow::~MainWindow()
{
    mainComponent = nullptr;
}

void MainWindow::closeButtonPressed()
{
    // Seam: with the controller in place, `closeSessionToHome()` answering
    // true keeps the window open (back to the start page, or a recording
    // that asked first); only otherwise does the close button quit.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
} // namespace cindral
