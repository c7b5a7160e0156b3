// The screen's side of WindowEffects: JUCE's own menus, alert windows, file
// choosers and timers, each answered asynchronously on the message thread,
// and the desktop's own clocks, keyboard and file manager.

#include "ui/main/WindowEffects.h"

#include "platform/FileManager.h"
#include "ui/setup/SetupWindows.h"

namespace cindral
{
namespace
{
    /** A dialog window launched to delete itself when it is dismissed. */
    class ScreenWindow final : public WindowEffects::OpenedWindow
    {
    public:
        // The window deletes itself, so it is held through a SafePointer, which turns null at that
        // moment; the other methods test it instead of keeping a state of their own.
        explicit ScreenWindow (juce::DialogWindow* shown) : window (shown) {}

        void close() override
        {
            if (window == nullptr)
                return;
            // A modal window is ended through its modal state, so that callbacks attached by
            // whenClosed run and the window then deletes itself. Only a window that isn't modal
            // has to be deleted by hand.
            if (window->isCurrentlyModal (false))
            {
                window->exitModalState (0);
                return;
            }
            // Deleting the window deletes the view, which may be the caller:
            // let the call return first.
            juce::MessageManager::callAsync ([gone = window]
            {
                // `gone` is a SafePointer copy: if the window has gone by another way before this
                // runs, it gives null and the delete does nothing.
                delete gone.getComponent();
            });
        }

        bool isOpen() const override { return window != nullptr; }

        void whenClosed (std::function<void()> closed) override
        {
            // For a window already gone `closed` is dropped, not called, so a caller that needs
            // the call has to attach it while the window is open.
            if (window == nullptr || ! closed)
                return;
            // Hangs on the window's modal state and runs when that ends; the result code is
            // ignored, so every way of dismissing it looks the same.
            juce::ModalComponentManager::getInstance()->attachCallback (window, juce::ModalCallbackFunction::create (
                [closed = std::move (closed)] (int) { closed(); }));
        }

        juce::Component* desktopWindow() override { return window.getComponent(); }

    private:
        juce::Component::SafePointer<juce::DialogWindow> window;
    };

    class ScreenEffects final : public WindowEffects
    {
    public:
        void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                       std::function<void (int)> chosen) override
        {
            // showMenuAsync isn't const, so it is called on a copy of the caller's menu.
            // Dismissing the menu without a choice gives id 0, which therefore can't serve as an
            // item's id.
            juce::PopupMenu copy (menu);
            copy.showMenuAsync (options, [chosen = std::move (chosen)] (int id)
            {
                if (chosen)
                    chosen (id);
            });
        }

        void ask (const Question& question, std::function<void (int)> answered) override
        {
            // A question without a text field; the empty text that run hands back is dropped here.
            run (question, {}, false, false,
                 [answered = std::move (answered)] (int button, const juce::String&)
                 {
                     if (answered)
                         answered (button);
                 });
        }

        void askText (const Question& question, const juce::String& initial, bool secret,
                      std::function<void (int, const juce::String&)> answered) override
        {
            run (question, initial, true, secret, std::move (answered));
        }

        void showMessage (const juce::String& title, const juce::String& message) override
        {
            // Returns at once, and with no callback given nobody learns when the box is dismissed.
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, message, {}, nullptr, nullptr);
        }

        void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> chosen) override
        {
            // Replacing the held chooser closes the one still open: one at a time.
            chooser = std::make_unique<juce::FileChooser> (request.title, request.initial, request.patterns);
            int flags = request.save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                     : juce::FileBrowserComponent::openMode;
            // Either files or folders can be picked, not both: a save request without `folders`
            // gives saveMode, warnAboutOverwriting and canSelectFiles.
            flags |= request.folders ? juce::FileBrowserComponent::canSelectDirectories
                                     : juce::FileBrowserComponent::canSelectFiles;
            // launchAsync returns while the dialog is still open, so the chooser has to outlive
            // this call; that is why it is a member and not a local.
            chooser->launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& fc)
            {
                // Cancelling still calls back, with an empty File, which the receiver has to test
                // for.
                if (chosen)
                    chosen (fc.getResult());
            });
        }

        void later (std::function<void()> work) override
        {
            // The work runs in a later turn of the message loop, so the caller has returned by
            // then and what it captured must still be valid or be checked.
            juce::MessageManager::callAsync (std::move (work));
        }

        void askFields (const Question& question, const std::vector<Field>& fields,
                        std::function<void (int, const juce::StringArray&)> answered) override
        {
            // A raw pointer because the box owns itself once enterModalState is told to delete it
            // on dismissal. The callback runs before that deletion and may still read the fields.
            auto* box = new juce::AlertWindow (question.title, question.message, juce::MessageBoxIconType::NoIcon);
            for (const auto& f : fields)
            {
                // A field with choices becomes a combo box, one without a text editor. Both are
                // found again by name, so names must differ within one question.
                if (f.choices.isEmpty())
                {
                    box->addTextEditor (f.name, f.initial, f.label, f.secret);
                    continue;
                }
                box->addComboBox (f.name, f.choices, f.label);
                // An initial value that isn't among the choices gives index -1, which jmax raises
                // to 0: the first choice is selected.
                box->getComboBoxComponent (f.name)->setSelectedItemIndex (juce::jmax (0, f.choices.indexOf (f.initial)),
                                                                           juce::dontSendNotification);
            }
            addButtons (*box, question.buttons);
            // `fields` is captured by value, since the caller's vector may be gone when the answer
            // comes.
            box->enterModalState (true, juce::ModalCallbackFunction::create (
                [box, fields, answered = std::move (answered)] (int result)
                {
                    juce::StringArray texts;
                    // Texts are added in the order of the fields, so texts[i] belongs to
                    // fields[i].
                    for (const auto& f : fields)
                    {
                        auto* combo = f.choices.isEmpty() ? nullptr : box->getComboBoxComponent (f.name);
                        texts.add (combo != nullptr ? combo->getText() : box->getTextEditorContents (f.name));
                    }
                    // Button values count from 1 and answers from 0: the second button returns 2
                    // and is answered as 1, Escape returns 0 and is answered as -1. The texts are
                    // passed on in each case, so the receiver must look at the button first.
                    if (answered)
                        answered (result - 1, texts);
                }), true);
            // Comes after enterModalState because only a component on screen can take the focus.
            // The cast gives both branches one pointer type.
            if (! fields.empty())
                focus (fields.front().choices.isEmpty() ? static_cast<juce::Component*> (box->getTextEditor (fields.front().name))
                                                        : box->getComboBoxComponent (fields.front().name));
        }

        std::shared_ptr<OpenedWindow> openWindow (std::unique_ptr<juce::Component> view, const WindowRequest& request) override
        {
            // The view's ownership passes on to the launch. The returned handle only watches the
            // window, so dropping it doesn't close it.
            return std::make_shared<ScreenWindow> (setupwindows::launchOwned (std::move (view), request.title, request.centreOver,
                                                                              request.resizable, request.limits));
        }

        void showCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                          juce::Component* parent) override
        {
            // The call-out box takes over the content and deletes itself when dismissed. `area` is
            // relative to `parent`, or in screen coordinates when that is null.
            juce::CallOutBox::launchAsynchronously (std::move (content), area, parent);
        }

        void afterDelay (int ms, std::function<void()> work) override
        {
            // The delayed call can't be cancelled from here, so the work must check for itself
            // that what it uses still exists.
            juce::Timer::callAfterDelay (ms, std::move (work));
        }

        void fromOtherThread (std::function<void()> work) override
        {
            // callAsync may be called from any thread; it only posts the work, which then runs on
            // the message thread.
            juce::MessageManager::callAsync (std::move (work));
        }

        // Counts milliseconds for measuring intervals; it is no time of day, which localTime
        // gives.
        double clockMs() override { return juce::Time::getMillisecondCounterHiRes(); }

        bool keyIsDown (int keyCode) override { return juce::KeyPress::isKeyCurrentlyDown (keyCode); }

        juce::Time localTime() override { return juce::Time::getCurrentTime(); }

        void revealFolder (const juce::File& folder) override { platform::showInFileManager (folder); }

        void quitApplication() override
        {
            // A request, not an exit: the application decides what to do with it, so code after
            // this call may still run.
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        }

    private:
        static constexpr const char* textField = "text";

        // The common path of ask and askText. The text is read back only when an editor was added,
        // otherwise an empty string goes out.
        static void run (const Question& question, const juce::String& initial, bool withText, bool secret,
                         std::function<void (int, const juce::String&)> answered)
        {
            auto* box = new juce::AlertWindow (question.title, question.message, juce::MessageBoxIconType::NoIcon);
            if (withText)
                box->addTextEditor (textField, initial, {}, secret);
            addButtons (*box, question.buttons);
            box->enterModalState (true, juce::ModalCallbackFunction::create (
                [box, withText, answered = std::move (answered)] (int result)
                {
                    const auto text = withText ? box->getTextEditorContents (textField) : juce::String();
                    if (answered)
                        answered (result - 1, text);
                }), true);
            if (withText)
                focus (box->getTextEditor (textField));
        }

        /** Typing goes into the first field: without the focus there the
            keys reach the box itself, and Return sends the fields as they
            were (empty). */
        static void focus (juce::Component* field)
        {
            if (field != nullptr)
                field->grabKeyboardFocus();
        }

        static void addButtons (juce::AlertWindow& box, const juce::StringArray& buttons)
        {
            // The first button also answers to Return, so the order decides the default. With {
            // "Replace", "Cancel" } the buttons return 1 and 2, which the callbacks turn into 0
            // and 1.
            for (int i = 0; i < buttons.size(); ++i)
            {
                // AlertWindow hands back the button's return value; 0 is
                // reserved for Escape, so buttons count from 1.
                const auto key = i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress();
                box.addButton (buttons[i], i + 1, key);
            }
        }

        std::unique_ptr<juce::FileChooser> chooser;
    };
} // namespace

std::unique_ptr<WindowEffects> makeScreenEffects()
{
    return std::make_unique<ScreenEffects>();
}
} // namespace cindral
