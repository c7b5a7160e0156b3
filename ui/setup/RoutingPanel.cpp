/*
 * Lays the mixer's routing out as rows of chips and turns clicks on them into menus. The content
 * component takes its rows and chip texts from the routing rules, and a refresh compares layout
 * signatures to choose between recreating the chips and only updating them. The panel's timer
 * drives that refresh; a successful output choice also runs it at once. Such a choice goes from
 * chip to popup menu to `menuResult`, where the rules change the engine before `onChanged` tells
 * the owner.
 */
#include "ui/setup/RoutingPanel.h"

#include "engine/AudioEngine.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/MixerActions.h"
#include "ui/Theme.h"
#include "ui/main/WindowEffects.h"
#include "ui/setup/PatchRules.h"

namespace cindral
{
using halvoui::FontKind;
namespace colour = theme::colour;

namespace
{
    constexpr int rowPitch = 38;

    void show (RoutingPanel::Chip& chip, const routing::ChipText& look)
    {
        if (chip.getButtonText() == look.text && chip.warn == look.warn && chip.dim == look.dim)
            return;
        chip.setButtonText (look.text);
        chip.warn = look.warn;
        chip.dim = look.dim;
        // `setButtonText` repaints only when the text differs, so a change of `warn` or `dim`
        // alone needs this call.
        chip.repaint();
    }
} // namespace

//==============================================================================
void RoutingPanel::Chip::paintButton (juce::Graphics& g, bool over, bool down)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (down ? colour::raised2 : (over ? colour::raised : colour::well));
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (warn ? colour::amber.withAlpha ((juce::uint8) 0x99)
                      : halvoui::skin (juce::Colours::white).withAlpha ((juce::uint8) (over ? 0x29 : 0x12)));
    g.drawRoundedRectangle (r, 6.0f, 1.0f);

    // The chevron takes the right 22 pixels. On a chip 85 wide that strip starts at 63 with its
    // centre at 74, and the text gets 85 - 11 - 22 = 52 pixels from x 10.
    const int chevron = juce::jmin (getWidth() - 1, 22);
    const float cx = (float) (getWidth() - chevron) + chevron * 0.5f, cy = getHeight() * 0.5f;
    juce::Path p;
    p.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    g.setColour (colour::text3);
    g.fillPath (p);

    g.setColour (warn ? colour::amber : (dim ? colour::text3 : colour::text));
    g.setFont (halvoui::font (FontKind::regular, 13.0f));
    g.drawFittedText (getButtonText(), 10, 0, juce::jmax (0, getWidth() - 11 - chevron), getHeight() - 1,
                      juce::Justification::centredLeft, 1, 0.85f);
}

//==============================================================================
RoutingPanel::Content::Content (AudioEngine& e, MixerActions& a, WindowEffects& fx) : engine (e), actions (a), effects (fx) {}

juce::String RoutingPanel::Content::signature() const
{
    return routing::signature (engine);
}

// Keeps the current width and takes the height from the longer column. Input and output chips are
// stored in the order of `rows`, so one index serves all three vectors.
void RoutingPanel::Content::rebuild()
{
    ++rebuilds;
    rows = routing::channelRows (engine);
    const int n = routing::outputsShown (engine);

    inputChips.clear();
    outputChips.clear();
    carryChips.clear();
    for (int channel : rows)
    {
        // The chip lives on the heap, so the reference its handler captures stays valid when the
        // vector grows.
        auto& in = *inputChips.emplace_back (std::make_unique<Chip>());
        in.onClick = [this, channel, &in] { actions.showChannelInputs (channel, in); };
        auto& out = *outputChips.emplace_back (std::make_unique<Chip>());
        out.onClick = [this, channel, &out] { actions.showChannelOutputs (channel, out); };
        addAndMakeVisible (in);
        addAndMakeVisible (out);
    }
    for (int o = 0; o < n; ++o)
    {
        auto& carry = *carryChips.emplace_back (std::make_unique<Chip>());
        carry.onClick = [this, o, &carry] { outputMenu (o, carry); };
        addAndMakeVisible (carry);
    }

    // Must be stored before `refresh`, which would otherwise see a difference and call `rebuild`
    // again without end.
    lastSignature = signature();
    setSize (getWidth(), juce::jmax (n, (int) rows.size()) * rowPitch + 42);
    // `setSize` does not call `resized` when the size stays the same, for example when outputs are
    // the longer column and only the pairing changed. The new chips would then have no bounds.
    resized();
    refresh();
}

void RoutingPanel::Content::refresh()
{
    if (signature() != lastSignature)
    {
        rebuild();
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i)
    {
        show (*inputChips[i], routing::inputChip (engine, rows[i]));
        show (*outputChips[i], routing::outputChip (engine, rows[i]));
    }
    for (size_t o = 0; o < carryChips.size(); ++o)
        show (*carryChips[o], routing::carryChip (engine, (int) o));
    // Names, colours, stereo marks and output numbers are drawn by `paint` and are not in the
    // signature, so changes to them need this repaint to show.
    repaint();
}

void RoutingPanel::Content::outputMenu (int q, juce::Component& chip)
{
    using outputs::Source;
    const auto offered = routing::candidates (engine, q);

    juce::PopupMenu menu, mixes, directs;
    menu.addSectionHeader ("Out " + juce::String (engine.getOutputNumber (q)) + " carries");
    for (size_t i = 0; i < offered.size(); ++i)
    {
        const auto& source = offered[i];
        // Ids start at 1 because a popup menu reports 0 when dismissed; id 3 stands for
        // `offered[2]`, also across the submenus.
        const int id = (int) i + 1;
        const bool ticked = routing::carries (engine, q, source);
        auto text = routing::itemText (engine, q, source);
        switch (source.kind)
        {
            case Source::nothing:
            case Source::mainMix:
                menu.addItem (id, text, true, ticked);
                break;
            case Source::auxBus:
                mixes.addItem (id, text, true, ticked);
                break;
            default:
                if (patch::isStereoOut (*engine.channels[(size_t) source.index]))
                    text << "  (pair)";
                directs.addItem (id, text, true, ticked);
                break;
        }
    }
    if (mixes.getNumItems() > 0)
        menu.addSubMenu ("Buses (wedges, in-ears, stream)", mixes);
    else
        menu.addItem ("Buses: none yet (+ Add bus)", false, false, nullptr);
    menu.addSubMenu ("A channel on its own (direct out)", directs);

    lastMenu = menu;
    lastOffered = offered;
    // The component may be gone when the menu answers, hence the safe pointer. The callback also
    // holds its own copy of `offered`, since an id only has meaning for the list its menu was
    // built from.
    juce::Component::SafePointer<Content> self (this);
    effects.showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&chip),
                        [self, q, offered] (int result)
                        {
                            if (self != nullptr)
                                self->menuResult (q, offered, result);
                        });
}

void RoutingPanel::Content::menuResult (int q, const std::vector<outputs::Source>& offered, int result)
{
    if (! routing::applyChoice (engine, q, offered, result))
        return;
    refresh();
    if (onChanged)
        onChanged();
}

void RoutingPanel::Content::resized()
{
    const int w = getWidth();
    // Gives the channel side 52 percent of the width less 32. A width of 1000 makes `split` 503
    // and `f` 463, so input chips start at 243, output chips at 336 and carry chips at 655.
    // `paint` repeats these sums and must change with them.
    split = (w * 52 - 1664) / 100;
    const int f = split - 40;
    const int inX = f * 44 / 100 + 40;
    const int outX = f * 64 / 100 + 40;
    for (size_t i = 0; i < inputChips.size(); ++i)
    {
        const int y = 34 + rowPitch * (int) i;
        inputChips[i]->setBounds (inX, y, juce::jmax (0, f * 64 / 100 - f * 44 / 100 - 8), 30);
        outputChips[i]->setBounds (outX, y, juce::jmax (0, split - outX), 30);
    }
    for (size_t o = 0; o < carryChips.size(); ++o)
        carryChips[o]->setBounds (split + 152, 34 + rowPitch * (int) o, juce::jmax (0, w - split - 152), 30);
}

void RoutingPanel::Content::paint (juce::Graphics& g)
{
    const int f = split - 40;
    const auto headFont = halvoui::font (FontKind::medium, 10.0f);
    g.setColour (colour::text3);
    const std::pair<const char*, int> heads[] { { "NAME", 40 }, { "INPUT", f * 44 / 100 + 40 }, { "GOES TO", f * 64 / 100 + 40 },
                                                { "OUTPUT", split + 32 }, { "CARRIES", split + 152 } };
    for (const auto& [text, x] : heads)
        theme::drawTracked (g, text, { (float) x, 0.0f, 120.0f, 24.0f }, headFont, 0.14f, juce::Justification::bottomLeft);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& ch = *engine.channels[(size_t) rows[i]];
        const int y = 30 + rowPitch * (int) i;
        g.setColour (juce::Colour (ch.colour));
        g.fillRoundedRectangle (2.0f, (float) y + 9.0f, 5.0f, 20.0f, 2.0f);
        g.setColour (colour::text3);
        g.setFont (halvoui::font (FontKind::medium, 11.0f));
        // Shows the channel's index plus one, not the row's position: when channel index 1 is a
        // right half, the first two rows read 1 and 3.
        g.drawText (juce::String (rows[i] + 1), 10, y, 26, rowPitch, juce::Justification::centredLeft, false);
        g.setColour (colour::text);
        g.setFont (halvoui::font (FontKind::regular, 13.5f));
        g.drawFittedText (ch.name + (ch.stereo.load() ? "  (stereo)" : ""), 40, y, juce::jmax (0, f * 44 / 100 - 8), rowPitch,
                          juce::Justification::centredLeft, 1, 0.8f);
    }
    g.setFont (halvoui::font (FontKind::regular, 13.5f));
    g.setColour (colour::text);
    for (size_t o = 0; o < carryChips.size(); ++o)
        g.drawText ("Out " + juce::String (engine.getOutputNumber ((int) o)), split + 32, 30 + rowPitch * (int) o, 60, rowPitch,
                    juce::Justification::centredLeft, false);
    g.setColour (colour::line2);
    g.fillRect (split + 16, 6, 1, juce::jmax (0, getHeight() - 12));
}

//==============================================================================
RoutingPanel::RoutingPanel (AudioEngine& e, MixerActions& a, WindowEffects* given)
    : engine (e), actions (a), screen (given == nullptr ? makeScreenEffects() : nullptr),
      effects (given != nullptr ? *given : *screen)
{
    view.setScrollBarThickness (8);
    done.getProperties().set (CindralLookAndFeel::primaryButton, true);
    done.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    // Has to exist before `setSize` below, because `resized` uses it. Declared after `screen` and
    // `effects`, it is also destroyed before them.
    body = std::make_unique<Content> (engine, actions, effects);
    body->onChanged = [this]
    {
        if (onChanged)
            onChanged();
    };
    view.setViewedComponent (body.get(), false);
    addAndMakeVisible (view);
    addAndMakeVisible (done);

    setSize (1060, 720);
    body->setSize (1000, 100);
    body->rebuild();
    startTimer (400);
}

RoutingPanel::~RoutingPanel()
{
    // Ends polling and detaches the content while the viewport and the body both still exist.
    stopTimer();
    view.setViewedComponent (nullptr, false);
}

void RoutingPanel::timerCallback()
{
    body->refresh();
}

void RoutingPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int b = juce::jmax (0, w - 48);
    done.setBounds (juce::jmax (0, w - 144), juce::jmax (0, h - 56), 120, 36);
    // At height 720 the header ends at 18 + 58 = 76 and the view is 720 - 58 - 76 = 586 high,
    // stopping 2 pixels above the button strip. The clamps keep a tiny panel from producing
    // negative sizes.
    const int top = 18 + juce::jmin (58, juce::jmax (0, h - 18));
    view.setBounds (24, top, b, juce::jmax (0, h - 56 - 2 - top));
    // Ten pixels less than the view leaves room for the 8-pixel scroll bar beside the carry chips.
    // The height is passed back unchanged because `rebuild` derives it from the row counts.
    body->setSize (juce::jmax (0, b - 10), body->getHeight());
}

void RoutingPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int c = juce::jmax (0, w - 48);
    // Equals the content's `split`: that component is `c` - 10 wide, and (c - 10) * 52 - 1664 is c
    // * 52 - 2184. A panel 1060 wide gives 504, so the OUTPUTS title starts at 560, which is the
    // view's left edge 24 plus `split` + 32.
    const int e = (c * 52 - 2184) / 100;
    g.fillAll (colour::panel);
    g.setColour (colour::text);
    const auto title = halvoui::font (FontKind::semiBold, 14.0f);
    theme::drawTracked (g, "CHANNELS", { 24.0f, 18.0f, (float) juce::jmax (0, e), 22.0f }, title, 0.1f, juce::Justification::topLeft);
    theme::drawTracked (g, "OUTPUTS", { (float) e + 56.0f, 18.0f, (float) juce::jmax (0, c - e - 32), 22.0f }, title, 0.1f,
                        juce::Justification::topLeft);
    g.setColour (colour::text3);
    g.setFont (halvoui::font (FontKind::regular, 12.0f));
    const int hintH = juce::jmax (0, juce::jmin (juce::jmax (h - 36, 0), 52) - 24);
    g.drawFittedText ("Which input feeds each channel, and where it goes. Click to change.", 24, 42, juce::jmax (0, e), hintH,
                      juce::Justification::topLeft, 2);
    g.drawFittedText ("What each interface output carries. One thing per output: choosing moves it here.", e + 56, 42,
                      juce::jmax (0, c - e - 32), hintH, juce::Justification::topLeft, 2);
}
} // namespace cindral
