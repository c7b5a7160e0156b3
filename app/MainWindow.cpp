#include "app/MainWindow.h"

#include "ui/Theme.h"
#include "ui/main/MainComponent.h"

namespace cindral
{
MainWindow::MainWindow (const juce::String& title, const AppContext& context)
    : DocumentWindow (title, theme::colour::bg0, DocumentWindow::allButtons, false)
{
    // Made whole before it goes on the desktop: a native title bar, being
    // resizable and a look change each make a window already there again,
    // and every such window costs a round of the X server's work.
    setUsingNativeTitleBar (true);

    auto* content = new MainComponent (context);
    mainComponent = content;
    controller = content;
    setContentOwned (content, true);

    setResizable (true, false);
    setResizeLimits (1000, 720, 10000, 10000);
    centreWithSize (1440, 900);
    addToDesktop();
    setVisible (true);
}

MainWindow::~MainWindow()
{
    // The content goes with the window; nothing may reach it from now on.
    mainComponent = nullptr;
    controller = nullptr;
    clearContentComponent();
}

void MainWindow::showStartPage()
{
    if (controller != nullptr)
        controller->startPage().show();
}

void MainWindow::closeButtonPressed()
{
    // Back to the start page (or a recording that asked first) keeps the
    // window open, and a locked window asks for the engineer PIN: only a
    // window already at home quits.
    if (controller != nullptr && ! controller->startPage().closeButtonQuits())
        return;
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
} // namespace cindral
