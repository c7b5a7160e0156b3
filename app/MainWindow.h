#pragma once

#include "app/core/AppContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
class MainComponent;

/** The one main window; its content is the main window controller. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& title, const AppContext& context);
    ~MainWindow() override;

    /** The window's content, which the window owns. */
    juce::Component* mainComponent = nullptr;

    /** The controller itself (the same object as mainComponent). */
    MainComponent* controller = nullptr;

    /** Refills the start page and shows it in front. */
    void showStartPage();

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace cindral
