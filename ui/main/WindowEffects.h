#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace cindral
{
/** Everything the main window's controller asks of the screen that waits for
    the user or outlives the call: menus, questions, text prompts, messages,
    file choosers, call-outs and work put off to the message loop or a
    timer; and what it reads of the desktop (the clocks, the keys held down)
    or starts there (the file manager). The controller does none of these
    around it.

    The controller decides what to show and what each answer does; this
    interface only shows it and hands the answer back. Tests put a recorder
    in its place that answers synchronously, so the decisions run headless.

    Every answer arrives later on the message thread (or at once, from a
    recorder); a handler that needs the window must hold a SafePointer (a
    part of the window: a WeakReference to itself). */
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
        /** When not empty, a list to choose from instead of a text field:
            `initial` names the item shown first, and the answer's text is
            the item chosen. */
        juce::StringArray choices;
    };

    /** Asks `question` with several text fields; `answered` gets the button
        index (-1 on Escape) and the fields' texts in their order. */
    virtual void askFields (const Question& question, const std::vector<Field>& fields,
                            std::function<void (int button, const juce::StringArray& texts)> answered) = 0;

    struct WindowRequest
    {
        juce::String title;
        juce::Component* centreOver = nullptr;
        bool resizable = false;
        /** x, y the least and width, height the most size; empty for none. */
        juce::Rectangle<int> limits;
    };

    /** A window openWindow opened, as its opener drives it afterwards. It
        may be kept after the window has gone: then it does nothing. */
    class OpenedWindow
    {
    public:
        virtual ~OpenedWindow() = default;

        /** Closes the window as its Done button would, and the view with it. */
        virtual void close() = 0;

        /** Whether the window is still there. */
        virtual bool isOpen() const = 0;

        /** `closed` runs once the window has gone, however it went (close(),
            Escape, its close button). */
        virtual void whenClosed (std::function<void()> closed) = 0;

        /** The window on the desktop, for what must delete it at once (the
            window's teardown); null when none is on the desktop (a recorder). */
        virtual juce::Component* desktopWindow() = 0;
    };

    /** Opens `view` as the owned content of a dialog window of its own (the
        theme's panel colour, centred over `centreOver`, Escape closes it,
        native title bar, no corner resizer) that deletes itself, and the
        view, when it closes. Returns the window as its opener drives it
        (never null; a recorder keeps the view instead and follows it). */
    virtual std::shared_ptr<OpenedWindow> openWindow (std::unique_ptr<juce::Component> view, const WindowRequest& request) = 0;

    /** Shows `content` in a call-out box pointing at `area` (in `parent`'s
        coordinates); the box owns the content and deletes it when it closes. */
    virtual void showCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                              juce::Component* parent) = 0;

    /** Runs `work` on the message thread once `ms` milliseconds have passed
        (a device settling, the launch repair's restart, the room learn). */
    virtual void afterDelay (int ms, std::function<void()> work) = 0;

    /** Hands `work` from another thread (the MIDI input's) to the message
        thread. The one operation that may be called off the message thread;
        a recorder passes it to the real message loop too, so that a test sees
        it run when it pumps messages, as the product does. */
    virtual void fromOtherThread (std::function<void()> work) = 0;

    /** A steady millisecond clock: how long a user key was held, how quickly
        it was pressed again. */
    virtual double clockMs() = 0;

    /** Whether the key with `keyCode` is held down at this moment (an F key's
        release, which JUCE reports only as a change of the key state). */
    virtual bool keyIsDown (int keyCode) = 0;

    /** The local time of day, which names a take's folder. */
    virtual juce::Time localTime() = 0;

    /** Shows `folder` in the desktop's file manager. */
    virtual void revealFolder (const juce::File& folder) = 0;

    /** Asks the application to quit, as the system's own quit command does:
        the usual shutdown follows (autosave, device state, marker). */
    virtual void quitApplication() = 0;
};

/** The real screen: JUCE's popup menus, alert windows and file choosers. */
std::unique_ptr<WindowEffects> makeScreenEffects();
} // namespace cindral
