#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace cindral
{
/** Everything the main window's controller asks of the screen that waits for
    the user or outlives the call: menus, questions, text prompts, messages,
    file choosers and work put off to the message loop.

    The controller decides what to show and what each answer does; this
    interface only shows it and hands the answer back. Tests put a recorder
    in its place that answers synchronously, so the decisions run headless.

    Every answer arrives later on the message thread (or at once, from a
    recorder); a handler that needs the window must hold a SafePointer. */
class WindowEffects
{
public:
    virtual ~WindowEffects() = default;

    /** Shows `menu`; `chosen` gets the picked item's id, 0 when dismissed. */
    virtual void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                           std::function<void (int chosen)> chosen) = 0;

    struct Question
    {
        juce::String title;
        juce::String message;
        /** Left to right as shown; the first one is the default (Return). */
        juce::StringArray buttons;
    };

    /** Asks `question`; `answered` gets the index of the button pressed,
        -1 when the box was closed without one (Escape). */
    virtual void ask (const Question& question, std::function<void (int button)> answered) = 0;

    /** Asks for one line of text under `question`, starting with `initial`;
        `secret` hides the typing (PINs). `answered` gets the button index
        (-1 on Escape) and the text as typed. */
    virtual void askText (const Question& question, const juce::String& initial, bool secret,
                          std::function<void (int button, const juce::String& text)> answered) = 0;

    /** A message with a single OK button that nothing waits for. */
    virtual void showMessage (const juce::String& title, const juce::String& message) = 0;

    struct FileRequest
    {
        juce::String title;
        juce::File initial;
        juce::String patterns;   ///< e.g. "*.pondera"; empty for any file
        bool save = false;
        bool folders = false;
    };

    /** Opens a file chooser; `chosen` gets the file, or File() on Cancel.
        A new request replaces (and so closes) the one still open. */
    virtual void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> chosen) = 0;

    /** Runs `work` on the message thread after the current event. */
    virtual void later (std::function<void()> work) = 0;

    /** One labelled text field of a form. */
    struct Field
    {
        juce::String name;
        juce::String label;
        juce::String initial;
        bool secret = false;   ///< hides the typing (PINs)
    };

    /** Asks `question` with several text fields; `answered` gets the button
        index (-1 on Escape) and the fields' texts in their order. */
    virtual void askFields (const Question& question, const std::vector<Field>& fields,
                            std::function<void (int button, const juce::StringArray& texts)> answered) = 0;

    /** Shows `content` in a call-out box pointing at `area` (in `parent`'s
        coordinates); the box owns the content and deletes it when it closes. */
    virtual void showCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                              juce::Component* parent) = 0;
};

/** The real screen: JUCE's popup menus, alert windows and file choosers. */
std::unique_ptr<WindowEffects> makeScreenEffects();
} // namespace cindral
