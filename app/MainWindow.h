#pragma once

#include "app/core/AppContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
class StartPageHost;

/** The one main window. Its content is the main window controller; until
    that lands (ui/main) the window holds a themed area of the same size with
    the start page over it, so that start-up, pictures and shutdown run their
    real course. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& title, const AppContext& context);
    ~MainWindow() override;

    /** The window's content, which the window owns. */
    juce::Component* mainComponent = nullptr;

    /** Refills the start page and shows it in front. */
    void showStartPage();

    void closeButtonPressed() override;

private:
    StartPageHost* startPage = nullptr;   ///< owned as the content

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace cindral
