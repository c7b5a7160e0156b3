/*
 * Runs a three-page setup window: the interface, the channel list, then outputs and monitor mixes.
 * The controls are created once, and showPage shows those of the current page. A changed control
 * calls updateSummaries, which makes a fresh plan and stores the texts that paint draws. The mix
 * is replaced when Next on the last page calls buildMix, which hands the plan to quicksetup::build
 * and reports through the owner's callbacks. resized stores the header, footer and body areas, and
 * paint repeats some of its measures, so the two have to change together.
 */
#include "ui/setup/QuickSetupWizard.h"

#include "engine/AudioEngine.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

namespace cindral
{
using halvoui::FontKind;
namespace colour = theme::colour;

namespace
{
    const char* const stepLabels[] { "Interface", "Channels", "Mixes" };
    const char* const pageTitles[] { "Your audio interface", "Your channels", "Outputs and monitor mixes" };
    const char* const pageHints[] {
        "Pick the interface Pondera listens to and plays through. 48 kHz and 64 or 128 samples is a good start for live sound.",
        "Pick a starting point, then edit the list: one channel per line, in the order of your inputs. Add \"(stereo)\" to use two inputs.",
        "Choose where the main mix goes and how many monitor mixes you need. Pondera assigns the outputs; you can change any of them later.",
    };
    const char* const outputsFootnote =
        "Building the mix replaces the current channels, buses and plugins. Wedges and in-ears get pre-fader sends, "
        "so your house fader moves don't change the band's monitors.";
    // Each count is offered under the id count + 1, which keeps id 1 free for matching the
    // interface.
    const int channelCounts[] { 8, 16, 24, 32, 48, 64, 96, 128 };

    juce::String matchItemText (int inputs)
    {
        return "Match my interface (" + juce::String (inputs) + ")";
    }

    /** Takes `h` off the top of what is left, or what is left. */
    juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int h)
    {
        return area.removeFromTop (juce::jmin (h, area.getHeight()));
    }
} // namespace

// Fills the boxes before chooseTemplate, which reads countBox and selects items in wedgeBox and
// inEarBox. The page controls are added hidden, and showPage makes the right ones visible.
QuickSetupWizard::QuickSetupWizard (AudioEngine& e) : engine (e)
{
    // The numbers are the least and most input and output channels. The flags leave out MIDI
    // inputs, MIDI outputs and stereo-pair listing, and keep the advanced settings in view.
    selector = std::make_unique<juce::AudioDeviceSelectorComponent> (engine.deviceManager, 128, 128, 128, 128,
                                                                     false, false, false, false);
    addChildComponent (*selector);

    // A button keeps just its place in this list, and chooseTemplate fetches the list again, so
    // getTemplates has to keep one order for different input counts.
    const auto list = setup::getTemplates (deviceInputs());
    for (int i = 0; i < list.size(); ++i)
    {
        auto* b = templates.add (new juce::TextButton (list[i].title));
        b->setTooltip (list[i].description);
        // A click does not light the button by itself; chooseTemplate sets the lit states, so at
        // most one is on.
        b->setClickingTogglesState (false);
        b->setColour (juce::TextButton::buttonOnColourId, halvoui::skin (juce::Colour (0xff3a2e12)));
        b->setColour (juce::TextButton::textColourOnId, colour::brassHi);
        b->onClick = [this, i] { chooseTemplate (i); };
        addChildComponent (b);
    }

    channels.setMultiLine (true, false);
    channels.setReturnKeyStartsNewLine (true);
    channels.setFont (halvoui::font (FontKind::regular, 14.0f));
    channels.setIndents (12, 10);
    channels.setColour (juce::TextEditor::backgroundColourId, colour::well);
    channels.setColour (juce::TextEditor::outlineColourId, colour::line2);
    channels.setColour (juce::TextEditor::focusedOutlineColourId, colour::brass.withAlpha ((juce::uint8) 0x99));
    channels.setColour (juce::TextEditor::textColourId, colour::text);
    channels.onTextChange = [this] { updateSummaries(); };
    addChildComponent (channels);

    countBox.setTooltip ("How many channel strips Pondera shows. Pick 64, 96 or 128 for a large Dante setup.");
    countBox.addItem (matchItemText (deviceInputs()), 1);
    for (int n : channelCounts)
        countBox.addItem (juce::String (n) + " channels", n + 1);
    // A count of 0 selects the match item and 32 selects id 33. A count that is not offered, such
    // as 20, has no item and falls back to id 1.
    const int requested = engine.channelCount.load();
    const int wanted = requested > 0 ? requested + 1 : 1;
    countBox.setSelectedId (countBox.indexOfItemId (wanted) >= 0 ? wanted : 1, juce::dontSendNotification);
    countBox.onChange = [this] { updateSummaries(); };
    addChildComponent (countBox);

    wedgeBox.addItem ("None", 1);
    for (int n = 1; n <= 6; ++n)
        wedgeBox.addItem (juce::String (n), n + 1);
    inEarBox.addItem ("None", 1);
    for (int n = 1; n <= 4; ++n)
        inEarBox.addItem (juce::String (n), n + 1);
    for (auto* box : { &mainBox, &wedgeBox, &inEarBox })
    {
        box->onChange = [this] { updateSummaries(); };
        addChildComponent (*box);
    }
    livestream.onClick = [this] { updateSummaries(); };
    addChildComponent (livestream);

    next.getProperties().set (CindralLookAndFeel::primaryButton, true);
    back.onClick = [this] { showPage (page - 1); };
    next.onClick = [this]
    {
        if (page < 2)
            showPage (page + 1);
        else
            buildMix();
    };
    skip.onClick = [this]
    {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (back);
    addAndMakeVisible (next);
    addAndMakeVisible (skip);

    chooseTemplate (0);
    setSize (720, 600);
    showPage (0);
    startTimer (250);
}

QuickSetupWizard::~QuickSetupWizard()
{
    stopTimer();
}

int QuickSetupWizard::deviceInputs() const { return engine.numInputs.load(); }
int QuickSetupWizard::deviceOutputs() const { return engine.numOutputs.load(); }

void QuickSetupWizard::showPage (int p)
{
    // Kept within 0 to 2, as paint uses the page to index the titles and hints.
    page = juce::jlimit (0, 2, p);

    selector->setVisible (page == 0);
    for (auto* b : templates)
        b->setVisible (page == 1);
    channels.setVisible (page == 1);
    countBox.setVisible (page == 1);
    // The interface may have changed on the first page, so the number in this item is brought up
    // to date; its id stays the same.
    countBox.changeItemText (1, matchItemText (deviceInputs()));
    for (juce::Component* c : { (juce::Component*) &mainBox, (juce::Component*) &wedgeBox,
                                (juce::Component*) &inEarBox, (juce::Component*) &livestream })
        c->setVisible (page == 2);

    if (page == 2)
    {
        // The list is made anew because the device's outputs may have changed. Ids are the left
        // index + 1, so 6 outputs give 1, 3 and 5: a remembered 5 is kept, while 7 is not below 6
        // and goes back to 1. An id of 0, no selection, also becomes 1.
        int remembered = mainBox.getSelectedId();
        if (remembered < 2)
            remembered = 1;
        mainBox.clear (juce::dontSendNotification);
        const int outputs = deviceOutputs();
        for (int i = 0; i + 1 < outputs; i += 2)
            mainBox.addItem (engine.describeOutput (i, true), i + 1);
        mainBox.setSelectedId (remembered < outputs ? remembered : 1, juce::dontSendNotification);
    }

    back.setEnabled (page > 0);
    const juce::String nextText = page == 2 ? "Build my mix" : "Next";
    if (next.getButtonText() != nextText)
    {
        next.setButtonText (nextText);
        next.repaint();
    }

    // Has to follow the filling of mainBox, as the plan reads its selection.
    updateSummaries();
    resized();
    repaint();
}

// Overwrites the channel list, the wedge and in-ear counts and the livestream switch, including
// edits made by hand. The template is fetched for the chosen channel count, or for the interface's
// inputs when the box is set to match. An index outside the list gives an empty template.
void QuickSetupWizard::chooseTemplate (int index)
{
    const int id = countBox.getSelectedId();
    const auto list = setup::getTemplates (id >= 2 ? id - 1 : deviceInputs());
    const auto chosen = juce::isPositiveAndBelow (index, list.size()) ? list[index] : setup::Template {};

    // These changes send no notification, so updateSummaries runs once at the end and not on a
    // half-changed set of controls.
    channels.setText (chosen.names, juce::dontSendNotification);
    wedgeBox.setSelectedId (chosen.wedges + 1, juce::dontSendNotification);
    inEarBox.setSelectedId (chosen.inEars + 1, juce::dontSendNotification);
    livestream.setToggleState (chosen.streamMix, juce::dontSendNotification);
    for (int i = 0; i < templates.size(); ++i)
        templates[i]->setToggleState (i == index, juce::dontSendNotification);

    updateSummaries();
}

quicksetup::Answers QuickSetupWizard::answers() const
{
    // The order follows the members of Answers; two neighbouring ids swapped here would still
    // compile.
    return { channels.getText(), mainBox.getSelectedId(), wedgeBox.getSelectedId(), inEarBox.getSelectedId(),
             livestream.getToggleState(), countBox.getSelectedId() };
}

setup::Plan QuickSetupWizard::makePlan() const
{
    return quicksetup::makePlan (answers());
}

// paint draws the stored texts and makes no plan itself, so code that changes a control without
// notification has to call this afterwards.
void QuickSetupWizard::updateSummaries()
{
    const auto plan = makePlan();
    const auto s = quicksetup::summarise (plan, deviceInputs());
    summary = s.text;
    summaryWarn = s.warn;
    outputLines = quicksetup::outputLines (engine, plan);
    repaint();
}

// Checks the device every 250 ms and repaints when its line has changed. The summaries are not
// redone here; they take in new device counts when showPage or a control calls updateSummaries.
void QuickSetupWizard::timerCallback()
{
    auto* device = engine.deviceManager.getCurrentAudioDevice();
    auto text = quicksetup::deviceLine (device, deviceInputs(), deviceOutputs());
    if (text == deviceText)
        return;
    deviceText = std::move (text);
    ++repaintRequests;
    repaint();
}

void QuickSetupWizard::buildMix()
{
    // Called while the old mix is still there, since build starts by throwing it away.
    if (onAboutToBuild)
        onAboutToBuild();
    const auto notes = quicksetup::build (engine, makePlan());
    // An owner may take the window down from onBuilt already; then there is
    // no wizard left to close.
    juce::Component::SafePointer<QuickSetupWizard> self (this);
    if (onBuilt)
        onBuilt (notes);
    // The pointer is tested first because onClose is itself a member of the wizard.
    if (self != nullptr && onClose)
        onClose();
}

// Pieces are cut from what is left and limited to its size, so a small window gives empty areas,
// not negative ones. At 720 by 600 the content is 664 by 556; header 108, footer 40 and gap 14
// leave a body 394 high.
void QuickSetupWizard::resized()
{
    auto content = getLocalBounds().reduced (28, 22);
    content.setSize (juce::jmax (0, content.getWidth()), juce::jmax (0, content.getHeight()));
    header = takeTop (content, 108);
    footer = content.removeFromBottom (juce::jmin (40, content.getHeight()));
    content.removeFromBottom (juce::jmin (14, content.getHeight()));
    body = content;

    auto foot = footer;
    next.setBounds (foot.removeFromRight (juce::jmin (150, foot.getWidth())));
    foot.removeFromRight (juce::jmin (8, foot.getWidth()));
    back.setBounds (foot.removeFromRight (juce::jmin (90, foot.getWidth())));
    skip.setBounds (footer.getX(), footer.getY(), juce::jmin (110, foot.getWidth()), footer.getHeight());

    // Leaves 40 pixels free below, where paint puts the device line in the bottom 30.
    selector->setBounds (body.getX() - 20, body.getY(), body.getWidth() + 20, juce::jmax (0, body.getHeight() - 40));

    {
        auto area = body;
        auto row = takeTop (area, 36);
        const int n = juce::jmax (1, templates.size());
        // Shares out the width left by the 8-pixel gaps: four buttons in 664 would get (664 - 24)
        // / 4 = 160 each. Counting at least 1 avoids dividing by zero without templates.
        const int w = (body.getWidth() - 8 * (n - 1)) / n;
        for (int i = 0; i < templates.size(); ++i)
            templates[i]->setBounds (row.getX() + i * (w + 8), row.getY(), juce::jmax (0, w), row.getHeight());
        takeTop (area, 12);
        auto strip = area.removeFromBottom (juce::jmin (36, area.getHeight()));
        // Takes the right 230 pixels; paint keeps the summary 240 short of the body's width, so
        // the two do not meet.
        countBox.setBounds (strip.getRight() - juce::jmin (230, body.getWidth()), strip.getY() + 6,
                            juce::jmin (230, body.getWidth()), 30);
        channels.setBounds (area);
    }

    {
        auto area = body;
        const int boxWidth = juce::jmax (0, juce::jmin (300, body.getWidth()) - 140);
        // paint repeats these steps of 34 and 14 to set its labels, 136 wide, in the 140 pixels
        // left of the boxes.
        for (auto* box : { &mainBox, &wedgeBox, &inEarBox })
        {
            auto row = takeTop (area, 34);
            box->setBounds (body.getX() + 140, row.getY(), boxWidth, row.getHeight());
            takeTop (area, 14);
        }
        auto row = takeTop (area, 48);
        livestream.setBounds (body.getX(), row.getY(), juce::jmin (300, body.getWidth()), row.getHeight());
    }
}

void QuickSetupWizard::paint (juce::Graphics& g)
{
    g.fillAll (colour::panel);

    auto head = header;
    auto steps = takeTop (head, 20);
    for (int i = 0; i < 3; ++i)
    {
        auto step = steps.removeFromLeft (juce::jmin (190, steps.getWidth()));
        const auto circle = juce::Rectangle<float> (18.0f, 18.0f).withCentre ({ (float) step.getX() + 9.0f, (float) step.getCentreY() });
        g.setColour (i == page ? colour::brass : (i < page ? colour::brass.withAlpha ((juce::uint8) 0x59) : colour::raised2));
        g.fillEllipse (circle);
        g.setColour (i == page ? colour::brassDark : colour::text2);
        g.setFont (halvoui::font (FontKind::semiBold, 11.0f));
        g.drawText (juce::String (i + 1), circle, juce::Justification::centred, false);

        g.setColour (i == page ? colour::text : colour::text3);
        g.setFont (halvoui::font (i == page ? FontKind::semiBold : FontKind::regular, 12.0f));
        g.drawText (stepLabels[i], step.getX() + 26, step.getY(), juce::jmax (0, step.getWidth() - 26), step.getHeight(),
                    juce::Justification::centredLeft, true);
    }
    takeTop (head, 16);
    auto title = takeTop (head, 30);
    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 22.0f));
    g.drawText (pageTitles[page], title, juce::Justification::centredLeft, true);
    g.setColour (colour::text2);
    g.setFont (halvoui::font (FontKind::regular, 13.0f));
    g.drawFittedText (pageHints[page], head, juce::Justification::topLeft, 2, 1.0f);

    if (page == 0)
    {
        g.setColour (colour::text2);
        g.setFont (halvoui::font (FontKind::regular, 12.5f));
        g.drawText (deviceText, body.getX(), body.getBottom() - 30, body.getWidth(), 30, juce::Justification::centredLeft, true);
    }
    else if (page == 1)
    {
        g.setColour (summaryWarn ? colour::amber : colour::text3);
        g.setFont (halvoui::font (FontKind::regular, 12.5f));
        g.drawFittedText (summary, body.getX(), body.getBottom() - 30, juce::jmax (body.getWidth() - 240, 0), 30,
                          juce::Justification::centredLeft, 2);
    }
    else
    {
        auto area = body;
        g.setFont (halvoui::font (FontKind::regular, 13.0f));
        g.setColour (colour::text2);
        for (const char* label : { "Main L/R output", "Wedges (mono)", "In-ear mixes (stereo)" })
        {
            auto row = takeTop (area, 34);
            g.drawText (label, body.getX(), row.getY(), 136, row.getHeight(), juce::Justification::centredLeft, true);
            takeTop (area, 14);
        }

        g.setColour (colour::well);
        g.fillRoundedRectangle ((float) body.getX() + 330.0f, (float) body.getY(),
                                (float) juce::jmax (body.getWidth() - 330, 0), (float) body.getHeight(), 10.0f);
        // At least 32, so the text width w - 32, which leaves 16 pixels on each side, can't go
        // below 0. A body 664 wide gives 334 - 32 = 302.
        const int w = juce::jmax (body.getWidth() - 330, 32);
        const int x = body.getX() + 346;
        g.setColour (colour::text3);
        theme::drawTracked (g, "OUTPUTS", juce::Rectangle<int> (x, body.getY() + 14, w - 32, juce::jmin (18, body.getHeight() - 28)).toFloat(),
                            halvoui::font (FontKind::medium, 10.0f), 0.14f, juce::Justification::centredLeft);

        auto lines = juce::Rectangle<int> (x, body.getY() + 14 + 18, w - 32, juce::jmax (0, body.getHeight() - 32));
        takeTop (lines, 6);
        g.setFont (halvoui::font (FontKind::regular, 13.0f));
        for (const auto& line : outputLines)
        {
            auto row = takeTop (lines, 24);
            // Looks for the words quicksetup::outputLines writes for a mix without an output;
            // changing them there would lose the amber here.
            g.setColour (line.contains ("no output left") ? colour::amber : colour::text);
            g.drawText (line, row, juce::Justification::centredLeft, true);
        }
        g.setColour (colour::text3);
        g.setFont (halvoui::font (FontKind::regular, 12.0f));
        g.drawFittedText (outputsFootnote, x, body.getBottom() - 50, w - 32, 44, juce::Justification::topLeft, 3, 1.0f);
    }
}
} // namespace cindral
