#pragma once

#include "ui/main/WindowEffects.h"

#include <deque>
#include <vector>

namespace main_test
{
/** Stands in for the screen: keeps every request with its answer function,
    so a test reads what would have been shown and answers it by hand.
    Questions and text prompts take their answers from `answers` when one
    is queued (the request is still recorded); otherwise they wait. */
class RecordedEffects final : public cindral::WindowEffects
{
public:
    struct Menu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> chosen;
    };
    struct Asked
    {
        Question question;
        juce::String initial;
        bool text = false;
        bool secret = false;
        std::function<void (int, const juce::String&)> answered;
    };
    struct Answer
    {
        int button = 0;
        juce::String text;
    };
    struct FileAsked
    {
        FileRequest request;
        std::function<void (const juce::File&)> chosen;
    };

    std::vector<Menu> menus;
    std::vector<Asked> questions;
    std::vector<std::pair<juce::String, juce::String>> messages;
    std::vector<FileAsked> files;
    std::vector<std::function<void()>> pending;
    std::deque<Answer> answers;

    void showMenu (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                   std::function<void (int)> chosen) override
    {
        menus.push_back ({ menu, options, std::move (chosen) });
    }

    void ask (const Question& question, std::function<void (int)> answered) override
    {
        record ({ question, {}, false, false,
                  [answered = std::move (answered)] (int b, const juce::String&) { if (answered) answered (b); } });
    }

    void askText (const Question& question, const juce::String& initial, bool secret,
                  std::function<void (int, const juce::String&)> answered) override
    {
        record ({ question, initial, true, secret, std::move (answered) });
    }

    void showMessage (const juce::String& title, const juce::String& message) override
    {
        messages.emplace_back (title, message);
    }

    void chooseFile (const FileRequest& request, std::function<void (const juce::File&)> chosen) override
    {
        files.push_back ({ request, std::move (chosen) });
    }

    void later (std::function<void()> work) override
    {
        pending.push_back (std::move (work));
    }

    /** A window that was never on the screen, followed as its opener drives
        it: close() (or a test, as Escape would) ends it and runs what was to
        run when it went. The view stays here to be read. */
    struct FollowedWindow final : OpenedWindow
    {
        bool open = true;
        int closeCalls = 0;
        std::vector<std::function<void()>> onClosed;

        void close() override
        {
            ++closeCalls;
            if (! open)
                return;
            open = false;
            auto calls = std::move (onClosed);
            for (auto& call : calls)
                call();
        }
        bool isOpen() const override { return open; }
        void whenClosed (std::function<void()> closed) override
        {
            if (closed)
                onClosed.push_back (std::move (closed));
        }
        juce::Component* desktopWindow() override { return nullptr; }
    };

    struct Window
    {
        std::unique_ptr<juce::Component> view;
        WindowRequest request;
        std::shared_ptr<FollowedWindow> followed;
    };
    /** Views asked to open in windows of their own, kept here instead. */
    std::vector<Window> windows;

    std::shared_ptr<OpenedWindow> openWindow (std::unique_ptr<juce::Component> view, const WindowRequest& request) override
    {
        auto followed = std::make_shared<FollowedWindow>();
        windows.push_back ({ std::move (view), request, followed });
        return followed;
    }

    struct CallOut
    {
        std::unique_ptr<juce::Component> content;
        juce::Rectangle<int> area;
        juce::Component* parent = nullptr;
    };
    std::vector<CallOut> callOuts;

    void showCallOut (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                      juce::Component* parent) override
    {
        callOuts.push_back ({ std::move (content), area, parent });
    }

    /** Runs what was put off, including what that work puts off in turn. */
    void runPending()
    {
        while (! pending.empty())
        {
            auto work = std::move (pending.front());
            pending.erase (pending.begin());
            if (work)
                work();
        }
    }

    /** Picks `id` in the last menu shown (0 dismisses it). */
    void choose (int id)
    {
        auto chosen = menus.back().chosen;
        if (chosen)
            chosen (id);
    }

    /** Answers the last question still waiting. */
    void answer (int button, const juce::String& text = {})
    {
        auto answered = questions.back().answered;
        if (answered)
            answered (button, text);
    }

    /** Every item of `menu` and its sub-menus, depth first, as shown. */
    static std::vector<juce::PopupMenu::Item> items (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> all;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            all.push_back (it.getItem());
        return all;
    }

    struct FormAsked
    {
        Question question;
        std::vector<Field> fields;
        std::function<void (int, const juce::StringArray&)> answered;
    };
    std::vector<FormAsked> forms;

    void askFields (const Question& question, const std::vector<Field>& fields,
                    std::function<void (int, const juce::StringArray&)> answered) override
    {
        forms.push_back ({ question, fields, std::move (answered) });
    }

    /** Answers the last form shown with `texts`, one per field. */
    void answerForm (int button, const juce::StringArray& texts)
    {
        auto answered = forms.back().answered;
        if (answered)
            answered (button, texts);
    }

    struct Delayed
    {
        int ms = 0;
        std::function<void()> work;
    };
    /** Work asked for after a delay, with its delay, in the order asked. */
    std::vector<Delayed> delayed;
    /** When set, delayed work waits in `delayed` for the test to run it by
        hand; otherwise it is recorded and also runs on the real timer. */
    bool holdDelays = false;

    void afterDelay (int ms, std::function<void()> work) override
    {
        if (holdDelays)
        {
            delayed.push_back ({ ms, std::move (work) });
            return;
        }
        delayed.push_back ({ ms, {} });
        juce::Timer::callAfterDelay (ms, std::move (work));
    }

    /** Another thread's hand-over is not the window's own deferred work:
        it goes to the real message loop, as in the product (and may come
        from any thread, which the recorded lists could not take). */
    void fromOtherThread (std::function<void()> work) override
    {
        juce::MessageManager::callAsync (std::move (work));
    }

    /** The clocks and the keyboard: the desktop's own until a test fixes them. */
    std::function<double()> clock { [] { return juce::Time::getMillisecondCounterHiRes(); } };
    std::function<bool (int keyCode)> keyDown { [] (int code) { return juce::KeyPress::isKeyCurrentlyDown (code); } };
    std::function<juce::Time()> timeOfDay { [] { return juce::Time::getCurrentTime(); } };

    double clockMs() override { return clock(); }
    bool keyIsDown (int keyCode) override { return keyDown (keyCode); }
    juce::Time localTime() override { return timeOfDay(); }

    /** Folders the window asked the file manager to show; none is opened. */
    std::vector<juce::File> revealed;

    void revealFolder (const juce::File& folder) override { revealed.push_back (folder); }

    /** How often the window asked the application to quit; nothing quits. */
    int quits = 0;

    void quitApplication() override { ++quits; }

private:
    void record (Asked asked)
    {
        questions.push_back (asked);
        if (! answers.empty())
        {
            const auto a = answers.front();
            answers.pop_front();
            if (asked.answered)
                asked.answered (a.button, a.text);
        }
    }
};
} // namespace main_test
