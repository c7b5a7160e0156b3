#include "app/MainWindow.h"

#include "app/StartPageHost.h"
#include "ui/Theme.h"

namespace cindral
{
MainWindow::MainWindow (const juce::String& title, const AppContext& context)
    : DocumentWindow (title, theme::colour::bg0, DocumentWindow::allButtons)
{
    setUsingNativeTitleBar (true);

    // Seam: the main window controller, `new MainComponent (context)`, goes
    // here; it builds the start page itself and replaces the stand-in host.
    auto* content = new StartPageHost (context);
    content->setSize (1440, 900);
    mainComponent = content;
    startPage = content;
    setContentOwned (content, true);

    setResizable (true, false);
    setResizeLimits (1000, 720, 10000, 10000);
    centreWithSize (1440, 900);
    setVisible (true);
}

MainWindow::~MainWindow()
{
    mainComponent = nullptr;
    startPage = nullptr;
}

void MainWindow::showStartPage()
{
    if (startPage != nullptr)
        startPage->showStartPage();
}

void MainWindow::closeButtonPressed()
{
    // Seam: with the controller in place, `closeSessionToHome()` answering
    // true keeps the window open (back to the start page, or a recording
    // that asked first); only otherwise does the close button quit.
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
} // namespace cindral
