/*
 * Shows the pages for setting up a desk over the network and leaves the work itself to `state`, a
 * deskpanel::Core. Clicks call the core, and its onChanged callback runs refresh, which copies the
 * core's page and texts into the child components, updates the footer buttons, lays everything out
 * and repaints. paint reads the same core and draws headings, cards and progress around those
 * components, so the positions in paint and resized have to agree. Between changes a timer
 * repaints the panel, which keeps the progress bar moving.
 */
#include "ui/WingPanel.h"

#include "desk/DeskMemory.h"
#include "halvoui/Fonts.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

namespace cindral
{
namespace
{
namespace colour = theme::colour;
using halvoui::FontKind;

// The switch has no default label, so compilers can warn when a new tone is not handled. The text
// tone leaves the switch and takes the final return.
juce::Colour toneColour (deskpanel::Tone tone)
{
    switch (tone)
    {
        case deskpanel::Tone::green: return colour::greenText;
        case deskpanel::Tone::quiet: return colour::text3;
        case deskpanel::Tone::amber: return colour::amber;
        case deskpanel::Tone::text: break;
    }
    return colour::text;
}

// Written as UTF-8 bytes and read with fromUTF8, because juce::String's plain char constructor
// expects ASCII.
const juce::String arrow = juce::String::fromUTF8 ("  \xe2\x86\x92  ");
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

// Turns a negative width or height into zero, so subtracting margins in a very small panel gives
// an empty rectangle.
juce::Rectangle<float> clampRect (float x, float y, float w, float h)
{
    return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
}
} // namespace

// Each line takes a 26 px row, starting 4 px down; resized computes the component's height from
// the same figures. A header sits 8 px lower within its row, closer to the lines that follow it.
void WingPanel::Lines::paint (juce::Graphics& g)
{
    float y = 4.0f;
    for (const auto& line : lines)
    {
        g.setColour (toneColour (line.tone));
        if (line.header)
            theme::drawTracked (g, line.text.toUpperCase(), { 0.0f, y + 8.0f, (float) getWidth(), 16.0f },
                                halvoui::font (FontKind::semiBold, 11.0f), 0.08f, juce::Justification::centredLeft);
        else
        {
            g.setFont (halvoui::font (FontKind::regular, 13.5f));
            g.drawText (line.text, clampRect (0.0f, y, (float) getWidth() - 8.0f, 26.0f), juce::Justification::centredLeft, true);
        }
        y += 26.0f;
    }
}

// Takes ownership of `desk` and hands it to the core. The core is created first because the saved
// address, the channel choices, the card texts and the layout are all read from it or its desk.
WingPanel::WingPanel (juce::PropertiesFile& settings, int hostChannels, std::unique_ptr<remote::Desk> desk, int port)
{
    state = std::make_unique<deskpanel::Core> (settings, hostChannels, std::move (desk), port);
    auto& d = *state->desk;
    const auto prefix = d.settingsPrefix();

    ipField.setTextToShowWhenEmpty ("e.g. 192.168.1.19", colour::text3);
    ipField.setColour (juce::TextEditor::backgroundColourId, colour::well);
    ipField.setColour (juce::TextEditor::outlineColourId, colour::line2);
    // The cast selects the withAlpha overload that takes 0 to 255; the float overload takes 0 to
    // 1.
    ipField.setColour (juce::TextEditor::focusedOutlineColourId, colour::brass.withAlpha ((juce::uint8) 0x99));
    ipField.setColour (juce::TextEditor::textColourId, colour::text);
    // The false argument keeps the field from sending a change message for text the user did not
    // type.
    ipField.setText (settings.getValue (prefix + ".ip"), false);
    ipField.setFont (halvoui::font (FontKind::regular, 14.0f));
    // setFont only affects text added later, so the address already in the field is restyled
    // separately.
    ipField.applyFontToAllText (halvoui::font (FontKind::regular, 14.0f));
    ipField.setIndents (10, 0);
    ipField.setJustification (juce::Justification::centredLeft);
    ipField.onReturnKey = [this] { state->search (ipField.getText()); };
    connectButton.onClick = [this] { state->search (ipField.getText()); };
    // Clears the field first, so the new search does not use the address typed there.
    searchAgainButton.onClick = [this]
    {
        ipField.clear();
        state->search ({});
    };

    // The item id is the channel count itself, so the selected id can go straight to
    // setLastChannel. Id 0 means that nothing is selected, and onChange ignores it.
    for (int n : d.lastChannelChoices())
        lastChannelBox.addItem ("Channels 1 to " + juce::String (n), n);
    lastChannelBox.onChange = [this]
    {
        if (lastChannelBox.getSelectedId() > 0)
            state->setLastChannel (lastChannelBox.getSelectedId());
    };

    const auto shown = state->shownFamily();
    mirrorCard.setButtonText (shown + arrow + "Pondera");
    mirrorCard.setTooltip ("Make Pondera's strips match the desk exactly: names, the " + d.ioWord()
                           + " channel each mic is on, the one it comes back on, mono or stereo each way. Nothing on the desk changes.");
    mirrorCard.onClick = [this] { startMode (Action::mirror); };
    pushCard.setButtonText ("Pondera" + arrow + shown);
    pushCard.setTooltip ("Send Pondera's strips to the desk: each channel listens to its strip's return. Shows the changes first.");
    pushCard.onClick = [this] { startMode (Action::push); };
    mainButton.getProperties().set (CindralLookAndFeel::primaryButton, true);

    // The false argument leaves ownership with the panel; the viewport must not delete `lines`.
    viewport.setViewedComponent (&lines, false);
    viewport.setScrollBarsShown (true, false);

    // The children are added hidden. refresh and updateButtons decide which ones a page shows.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &ipField, &connectButton, &searchAgainButton,
                                                                        &lastChannelBox, &mainButton, &secondButton,
                                                                        &closeButton, &mirrorCard, &pushCard, &viewport })
        addChildComponent (c);

    // Connected only once the children are set up, since refresh uses them all. setSize then runs
    // resized, which already reads the core's page.
    state->onChanged = [this] { refresh(); };
    setSize (640, 600);
    startTimer (66);
    // Comes last, so that the size, timer and callback are in place before the search reports
    // anything. It starts with the address remembered in the settings.
    state->search (ipField.getText());
}

WingPanel::~WingPanel()
{
    // The timer stops before the core goes away, because paint dereferences `state`.
    stopTimer();
    // Cleared before the core is destroyed, so that stopping a job cannot call refresh on a panel
    // that is being torn down.
    state->onChanged = nullptr;
    state.reset();  // stops a running job; its result is dropped
    // Detaches `lines` while both objects still exist, so the order in which the members are
    // destroyed does not matter.
    viewport.setViewedComponent (nullptr, false);
}

void WingPanel::startMode (Action a)
{
    state->startMode (a, ipField.getText());
}

// These forward to deskmemory and use only their arguments, not the panel's core or fields.
juce::String WingPanel::originalKey (const juce::String& p, const juce::String& s) { return deskmemory::originalKey (p, s); }
juce::String WingPanel::lastChannelKey (const juce::String& p, const juce::String& s) { return deskmemory::lastChannelKey (p, s); }
bool WingPanel::isSetUp (const juce::PropertiesFile& s) { return deskmemory::isSetUp (s); }
juce::String WingPanel::lastDeskName (const juce::PropertiesFile& s) { return deskmemory::lastDeskName (s); }
bool WingPanel::quickSwitch (const juce::PropertiesFile& s, bool through, juce::String& message)
{
    return deskmemory::quickSwitch (s, through, message);
}

// Runs about 15 times a second. The moving block in drawProgress follows the clock and the filled
// bar follows the core's progress value, and both are read only while painting.
void WingPanel::timerCallback()
{
    repaint();
}

// Rebuilds what the children show from the core's present page. It keeps no page state of its own,
// so it can run after any change.
void WingPanel::refresh()
{
    const auto page = state->page;
    // The old buttons go on every refresh; only the choose page makes new ones, one for each text.
    consoleButtons.clear();
    if (page == Page::choose)
    {
        const auto texts = state->consoleButtonTexts();
        for (int i = 0; i < texts.size(); ++i)
        {
            auto* b = consoleButtons.add (new juce::TextButton (texts[i]));
            // Button i belongs to console i, so both lists must have the same order. The console
            // is captured by value, and a later change to the list does not alter what this button
            // reads.
            b->onClick = [this, desk = state->consoles[(size_t) i]] { state->read (desk); };
            addAndMakeVisible (b);
        }
    }
    ipField.setVisible (page == Page::choose);
    connectButton.setVisible (page == Page::choose);
    searchAgainButton.setVisible (page == Page::choose);
    lastChannelBox.setVisible (page == Page::planning && state->planMode == 0);
    // Without dontSendNotification, showing the core's own value would run onChange and send it
    // back through setLastChannel.
    lastChannelBox.setSelectedId (state->lastChannel, juce::dontSendNotification);
    mirrorCard.setVisible (page == Page::status);
    pushCard.setVisible (page == Page::status);
    viewport.setVisible (page == Page::planning);
    lines.lines = state->lines();

    // Must run before resized, which skips hidden footer buttons and sizes the others by their
    // text.
    updateButtons();
    resized();
    repaint();
}

// Takes the three footer texts from the core and gives each button its action. An empty text hides
// the button.
void WingPanel::updateButtons()
{
    const auto f = state->footer();
    const auto page = state->page;
    auto fit = [] (juce::TextButton& b, const juce::String& text, std::function<void()> click)
    {
        b.setButtonText (text);
        b.onClick = std::move (click);
        b.setVisible (text.isNotEmpty());
    };
    // onClose is looked up at the click, so the owner may set it after the panel has been built.
    auto close = [this]
    {
        if (onClose)
            onClose();
    };
    fit (closeButton, f.close, close);
    fit (secondButton, f.second, [this] { state->second(); });
    // The main button's action depends on the page: try again after an error, switch mode on the
    // status page, match the strips when planning with planMode 2, and apply the plan in every
    // other case.
    std::function<void()> main;
    if (page == Page::error)
        main = [this] { state->tryAgain (ipField.getText()); };
    else if (page == Page::status)
        main = [this] { state->switchMode(); };
    else if (page == Page::planning && state->planMode == 2)
        main = [this] { state->matchStrips(); };
    else
        main = [this] { state->applyPlan(); };
    fit (mainButton, f.main, main);
}

// Places the children of the current page only; those of other pages keep their old bounds but are
// hidden. At 640 by 600 the body starts at x 24, y 110 and measures 592 by 408, the same area that
// paint calls `a`.
void WingPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    // In a very low panel the header gets its height first and the footer takes what is left.
    const int hh = juce::jmin (H, 92), fh = juce::jmin (H - hh, 64);

    auto row = juce::Rectangle<int> (24, H - fh + 14, juce::jmax (W - 48, 0), juce::jmax (fh - 28, 0));
    // Filled from the right, so the main button is outermost. A hidden button takes no room, and a
    // wide one is cut to what remains of the row.
    for (auto* b : { &mainButton, &secondButton, &closeButton })
    {
        if (! b->isVisible())
            continue;
        const int w = juce::jmin ((int) halvoui::font (FontKind::medium, 13.0f).getStringWidthFloat (b->getButtonText()) + 40,
                                  row.getWidth());
        b->setBounds (row.removeFromRight (w));
        row.removeFromRight (juce::jmin (10, row.getWidth()));
    }

    auto body = juce::Rectangle<int> (24, hh + 18, juce::jmax (W - 48, 0), juce::jmax (H - hh - fh - 36, 0));
    const int bw = body.getWidth();
    const auto page = state->page;
    if (page == Page::choose)
    {
        auto left = body;
        // Leaves room for the text that paint draws here: 96 px when no console is listed,
        // otherwise 40 px for the title.
        left.removeFromTop (juce::jmin (left.getHeight(), state->consoles.empty() ? 96 : 40));
        for (auto* b : consoleButtons)
        {
            b->setBounds (left.removeFromTop (juce::jmin (left.getHeight(), 44)));
            left.removeFromTop (juce::jmin (left.getHeight(), 8));
        }
        // Space for the address prompt, which paint places 24 px above the field. With two
        // consoles at the default size the buttons start at y 150 and 202, the prompt at 266 and
        // the field row at 290.
        left.removeFromTop (juce::jmin (left.getHeight(), 14 + 22));
        // The two buttons are taken from the right and the field gets the rest: 592 - 130 - 8 -
        // 100 - 8 = 346 px.
        auto r = left.removeFromTop (juce::jmin (left.getHeight(), 38));
        searchAgainButton.setBounds (r.removeFromRight (juce::jmin (130, r.getWidth())));
        r.removeFromRight (juce::jmin (8, r.getWidth()));
        connectButton.setBounds (r.removeFromRight (juce::jmin (100, r.getWidth())));
        r.removeFromRight (juce::jmin (8, r.getWidth()));
        ipField.setBounds (r);
    }
    else if (page == Page::status)
    {
        // The two buttons start 154 px below the body's top, under the card and heading drawn by
        // paint, and lose height when the body is too short.
        const int h = juce::jmin (juce::jmax (body.getHeight() - 154, 0), 40);
        // Splits the width around a 10 px gap: 592 px gives two buttons of 291 px, at x 24 and x
        // 325.
        const int first = juce::jmin ((bw - 10) / 2, bw);
        mirrorCard.setBounds (24, hh + 172, first, h);
        const int gap = juce::jmin (bw - first, 10);
        pushCard.setBounds (24 + first + gap, hh + 172, bw - first - gap, h);
    }
    else if (page == Page::planning)
    {
        auto left = body;
        auto top = left.removeFromTop (juce::jmin (left.getHeight(), 36));
        lastChannelBox.setBounds (top.removeFromRight (juce::jmin (bw, 200)));
        left.removeFromTop (juce::jmin (left.getHeight(), 12));
        viewport.setBounds (left);
        // Keeps the present x and y, which hold the viewport's scroll position. The height is 26
        // px a line plus 4 px above and below, so ten lines need 268 px.
        lines.setBounds (lines.getX(), lines.getY(), viewport.getWidth() - viewport.getScrollBarThickness(),
                         26 * (int) lines.lines.size() + 8);
    }
}

// Draws the core's title above a thin track, both placed around the middle of `a`. `determinate`
// chooses between a bar filled by progress and a moving block.
void WingPanel::drawProgress (juce::Graphics& g, juce::Rectangle<float> a, bool determinate) const
{
    const juce::Rectangle<float> track (a.getX(), a.getY() + a.getHeight() / 2.0f + 10.0f, a.getWidth(), 6.0f);
    g.setColour (colour::raised2);
    g.fillRoundedRectangle (track, 3.0f);
    g.setColour (colour::brass);
    if (determinate)
        g.fillRoundedRectangle (track.withWidth (deskpanel::progressWidth (state->progress.load(), a.getWidth())), 3.0f);
    else
    {
        // The block is a quarter of the track wide and crosses the other three quarters in 1.4 s,
        // so it ends flush with the right edge before starting again. Halfway, on a 592 px track,
        // it is 222 px in.
        const float t = (float) (juce::Time::getMillisecondCounter() % 1400) / 1400.0f;
        g.fillRoundedRectangle (track.withX (a.getX() + a.getWidth() * 0.75f * t).withWidth (a.getWidth() / 4.0f), 3.0f);
    }
    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::medium, 15.0f));
    g.drawText (state->title, juce::Rectangle<float> (a.getX(), a.getCentreY() - 30.0f, a.getWidth(), 30.0f),
                juce::Justification::centred, true);
}

// Draws the coloured box of the status and error pages: a dot and title, the detail text, then as
// many problem lines as fit.
void WingPanel::drawCard (juce::Graphics& g, juce::Rectangle<float> a) const
{
    // Part of this test matches the start of the title, so rewording those titles in the core also
    // changes the card's colour. Green needs the status page as well; an error card is amber.
    const auto& s = *state;
    const bool ok = s.through || s.title.startsWith ("Original") || s.title.startsWith ("Pondera matches")
                 || s.title.startsWith ("Names copied");
    const auto c = s.page == Page::status && ok ? colour::green : colour::amber;
    // On the status page the card stops at 112 px, because the heading and the two buttons lie
    // below it.
    const auto card = s.page == Page::status ? a.withHeight (juce::jmin (112.0f, a.getHeight())) : a;
    g.setColour (c.withAlpha ((juce::uint8) 0x14));
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (c.withAlpha ((juce::uint8) 0x73));
    g.drawRoundedRectangle (card.reduced (0.5f), 10.0f, 1.0f);

    const auto in = card.reduced (20.0f, 18.0f);
    const float slotW = juce::jmin (in.getWidth(), 12.0f), slotH = juce::jmin (in.getHeight(), 30.0f);
    g.setColour (c);
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre ({ in.getX() + slotW / 2.0f, in.getY() + slotH / 2.0f }));
    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 19.0f));
    g.drawText (s.title, clampRect (in.getX() + 22.0f, in.getY(), in.getWidth() - 22.0f, slotH), juce::Justification::centredLeft, true);
    g.setColour (colour::text2);
    g.setFont (halvoui::font (FontKind::regular, 13.5f));
    const auto detailArea = clampRect (in.getX(), in.getY() + slotH, in.getWidth(), juce::jmin (in.getHeight() - slotH, 44.0f));
    // The final 1.0 forbids squeezing the text sideways; it may wrap to three lines instead.
    g.drawFittedText (s.detail, detailArea.toNearestInt(), juce::Justification::topLeft, 3, 1.0f);

    float y = detailArea.getBottom();
    g.setColour (colour::amber);
    g.setFont (halvoui::font (FontKind::medium, 12.0f));
    for (const auto& p : s.problems)
    {
        // Rows are 20 px high, and a last one is allowed down to 18 px. A 408 px error card has
        // 298 px left below the detail text, enough for 14 full rows and one of 18 px. A 112 px
        // card has only 2 px left and shows none.
        const float left = in.getBottom() - y;
        if (left < 18.0f)
            break;
        const float h = juce::jmin (left, 20.0f);
        g.drawText (p, juce::Rectangle<float> (in.getX(), y, in.getWidth(), h), juce::Justification::centredLeft, true);
        y += h;
    }
}

void WingPanel::paint (juce::Graphics& g)
{
    const auto& s = *state;
    const float W = (float) getWidth(), H = (float) getHeight();
    const float hh = juce::jmin (H, 92.0f), w = juce::jmax (W - 48.0f, 0.0f);
    const auto name = s.deskName();
    g.fillAll (colour::panel);

    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 20.0f));
    g.drawText ("Set up the " + name + " for Pondera", clampRect (24.0f, 16.0f, w, juce::jmin (hh, 50.0f) - 16.0f),
                juce::Justification::centredLeft, true);

    juce::String sub = "Pondera sets the desk's routing over the network. It changes routing only, never your mix.";
    // Compares pages by their order in the enum, so the pages that show the connected desk must
    // stay after `choose`.
    if (s.console.ip.isNotEmpty() && (int) s.page > (int) Page::choose)
        sub = name + (s.console.name.isNotEmpty() ? dot + s.console.name : juce::String()) + dot + s.console.ip;
    g.setColour (colour::text2);
    g.setFont (halvoui::font (FontKind::regular, 13.0f));
    // With the full header this is 92 - 50 - 8 = 34 px, enough for two lines; a value under 1
    // becomes zero.
    const float subH = hh - juce::jmin (hh, 50.0f) - 8.0f;
    g.drawFittedText (sub, juce::Rectangle<float> (24.0f, juce::jmin (hh, 50.0f), w, subH < 1.0f ? 0.0f : subH).toNearestInt(),
                      juce::Justification::topLeft, 2, 1.0f);

    g.setColour (colour::line2);
    // These two lines mark the edges of the 92 px header and the 64 px footer used in resized.
    g.fillRect (0.0f, 91.0f, W, 1.0f);
    g.fillRect (0.0f, H - 64.0f, W, 1.0f);

    // Must match the body rectangle in resized: 110 is the header plus 18 px, and 192 is header,
    // footer and 18 px at each end.
    const juce::Rectangle<float> a (24.0f, 110.0f, w, juce::jmax (H - 192.0f, 0.0f));
    switch (s.page)
    {
        case Page::searching: drawProgress (g, a, false); break;
        case Page::reading:
        case Page::working: drawProgress (g, a, true); break;
        case Page::choose:
        {
            g.setColour (s.consoles.empty() ? colour::amber : colour::text);
            g.setFont (halvoui::font (FontKind::semiBold, 15.0f));
            g.drawText (s.title, a.withHeight (juce::jmin (a.getHeight(), 24.0f)), juce::Justification::centredLeft, true);
            if (s.detail.isNotEmpty())
            {
                g.setColour (colour::text2);
                g.setFont (halvoui::font (FontKind::regular, 13.5f));
                const float top = a.getY() + juce::jmin (a.getHeight(), 24.0f);
                // The title takes 24 px and the detail ends at most 84 px down, inside the 96 px
                // that resized reserves when no console is listed.
                const float h = juce::jmin (a.getBottom() - top, 60.0f);
                g.drawFittedText (s.detail, clampRect (a.getX(), top + 6.0f, a.getWidth(), h - 6.0f).toNearestInt(),
                                  juce::Justification::topLeft, 3, 1.0f);
            }
            if (ipField.isVisible())
            {
                g.setColour (colour::text2);
                g.setFont (halvoui::font (FontKind::regular, 13.0f));
                // Positioned from the field itself, so the prompt moves with it as the number of
                // console buttons changes.
                g.drawText ("Or type its IP address (" + s.desk->ipHelp() + "):",
                            clampRect ((float) ipField.getX(), (float) ipField.getY() - 24.0f, a.getRight() - (float) ipField.getX(), 20.0f),
                            juce::Justification::centredLeft, true);
            }
            break;
        }
        case Page::planning:
            g.setColour (colour::text);
            g.setFont (halvoui::font (FontKind::semiBold, 15.0f));
            // Stops 210 px short of the right edge, leaving room for the 200 px channel box and a
            // 10 px gap.
            g.drawText (s.title, clampRect (24.0f, 110.0f, w - 210.0f, juce::jmin (a.getHeight(), 36.0f)),
                        juce::Justification::centredLeft, true);
            break;
        case Page::status:
        case Page::error:
        {
            drawCard (g, a);
            if (s.page == Page::status)
            {
                // The part below the card. At the default size it starts at y 222, which puts the
                // heading at 240, the two buttons at 264 and the hint at 322.
                const auto b = a.withTrimmedTop (juce::jmin (112.0f, a.getHeight()));
                g.setColour (colour::text2);
                g.setFont (halvoui::font (FontKind::semiBold, 13.0f));
                g.drawText ("Keep Pondera and the " + name + " in step",
                            clampRect (b.getX(), b.getY() + 18.0f, b.getWidth(), juce::jmin (juce::jmax (b.getHeight() - 18.0f, 0.0f), 20.0f)),
                            juce::Justification::centredLeft, true);
                // This also depends on the title's wording: the hint about going back to the desk
                // is left out when the title starts with "Original".
                if (! s.title.startsWith ("Original"))
                {
                    g.setColour (colour::text3);
                    g.setFont (halvoui::font (FontKind::regular, 13.0f));
                    g.drawFittedText ("If the laptop stops: press \"Desk only\" here, or Setup > Desk > Desk only. "
                                          + s.desk->bypassHelp() + " Every channel goes back to its own mic straight away.",
                                      clampRect (b.getX(), b.getY() + 100.0f, b.getWidth(),
                                                 juce::jmin (juce::jmax (b.getHeight() - 100.0f, 0.0f), 60.0f)).toNearestInt(),
                                      juce::Justification::topLeft, 3, 1.0f);
                }
            }
            break;
        }
    }
}
} // namespace cindral
