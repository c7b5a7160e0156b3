/*
 * Shows one notice at a time and keeps at most one more waiting behind it. show() asks
 * notices::arrive which of the two goes on screen, and display() builds the buttons and the
 * countdown for that one. The close button, an action, the timer and takeStarted() all leave
 * through hide(), which brings up the waiting notice if there is one and makes the banner
 * invisible only if not. Static helpers compute the geometry for resized() and paint().
 */
#include "ui/RouteBanner.h"

#include "halvoui/Fonts.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <algorithm>

namespace cindral
{
namespace
{
constexpr int sideInset = 12, topInset = 8;
constexpr int closeWidth = 30, gap = 8;
// Added once to the label's text width, for both sides together.
constexpr int labelPadding = 34;
constexpr int textLeft = 20, textGapToButtons = 12;

int labelWidth (const juce::String& label)
{
    return (int) halvoui::font (halvoui::FontKind::medium, 13.0f).getStringWidthFloat (label);
}

int titleWidth (const juce::String& title)
{
    return (int) halvoui::font (halvoui::FontKind::semiBold, 14.0f).getStringWidthFloat (title);
}

/** Takes up to `amount` pixels off the right of `area` and returns them. */
juce::Rectangle<int> takeRight (juce::Rectangle<int>& area, int amount)
{
    return area.removeFromRight (juce::jmin (amount, area.getWidth()));
}
} // namespace

RouteBanner::RouteBanner()
{
    close.setButtonText (juce::String::charToString ((juce::juce_wchar) 0x00D7));
    close.setTooltip ("Close");
    close.onClick = [this] { hide(); };
    addAndMakeVisible (close);
    setVisible (false);
}

RouteBanner::~RouteBanner() = default;

juce::Colour RouteBanner::toneColour (Tone t)
{
    switch (t)
    {
        case green: return theme::colour::green;
        case amber: return theme::colour::amber;
        case brass:
        default:    return theme::colour::brass;
    }
}

void RouteBanner::show (Tone newTone, const juce::String& newTitle, const juce::String& newDetail,
                        std::vector<Action> actions, int seconds, notices::Kind kind)
{
    // The arrival time is taken here and not in display(), so that time spent waiting counts.
    Notice notice { newTone, newTitle, newDetail, std::move (actions), seconds, kind, juce::Time::getMillisecondCounter() };
    // Amber is a problem that needs the user now: it is never held back.
    switch (notices::arrive (isVisible(), current.kind, kind, newTone == amber))
    {
        case notices::Arrival::waits:
            // There is room for one: a notice already waiting is replaced.
            waiting = std::move (notice);
            return;
        case notices::Arrival::showCurrentWaits:
            // Steps back with its first arrival time, which display() checks when it returns.
            waiting = current;
            break;
        case notices::Arrival::show:
            break;
    }
    display (std::move (notice));
}

void RouteBanner::takeStarted()
{
    // One waiting behind a problem must not come back after it either.
    if (waiting && notices::endsWithNewTake (true, waiting->kind))
        waiting.reset();
    // Comes after the waiting notice has been dropped, because hide() puts whatever still waits on
    // screen.
    if (notices::endsWithNewTake (isVisible(), current.kind))
        hide();
}

void RouteBanner::display (Notice notice)
{
    tone = notice.tone;
    title = notice.title;
    detail = notice.detail;
    // The painted detail is cut to one line, so the tooltip carries it in full.
    setTooltip (detail);

    // A show() called from an action's own callback would otherwise delete
    // the button whose click is still on the stack.
    for (int i = buttons.size(); --i >= 0;)
    {
        // Hands the button over without deleting it; the retired list owns it until the message
        // below runs.
        auto* old = buttons.removeAndReturn (i);
        removeChildComponent (old);
        retired.emplace_back (old);
    }
    if (! retired.empty())
        juce::MessageManager::callAsync ([banner = juce::Component::SafePointer<RouteBanner> (this)] {
            // The banner may be deleted before the message arrives; its retired buttons went with
            // it then.
            if (banner != nullptr)
                banner->retired.clear();
        });

    // An offer that no longer applies is not made: a notice that waited
    // behind another for longer than its own time comes back as news only.
    const bool timeRanOut = notice.seconds >= 1
                         && juce::Time::getMillisecondCounter() - notice.arrivedMs >= (juce::uint32) notice.seconds * 1000u;
    // Only actions with a stillApplies can be dropped. With 8 seconds, a notice that arrived at
    // 1000 ms and comes up at 9000 has run out, and its Undo goes without being asked. The
    // unsigned subtraction stays right when the millisecond counter wraps.
    notice.actions.erase (std::remove_if (notice.actions.begin(), notice.actions.end(), [timeRanOut] (const Action& action)
                                          {
                                              return action.stillApplies && (timeRanOut || ! action.stillApplies());
                                          }),
                          notice.actions.end());

    for (size_t i = 0; i < notice.actions.size(); ++i)
    {
        auto* button = buttons.add (new juce::TextButton (notice.actions[i].label));
        // Decided after the erase, so if the first offer lapsed the next action gets the primary
        // look.
        if (i == 0)
            button->getProperties().set (CindralLookAndFeel::primaryButton, true);

        button->onClick = [this, callback = notice.actions[i].callback] {
            // The callback may show a new banner, which replaces this button
            // and its click handler: run a copy that lives on this stack.
            const auto run = callback;
            // Hiding comes first: done after the callback, it would take away a banner the
            // callback had just shown. It can also bring up the waiting notice and so replace this
            // button, which the copy above survives too.
            hide();
            if (run)
                run();
        };
        addAndMakeVisible (button);
    }

    if (notice.seconds >= 1)
        startTimer (notice.seconds * 1000);
    else
        stopTimer();
    // The move empties notice, so it waits until the buttons and the timer have been set up from
    // it.
    current = std::move (notice);

    const bool wasVisible = isVisible();
    setVisible (true);
    // The banner's own size may not have changed, so nothing else would give the new buttons their
    // bounds.
    resized();
    repaint();

    // Called last, so that the handler finds the new notice complete. One notice replacing another
    // is no change of visibility.
    if (! wasVisible && onVisibilityChange)
        onVisibilityChange();
}

void RouteBanner::hide()
{
    stopTimer();
    // Hiding a hidden banner must not report a change a second time.
    if (! isVisible())
        return;

    // What waited behind the notice that goes takes its place, with its
    // full time: it was never seen.
    if (waiting)
    {
        auto next = std::move (*waiting);
        // Emptied, or the next hide() would bring the same notice back.
        waiting.reset();
        display (std::move (next));
        return;
    }
    // Keeps getKind() from reporting a take-ended notice that is no longer shown.
    current.kind = notices::Kind::ordinary;
    setVisible (false);
    if (onVisibilityChange)
        onVisibilityChange();
}

void RouteBanner::timerCallback()
{
    hide();
}

RouteBanner::Layout RouteBanner::layoutFor (int width, int height, const std::vector<int>& labelWidths)
{
    auto area = juce::Rectangle<int> (sideInset, topInset,
                                      juce::jmax (0, width - 2 * sideInset), juce::jmax (0, height - 2 * topInset));
    Layout layout;
    layout.close = takeRight (area, closeWidth);
    takeRight (area, gap);

    layout.actions.resize (labelWidths.size());
    // Goes from the last action to the first, since space is taken from the right; on screen they
    // keep their order. At width 600 with labels of 40 and 50, close takes 558 to 588, the second
    // action 466 to 550 and the first 384 to 458. When space runs out, widths fall to zero.
    for (size_t i = labelWidths.size(); i-- > 0;)
    {
        layout.actions[i] = takeRight (area, labelWidths[i] + labelPadding);
        takeRight (area, gap);
    }
    return layout;
}

RouteBanner::TextBoxes RouteBanner::textBoxesFor (int height, int leftmostButtonX, int titleTextWidth)
{
    auto area = juce::Rectangle<int> (textLeft, 0, juce::jmax (0, leftmostButtonX - textGapToButtons - textLeft), height);
    TextBoxes boxes;
    // The extra 14 pixels part the title from the detail. With the leftmost button at 384 there
    // are 352 pixels from x 20: a title of 100 takes 114, and the detail gets 238.
    boxes.title = area.removeFromLeft (juce::jmin (titleTextWidth + 14, area.getWidth()));
    boxes.detail = area;
    return boxes;
}

void RouteBanner::resized()
{
    std::vector<int> widths;
    for (auto* button : buttons)
        widths.push_back (labelWidth (button->getButtonText()));

    const auto layout = layoutFor (getWidth(), getHeight(), widths);
    close.setBounds (layout.close);
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (layout.actions[(size_t) i]);
}

void RouteBanner::paintPanel (juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour tone)
{
    // The half-pixel inset puts the one-pixel outline on whole pixels, so it stays sharp.
    const auto body = juce::Rectangle<float> ((float) bounds.getX() + 0.5f, (float) bounds.getY() + 0.5f,
                                              juce::jmax (0.0f, (float) bounds.getWidth() - 1.0f),
                                              juce::jmax (0.0f, (float) bounds.getHeight() - 1.0f));

    g.setColour (theme::colour::raised);
    g.fillRoundedRectangle (body, 8.0f);
    // The tone is laid over the raised colour at about a tenth of full strength, then the edge at
    // about half, and the solid stripe goes last to cover the edge on the left.
    g.setColour (tone.withAlpha ((juce::uint8) 0x1a));
    g.fillRoundedRectangle (body, 8.0f);
    g.setColour (tone.withAlpha ((juce::uint8) 0x8c));
    g.drawRoundedRectangle (body, 8.0f, 1.0f);
    g.setColour (tone);
    g.fillRoundedRectangle ({ body.getX(), body.getY(), 5.0f, body.getHeight() }, 2.5f);
}

void RouteBanner::paint (juce::Graphics& g)
{
    paintPanel (g, getLocalBounds(), toneColour (tone));

    // Starting from the close button lets the text run up to it when there are no actions.
    int leftmost = close.getX();
    for (auto* button : buttons)
        leftmost = juce::jmin (leftmost, button->getX());

    const auto boxes = textBoxesFor (getHeight(), leftmost, titleWidth (title));

    g.setColour (theme::colour::text);
    g.setFont (halvoui::font (halvoui::FontKind::semiBold, 14.0f));
    g.drawText (title, boxes.title, juce::Justification::centredLeft, true);

    g.setColour (theme::colour::text2);
    g.setFont (halvoui::font (halvoui::FontKind::regular, 13.0f));
    g.drawText (detail, boxes.detail, juce::Justification::centredLeft, true);
}
} // namespace cindral
