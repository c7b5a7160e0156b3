#pragma once

#include "app/core/AppContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace cindral
{
/** The one main window. Its content is the main window controller; until
    that lands (ui/main) the window holds a plain themed area of the same
    size, so that start-up, pictures and shutdown run their real course. */
class MainWindow : public juce::DocumentWindow
{
public:
    MainWindow (const juce::String& title, const AppContext& context);
    ~MainWindow() override;

    /** The window's content, which the window owns. */
    juce::Component* mainComponent = nullptr;

    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
} // namespace cindral
