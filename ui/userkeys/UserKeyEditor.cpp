/*
 * Edits one user key in place: the controls write straight into the engine's key, with no copy and
 * no separate save. After most edits update() brings the controls in line with the key and
 * changed() tells the owner. A new kind or an emptied key takes the longer way through
 * showKindInFull(), which also rebuilds the lists and lays everything out again. resized() works
 * out the rectangles for captions and swatches, and paint() and mouseDown() read them later. A
 * timer repeats update(), so it must stay free of side effects on the key.
 */
#include "ui/userkeys/UserKeyEditor.h"
#include "model/UserKeys.h"

#include "engine/AudioEngine.h"
#include "engine/InsertSlot.h"
#include "halvoui/Colours.h"
#include "halvoui/Fonts.h"
#include "halvoui/Skin.h"
#include "ui/Theme.h"
#include "ui/UserKeyColours.h"
#include "ui/main/WindowEffects.h"
#include "ui/userkeys/EditorParts.h"
#include "ui/userkeys/KindTable.h"
#include "ui/userkeys/MixScan.h"
#include "ui/userkeys/Triggers.h"

#include <map>

namespace cindral
{
using halvoui::FontKind;
namespace colour = theme::colour;

namespace
{
// The right panel starts 24 pixels after the 250-pixel column of kinds, and its value fields start
// 120 pixels further in, past a 110-pixel caption.
constexpr int panelX = 274;
constexpr int valueX = 394;
constexpr int noOutputsId = 99;

// Zeros go first and the point second: "120.0" becomes "120." and then "120", while "92.5" stays
// as it is. The one decimal guarantees a point, so the zero of "120" itself is never reached.
juce::String bpmText (double bpm)
{
    return juce::String (bpm, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

/** A piece of a row: its nominal width or what is left, whichever is smaller. */
int fit (int wanted, int left) noexcept
{
    // The space left can be negative in a narrow window; it then gives 0 instead of a negative
    // width. A wanted 260 with 40 left gives 40.
    return juce::jmax (0, juce::jmin (wanted, left));
}

void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area)
{
    g.setColour (colour::text3);
    theme::drawTracked (g, text, area.toFloat(), halvoui::font (FontKind::semiBold, 9.5f), 0.1f,
                        juce::Justification::centredLeft);
}
} // namespace

//==============================================================================
UserKeyEditor::UserKeyEditor (AudioEngine& e, int k, WindowEffects* given)
    : engine (e), index (juce::jlimit (0, UserKeys::numKeys - 1, k)),
      screen (given == nullptr ? makeScreenEffects() : nullptr), effects (given != nullptr ? *given : *screen),
      p (std::make_unique<Parts> (e, index, e.userKeys.keys[(size_t) index], effects))
{
    // Kept in a replaceable function so that the device names can come from elsewhere;
    // fillMidiOut() calls it each time it fills the box.
    midiOutputNames = [] {
        juce::StringArray names;
        for (const auto& device : juce::MidiOutput::getAvailableDevices())
            names.add (device.name);
        return names;
    };

    // The fields are filled before any callback is attached, so this first fill can't write back
    // into the key.
    styleTexts();
    fillFields();
    fillChoices();
    // Every control writes straight into the key.
    wireKeyControls();
    wireTriggerControls();
    wireOutputControls();
    addParts();

    // The lists and targets must be filled before setSize(), which calls resized() at once and
    // lays out what they hold.
    p->list.rebuild (true);
    p->channels.rebuild();
    fillTargets();
    update();
    setSize (1000, 780);
    // Five times a second, update() picks up changes made outside the editor, such as a MIDI
    // trigger that has just been learned.
    startTimer (200);
}

// The text colours of the problem line and the MIDI line are missing here on purpose: they depend
// on state and are set by update() and the list's onProblem.
void UserKeyEditor::styleTexts()
{
    auto& c = *p;
    c.title.setText ("User Key " + juce::String (index + 1), juce::dontSendNotification);
    c.title.setFont (halvoui::font (FontKind::semiBold, 16.0f));
    c.help.setFont (halvoui::font (FontKind::regular, 12.5f));
    c.help.setJustificationType (juce::Justification::topLeft);
    c.help.setColour (juce::Label::textColourId, colour::text2);
    c.problem.setFont (halvoui::font (FontKind::regular, 11.5f));
    c.problem.setJustificationType (juce::Justification::topLeft);
    c.midiText.setFont (halvoui::font (FontKind::regular, 12.0f));
    c.midiText.setColour (juce::Label::backgroundColourId, colour::well);
    c.selfNote.setText ("For a button that sends on, then off, on alternate presses (found by itself when you use it).",
                        juce::dontSendNotification);
    c.selfNote.setFont (halvoui::font (FontKind::regular, 11.0f));
    c.selfNote.setColour (juce::Label::textColourId, colour::text3);
}

void UserKeyEditor::fillFields()
{
    auto& c = *p;
    c.name.setText (key().name, false);
    c.name.setTextToShowWhenEmpty ("Name it (Tune, Choir mute, Next song ...)", colour::text3);
    // Six characters are enough for a tempo such as "120.55". The restriction doesn't rule out a
    // second point; the number is read and limited when the text changes.
    c.tempo.setInputRestrictions (6, "0123456789.");
    c.tempo.setText (bpmText (key().fixedBpm), false);
    c.search.setTextToShowWhenEmpty ("Find a channel or plug-in", colour::text3);
    // Digits only, so a minus sign can't be typed; the upper limits are applied when the text is
    // stored.
    for (auto* field : { &c.outChannel, &c.outNumber, &c.outValue })
        field->setInputRestrictions (3, "0123456789");

    // The false tells the viewport not to delete its content, because kinds, list and channels are
    // owned by Parts.
    c.kindsView.setViewedComponent (&c.kinds, false);
    c.kindsView.setScrollBarsShown (true, false, false, false);
    c.listView.setViewedComponent (&c.list, false);
    c.listView.setScrollBarsShown (true, false, false, false);
    c.channelsView.setViewedComponent (&c.channels, false);
    c.channelsView.setScrollBarsShown (true, false, false, false);
}

// Ids are shifted so that none of them is 0, which a combo box uses for no selection: no function
// key is 1 and F8 is 9. The entries for 0 ms and velocity 1 are worded by hand, so the loops skip
// those values.
void UserKeyEditor::fillChoices()
{
    auto& c = *p;
    c.fKey.addItem ("No computer key", 1);
    for (int n = 1; n <= 8; ++n)
        c.fKey.addItem ("Keyboard: F" + juce::String (n), n + 1);
    c.repeat.addItem ("Every hit counts", 1);
    for (int ms : userkeys::repeatChoices())
        if (ms > 0)
            c.repeat.addItem ("Ignore double hits within " + juce::String (ms) + " ms", ms + 1);
    c.velocity.addItem ("Any hit counts", 1);
    for (int v : userkeys::velocityChoices())
        if (v > 1)
            c.velocity.addItem ("Lightest hit: velocity " + juce::String (v), v);
    c.outType.addItemList ({ "Note", "Controller (CC)", "Program change" }, 1);

    c.fKey.setSelectedId (juce::jlimit (0, 8, key().fKey) + 1, juce::dontSendNotification);
    c.repeat.setSelectedId (userkeys::repeatBoxId (key().ignoreRepeatMs), juce::dontSendNotification);
    c.velocity.setSelectedId (userkeys::velocityBoxId (key().minVelocity), juce::dontSendNotification);
}

// The callbacks reach the controls through p and capture only this; the local reference c would be
// gone by the time they run.
void UserKeyEditor::wireKeyControls()
{
    auto& c = *p;
    c.name.onTextChange = [this] {
        key().name = userkeys::cutName (p->name.getText());
        update();
        changed();
    };
    c.eachPress.onClick = [this] { key().hold = false; update(); changed(); };
    c.whileHeld.onClick = [this] { key().hold = true; update(); changed(); };
    c.empty.onClick = [this] { emptyKey(); };
    c.done.onClick = [this] { if (onDone) onDone(); };
    c.kinds.onPick = [this] (UserKey::Kind kind) { setKind (kind); };
    // The limits apply to the key at each keystroke, while the field keeps what was typed so that
    // a half-written number isn't changed under the user's hands. An empty field stores the lowest
    // tempo.
    c.tempo.onTextChange = [this] {
        const auto text = p->tempo.getText().trim();
        key().fixedBpm = text.isEmpty() ? UserKeys::minBpm
                                        : juce::jlimit (UserKeys::minBpm, UserKeys::maxBpm, text.getDoubleValue());
        update();
        changed();
    };
    // The filter changes only what is shown, so the owner isn't told of a change.
    c.search.onTextChange = [this] { p->list.setFilter (p->search.getText()); };
    c.pickEvery.onClick = [this] { showPickEvery(); };
    c.clear.onClick = [this] { clearPlugins(); };
    c.openAll.onClick = [this] { p->list.openAll (! p->list.allOpen()); update(); };
    c.list.onChange = [this] { update(); changed(); };
    // Amber marks a report from the list. update() leaves the text in place as long as it
    // recognises the wording.
    c.list.onProblem = [this] (const juce::String& text) {
        p->problem.setText (text, juce::dontSendNotification);
        p->problem.setColour (juce::Label::textColourId, colour::amber);
    };
    c.channels.onChange = [this] { update(); changed(); };
    // A placeholder or an empty selection makes chooseTarget() return false, and then nothing is
    // refreshed or reported.
    c.target.onChange = [this] {
        if (userkeys::chooseTarget (key(), p->targetBox, p->target.getSelectedId()))
        {
            update();
            changed();
        }
    };
}

void UserKeyEditor::wireTriggerControls()
{
    auto& c = *p;
    // The owner does the learning and is told which key asks for it; the update() afterwards shows
    // the new state of the button without waiting for the timer.
    c.learn.onClick = [this] { if (onLearn) onLearn (index); update(); };
    c.midiClear.onClick = [this] { key().midi = 0; update(); changed(); };
    c.fKey.onChange = [this] {
        const int id = p->fKey.getSelectedId();
        if (id < 1)
            return;
        // Goes through the whole key set because another key may have to give up the same function
        // key. The id is one more than the number, so id 1 stores 0.
        userkeys::setFunctionKey (engine.userKeys, index, id - 1);
        update();
        changed();
    };
    c.repeat.onChange = [this] {
        if (const int id = p->repeat.getSelectedId(); id > 0)
            key().ignoreRepeatMs = id - 1;
    };
    c.velocity.onChange = [this] {
        if (const int id = p->velocity.getSelectedId(); id > 0)
            key().minVelocity = id;
    };
    c.selfSwitching.onClick = [this] { key().selfSwitching = p->selfSwitching.getToggleState(); update(); changed(); };
}

void UserKeyEditor::wireOutputControls()
{
    auto& c = *p;
    c.outDevice.onChange = [this] {
        const int id = p->outDevice.getSelectedId();
        if (id < 1 || id == noOutputsId)
            return;  // "No MIDI outputs connected" is no device to send to
        // The device is stored by name, since its position in the box can differ the next time the
        // outputs are listed.
        key().outDevice = p->outDevice.getText();
        update();
        changed();
    };
    c.outType.onChange = [this] {
        // The item index is the message type itself: 0 note, 1 controller, 2 program change. With
        // nothing selected it is -1, which must not reach the key.
        if (const int i = p->outType.getSelectedItemIndex(); i >= 0)
        {
            key().outType = i;
            update();
            changed();
        }
    };
    c.outChannel.onTextChange = [this] { key().outChannel = userkeys::outChannelFrom (p->outChannel.getText()); };
    c.outNumber.onTextChange = [this] { key().outNumber = userkeys::midiByteFrom (p->outNumber.getText()); };
    c.outValue.onTextChange = [this] { key().outValue = userkeys::midiByteFrom (p->outValue.getText()); };
}

// Makes every part visible for now; the first update() hides those the kind doesn't use. The three
// scrolled components are not in the list because their viewports hold them.
void UserKeyEditor::addParts()
{
    auto& c = *p;
    for (auto* child : std::initializer_list<juce::Component*> {
             &c.title, &c.name, &c.done, &c.kindsView, &c.help, &c.eachPress, &c.whileHeld, &c.tempo, &c.empty,
             &c.search, &c.pickEvery, &c.clear, &c.openAll, &c.listView, &c.problem, &c.channelsView, &c.target,
             &c.midiText, &c.learn, &c.midiClear, &c.fKey, &c.repeat, &c.velocity, &c.selfSwitching, &c.selfNote,
             &c.outDevice, &c.outType, &c.outChannel, &c.outNumber, &c.outValue })
        addAndMakeVisible (child);
}

UserKeyEditor::~UserKeyEditor()
{
    // The timer stops first so that no update() runs during teardown. The viewports then let go of
    // their contents while both still exist, which makes the order in which Parts destroys them
    // irrelevant.
    stopTimer();
    p->kindsView.setViewedComponent (nullptr, false);
    p->listView.setViewedComponent (nullptr, false);
    p->channelsView.setViewedComponent (nullptr, false);
}

// Fetched anew for each use, so edits reach the key the engine holds.
UserKey& UserKeyEditor::key()
{
    return engine.userKeys.keys[(size_t) index];
}

void UserKeyEditor::changed()
{
    if (onChange)
        onChange();
}

void UserKeyEditor::timerCallback()
{
    update();
}

// Does nothing unless this key switched its plug-ins off, so a bypass set in another way is left
// alone. It has to run while the key still lists the plug-ins, before a caller clears or replaces
// them.
void UserKeyEditor::switchPluginsBackOn()
{
    auto& k = key();
    if (! k.off)
        return;
    // A uid without a slot is skipped: the plug-in is no longer in the mix.
    for (const auto& uid : k.plugins)
        if (auto* slot = UserKeys::find (engine, uid))
            slot->bypassed.store (false);
    k.off = false;
    if (engine.userKeys.onChange)
        engine.userKeys.onChange();
}

//==============================================================================
void UserKeyEditor::setKind (UserKey::Kind kind)
{
    // Picking the current kind again returns at once, which keeps the lists and any reported
    // problem as they are.
    auto& k = key();
    if (k.kind == kind)
        return;

    // Read before the kind changes, because it decides below whether the name is still the old
    // kind's label. Such a name, or an empty one, follows the new kind; a name the user typed is
    // kept.
    const auto oldLabel = userkeys::labelOf ((int) k.kind);
    // A key that switched its plug-ins off must not leave them off once it
    // stops being the key that can switch them back on.
    if (k.kind == UserKey::Kind::plugins)
        switchPluginsBackOn();

    k.kind = kind;
    if (k.name.isEmpty() || k.name == oldLabel)
    {
        k.name = userkeys::cutName (userkeys::labelOf ((int) kind));
        p->name.setText (k.name, false);
    }
    // Solo works on one channel here, so only the first of several is kept.
    if (kind == UserKey::Kind::solo && k.channels.size() > 1)
        k.channels.resize (1);

    showKindInFull();
}

// Used when everything shown may have changed. The problem text is cleared first because update()
// would otherwise hold on to a reported one; the lists and targets are then read again before the
// layout is redone for the new kind's sections.
void UserKeyEditor::showKindInFull()
{
    p->problem.setText ({}, juce::dontSendNotification);
    p->list.rebuild (true);
    p->channels.rebuild();
    fillTargets();
    update();
    resized();
    update();
    changed();
}

void UserKeyEditor::emptyKey()
{
    // Must come before the reset, which wipes both the plug-in list and the flag needed to switch
    // the plug-ins back on.
    switchPluginsBackOn();
    key() = UserKey();
    // The false keeps the text from triggering onTextChange, so the callbacks don't write into the
    // fresh key.
    p->name.setText ({}, false);
    p->tempo.setText (bpmText (key().fixedBpm), false);
    showKindInFull();
}

// Empties both stores, whichever the kind uses, after switching the plug-ins back on while their
// uids are still known.
void UserKeyEditor::clearPlugins()
{
    switchPluginsBackOn();
    key().plugins.clear();
    key().taps.clear();
    update();
    changed();
}

// Reads the mix again first, so the counts fit the plug-ins there now; the false leaves the open
// groups alone. Three slots holding the same plug-in give one entry with a count of 3, and the map
// returns the names in sorted order.
std::vector<std::pair<juce::String, int>> UserKeyEditor::pickEveryEntries()
{
    p->list.rebuild (false);
    std::map<juce::String, int> counts;  // juce::String's < compares code points
    for (const auto& item : p->list.items)
        ++counts[item.pluginName];
    return { counts.begin(), counts.end() };
}

// Names must match exactly. Plug-ins already chosen stay as they are, because setOne() adds no
// duplicates. The rebuild waits until after the loop since it clears the very items the loop
// walks; it then opens the groups holding the choices.
void UserKeyEditor::pickEvery (const juce::String& pluginName)
{
    for (const auto& item : p->list.items)
        if (item.pluginName == pluginName)
            p->list.setOne (item, true);
    p->list.rebuild (true);
    update();
    changed();
}

void UserKeyEditor::showPickEvery()
{
    const auto entries = pickEveryEntries();
    juce::PopupMenu menu;
    menu.addSectionHeader ("Choose every one of");
    for (size_t i = 0; i < entries.size(); ++i)
        menu.addItem ((int) i + 1, entries[i].first + "  (" + juce::String (entries[i].second) + ")");

    // The menu may answer after the editor has closed, when the safe pointer is null. The entries
    // are captured as a copy, so the result refers to the menu as it was shown even if the mix has
    // changed since.
    juce::Component::SafePointer<UserKeyEditor> self (this);
    effects.showMenu (menu, juce::PopupMenu::Options().withTargetComponent (&p->pickEvery), [self, entries] (int result) {
        if (self != nullptr && result > 0 && result <= (int) entries.size())
            self->pickEvery (entries[(size_t) result - 1].first);
    });
}

// Also writes to the key: a target that targetsFor() brought into range is stored, so the key and
// the box agree. The TargetBox is kept because the box's onChange looks the chosen id up in it.
void UserKeyEditor::fillTargets()
{
    auto& box = p->target;
    p->targetBox = userkeys::targetsFor (key(), userkeys::targetSources (engine));
    key().target = p->targetBox.target;

    box.clear (juce::dontSendNotification);
    for (const auto& entry : p->targetBox.entries)
    {
        box.addItem (entry.text, entry.id);
        if (entry.placeholder)
            box.setItemEnabled (entry.id, false);
    }
    box.setSelectedId (p->targetBox.selected, juce::dontSendNotification);
    fillMidiOut();
}

// Shows the key's values without sending notifications, so filling the fields can't alter the key.
void UserKeyEditor::fillMidiOut()
{
    auto& c = *p;
    c.outDevice.clear (juce::dontSendNotification);
    const auto names = midiOutputNames ? midiOutputNames() : juce::StringArray();
    if (names.isEmpty())
    {
        c.outDevice.addItem ("No MIDI outputs connected", noOutputsId);
        c.outDevice.setItemEnabled (noOutputsId, false);
        c.outDevice.setSelectedId (noOutputsId, juce::dontSendNotification);
    }
    else
    {
        for (int i = 0; i < names.size(); ++i)
            c.outDevice.addItem (names[i], i + 1);
        // A device that isn't connected gives -1 + 1 = 0 and so shows no selection. The key keeps
        // the name, and the device is selected again when it is back at a later fill.
        c.outDevice.setSelectedId (names.indexOf (key().outDevice) + 1, juce::dontSendNotification);
    }
    c.outType.setSelectedItemIndex (juce::jlimit (0, 2, key().outType), juce::dontSendNotification);
    c.outChannel.setText (juce::String (key().outChannel), false);
    c.outNumber.setText (juce::String (key().outNumber), false);
    c.outValue.setText (juce::String (key().outValue), false);
}

//==============================================================================
void UserKeyEditor::update()
{
    auto& c = *p;
    auto& k = key();
    const int kind = (int) k.kind;
    const auto shows = userkeys::sectionsOf (kind);

    c.eachPress.setVisible (shows.behaviour);
    c.whileHeld.setVisible (shows.behaviour);
    const auto captions = userkeys::behaviourCaptionsOf (kind);
    c.eachPress.setButtonText (captions.eachPress);
    c.whileHeld.setButtonText (captions.whileHeld);
    // The two buttons work as a pair: the one that matches the key's hold flag gets the gold look,
    // the other the plain one.
    const auto chosenLook = [] (juce::TextButton& b, bool chosen) {
        b.setColour (juce::TextButton::buttonColourId, chosen ? halvoui::skin (juce::Colour (0xff2a2213u)) : colour::raised);
        b.setColour (juce::TextButton::textColourOffId, chosen ? halvoui::colours::goldLight : colour::text2);
    };
    chosenLook (c.eachPress, ! k.hold);
    chosenLook (c.whileHeld, k.hold);

    for (auto* part : std::initializer_list<juce::Component*> { &c.pickEvery, &c.clear, &c.search, &c.openAll, &c.listView, &c.problem })
        part->setVisible (shows.plugins);
    c.tempo.setVisible (shows.tempo);
    c.channelsView.setVisible (shows.channels);
    c.target.setVisible (shows.target);
    for (auto* part : std::initializer_list<juce::Component*> { &c.outDevice, &c.outType, &c.outChannel, &c.outNumber, &c.outValue })
        part->setVisible (shows.midiOut);

    c.help.setText (userkeys::helpOf (kind), juce::dontSendNotification);
    c.openAll.setButtonText (c.list.allOpen() ? "Close all" : "Open all");

    // Without an owner's callback the key counts as not learning.
    const bool learning = isLearning ? isLearning() : false;
    const auto trigger = userkeys::triggerText (k, learning);
    c.midiText.setText (trigger.text, juce::dontSendNotification);
    c.midiText.setColour (juce::Label::textColourId, trigger.learning ? colour::amber : colour::text);
    c.learn.setButtonText (learning ? "Listening..." : "Learn");
    const auto controls = userkeys::triggerControlsOf (k);
    c.repeat.setEnabled (controls.repeatEnabled);
    c.velocity.setVisible (controls.velocityVisible);
    c.selfSwitching.setVisible (controls.toggleVisible);
    c.selfNote.setVisible (controls.toggleVisible);
    c.selfSwitching.setToggleState (k.selfSwitching, juce::dontSendNotification);

    // A problem the list reported stays until the kind changes or the key is emptied.
    const auto problem = c.problem.getText();
    // A problem is told from a hint by its wording alone, so this test and the two messages in the
    // list's setOne() must change together. A hint beginning with "No " would be taken for a
    // problem too.
    if (! (problem.startsWith ("No ") || problem.contains ("isn't running")))
    {
        c.problem.setColour (juce::Label::textColourId, colour::text3);
        c.problem.setText (userkeys::hintOf (kind), juce::dontSendNotification);
    }

    c.list.repaint();
    c.channels.repaint();
    c.kinds.repaint();
    repaint();
}

//==============================================================================
void UserKeyEditor::resized()
{
    auto& c = *p;
    const int w = getWidth(), h = getHeight();

    // The header is 60 pixels high with 13 above and below its controls, which leaves them 34. In
    // a lower window they shrink, down to nothing.
    const int band = juce::jmin (60, h);
    const int rowY = 13, rowH = juce::jmax (0, band - 26);
    const int doneW = fit (80, w - 36);
    c.done.setBounds (w - 18 - doneW, rowY, doneW, rowH);
    // The header fills from both ends: Done sits at the right edge, and the title, name and
    // swatches share what is left up to 16 pixels before it.
    const int headerEnd = c.done.getX() - 16;
    c.title.setBounds (18, rowY, fit (110, headerEnd - 18), rowH);
    c.name.setBounds (128, rowY, fit (260, headerEnd - 128), rowH);
    for (int i = 0; i < 8; ++i)
    {
        // The swatches follow the name field at x 404, one every 26 pixels, so the eighth ends at
        // 612. One without its full 26 pixels gets an empty rectangle, which paint() skips and a
        // click can't hit.
        const int cellX = 128 + 260 + 16 + 26 * i;
        const int cellW = fit (26, headerEnd - cellX);
        c.swatches[(size_t) i] = cellW < 26 ? juce::Rectangle<int>()
                                            : juce::Rectangle<int> (cellX + 1, rowY + (rowH - 24) / 2, 24, 24);
    }

    c.kindsView.setBounds (0, 84, 250, juce::jmax (0, h - 84));
    // The scroll bar's width is left out so that the rows don't run beneath it.
    c.kinds.setSize (juce::jmax (0, 250 - c.kindsView.getScrollBarThickness()), Kinds::preferredHeight());

    layoutRightPanel (w, h);
}

// Places blocks from both ends: the trigger controls and the Empty button are fixed from the
// bottom, while y runs down from the title and the kind's section takes the space between. At 1000
// by 780 the panel is 702 wide, pressTop is 652 and contentBottom 584. The repeated 76 is the top
// of the title line, above which no block may move in a low window.
void UserKeyEditor::layoutRightPanel (int w, int h)
{
    auto& c = *p;
    const int kind = (int) key().kind;
    const auto shows = userkeys::sectionsOf (kind);
    const int f = juce::jmax (0, w - 298);
    const int right = panelX + f;
    const int bottom = juce::jmax (76, h - 16);
    const int pressTop = juce::jmax (76, bottom - 112);
    const int upperBottom = juce::jmax (76, pressTop - 24);

    c.empty.setBounds (panelX, juce::jmax (76, upperBottom - 32), fit (140, f), juce::jmin (32, upperBottom - 76));
    const int contentBottom = juce::jmax (76, c.empty.getY() - 12);

    c.titleLine = { panelX, 76, f, 28 };
    int y = 76 + 32;
    c.help.setBounds (panelX, y, f, 38);
    y += 38 + 8;

    if (shows.behaviour)
    {
        // Two halves with a gap of 8: for a width of 702 both buttons are 347 wide.
        const int leftW = f / 2 - 4;
        c.eachPress.setBounds (panelX, y, juce::jmax (0, leftW), 30);
        c.whileHeld.setBounds (panelX + leftW + 8, y, juce::jmax (0, f - leftW - 8), 30);
        y += 30 + 14;
    }
    if (shows.tempo)
    {
        c.tempo.setBounds (valueX, y, fit (100, right - valueX), 32);
        c.tempoCaption = { panelX, y, 110, 32 };
        y += 32 + 12;
    }

    const int valueW = juce::jmax (0, w - 418);
    // Rectangles left from the previous kind are emptied first, since each branch below sets only
    // its own.
    c.targetCaption = {};
    c.sectionCaption = {};
    c.channelCaption = c.numberCaption = c.valueCaption = c.deviceCaption = c.messageCaption = {};

    if (shows.plugins)
    {
        // Laid out from the right edge: at a width of 1000 Clear starts at 906, the pick button at
        // 778 and Open all at 680.
        c.clear.setBounds (right - fit (70, f), y, fit (70, f), 28);
        c.pickEvery.setBounds (c.clear.getX() - 8 - 120, y, 120, 28);
        c.openAll.setBounds (c.pickEvery.getX() - 8 - 90, y, 90, 28);
        c.sectionCaption = { panelX, y, 260, 28 };
        y += 28 + 8;
        c.search.setBounds (panelX, y, f, 30);
        y += 30 + 8;
        // The problem line is tied to the bottom of the section, and the list gets what remains
        // above it less a gap of 6.
        c.problem.setBounds (panelX, juce::jmax (y, contentBottom - 36), f, juce::jmin (36, juce::jmax (0, contentBottom - y)));
        c.listView.setBounds (panelX, y, f, juce::jmax (0, c.problem.getY() - 6 - y));
        // Only the width is decided here; layout() then sets the height from the rows.
        c.list.setSize (juce::jmax (0, f - c.listView.getScrollBarThickness()), c.list.getHeight());
        c.list.layout();
    }
    else if (shows.target)
    {
        c.target.setBounds (valueX, y, valueW, 32);
        c.targetCaption = { panelX, y, 110, 32 };
    }
    else if (shows.channels)
    {
        // Leaves 22 pixels above the channel list for its caption.
        y += 22;
        c.channelsView.setBounds (panelX, y, f, juce::jmax (0, contentBottom - y));
        c.channelCaption = { panelX, y - 22, f, 16 };
        c.channels.setSize (juce::jmax (0, f - c.channelsView.getScrollBarThickness()), c.channels.getHeight());
        c.channels.rebuild();
    }
    else if (shows.midiOut)
    {
        c.outDevice.setBounds (valueX, y, valueW, 32);
        c.deviceCaption = { panelX, y, 110, 32 };
        y += 32 + 10;
        c.outType.setBounds (valueX, y, fit (170, right - valueX), 32);
        c.messageCaption = { panelX, y, 110, 32 };
        // The three number fields leave gaps of 60 to 64 pixels for their captions, which end 2
        // pixels before the field. At full width they start at 624, 728 and 842.
        int x = valueX + 170 + 60;
        c.outChannel.setBounds (x, y, fit (44, right - x), 32);
        c.channelCaption = { x - 2 - 50, y, 50, 32 };
        x += 44 + 60;
        c.outNumber.setBounds (x, y, fit (50, right - x), 32);
        c.numberCaption = { x - 2 - 50, y, 50, 32 };
        x += 50 + 64;
        c.outValue.setBounds (x, y, fit (50, right - x), 32);
        c.valueCaption = { x - 2 - 54, y, 54, 32 };
    }

    // "PRESS IT WITH"
    c.pressTop = { panelX, pressTop, f, 112 };
    // This row is filled from the right as well, and the MIDI text takes what is left: 358 pixels
    // at a width of 1000.
    int row = pressTop + 20;
    const int fKeyW = fit (160, f);
    c.fKey.setBounds (right - fKeyW, row, fKeyW, 32);
    c.midiClear.setBounds (c.fKey.getX() - 8 - 64, row, 64, 32);
    c.learn.setBounds (c.midiClear.getX() - 8 - 96, row, 96, 32);
    c.midiText.setBounds (panelX, row, juce::jmax (0, c.learn.getX() - 8 - panelX), 32);
    row += 32 + 8;
    c.repeat.setBounds (panelX, row, fit (230, f), 28);
    c.velocity.setBounds (panelX + 238, row, fit (210, right - panelX - 238), 28);
    c.selfSwitching.setBounds (panelX + 238 + 218, row, juce::jmax (0, right - panelX - 238 - 218), 28);
    row += 28 + 4;
    // The width of w - 744 makes the note end 24 pixels before the window's edge, in line with the
    // rest of the panel.
    c.selfNote.setBounds (720, row, juce::jmax (0, w - 744), 18);
}

//==============================================================================
void UserKeyEditor::mouseDown (const juce::MouseEvent& e)
{
    // The swatches are painted, not components of their own, so their clicks are found here from
    // the rectangles resized() stored.
    for (int i = 0; i < 8; ++i)
    {
        if (p->swatches[(size_t) i].contains (e.getPosition()))
        {
            key().colour = keyColours[(size_t) i];
            update();
            changed();
            return;
        }
    }
}

void UserKeyEditor::paint (juce::Graphics& g)
{
    auto& c = *p;
    const int w = getWidth();
    const auto& k = key();
    const int kind = (int) k.kind;

    g.fillAll (colour::panel);
    g.setColour (colour::line);
    g.fillRect (0, 60, w, 1);
    g.fillRect (250, 61, 1, juce::jmax (0, getHeight() - 61));
    // Runs through the middle of the 24-pixel gap above the trigger controls.
    g.fillRect (251, c.pressTop.getY() - 12, juce::jmax (0, w - 251), 1);

    caption (g, "WHAT IT DOES", { 18, 66, 220, 16 });

    const int ringed = keyColourIndex (k.colour);
    for (int i = 0; i < 8; ++i)
    {
        const auto cell = c.swatches[(size_t) i];
        if (cell.isEmpty())
            continue;
        const auto swatch = cell.toFloat().reduced (2.0f);
        // The first swatch is an outline with a diagonal line instead of a filled square; the
        // other seven show their colour.
        if (i == 0)
        {
            g.setColour (colour::line2);
            g.drawRoundedRectangle (swatch.reduced (0.5f), 4.0f, 1.0f);
            g.drawLine (cell.getX() + 4.0f, cell.getBottom() - 4.0f, cell.getRight() - 4.0f, cell.getY() + 4.0f, 1.0f);
        }
        else
        {
            g.setColour (juce::Colour (keyColours[(size_t) i]));
            g.fillRoundedRectangle (swatch, 4.0f);
        }
        if (i == ringed)
        {
            g.setColour (colour::text);
            g.drawRoundedRectangle (cell.toFloat().reduced (0.75f), 5.0f, 1.5f);
        }
    }

    g.setColour (colour::text);
    g.setFont (halvoui::font (FontKind::semiBold, 19.0f));
    g.drawText (userkeys::labelOf (kind), c.titleLine, juce::Justification::centredLeft, true);

    const auto shows = userkeys::sectionsOf (kind);
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    if (shows.tempo)
        caption (g, "TEMPO (BPM)", c.tempoCaption);
    // The count comes from the store the kind uses: plugins for kind 0, taps for the delay kinds.
    if (shows.plugins)
        caption (g, (kind == 0 ? "WHICH PLUG-INS" : "DELAYS IT SETS") + dot + juce::String (kind == 0 ? k.plugins.size() : (int) k.taps.size()) + " CHOSEN",
                 c.sectionCaption);
    if (shows.target)
        caption (g, userkeys::targetCaptionOf (kind), c.targetCaption);
    // Kind 6 speaks of a single channel and therefore shows no count.
    if (shows.channels)
        caption (g, kind == 6 ? juce::String ("WHICH CHANNEL")
                              : "WHICH CHANNELS" + dot + juce::String ((int) k.channels.size()) + " CHOSEN",
                 c.channelCaption);
    if (shows.midiOut)
    {
        caption (g, "DEVICE", c.deviceCaption);
        caption (g, "MESSAGE", c.messageCaption);
        g.setColour (colour::text3);
        g.setFont (halvoui::font (FontKind::regular, 11.0f));
        g.drawText ("channel", c.channelCaption, juce::Justification::centredRight, false);
        g.drawText (userkeys::numberCaptionOf (k.outType), c.numberCaption, juce::Justification::centredRight, false);
        g.drawText (userkeys::valueCaptionOf (k.outType), c.valueCaption, juce::Justification::centredRight, false);
    }
    if (shows.plugins || shows.channels)
    {
        g.setColour (colour::line);
        // The frame is drawn one pixel outside the viewport, because child components paint over
        // their parent and would cover it.
        const auto view = shows.plugins ? c.listView.getBounds() : c.channelsView.getBounds();
        g.drawRect (view.expanded (1), 1);
    }

    caption (g, "PRESS IT WITH", { panelX, c.pressTop.getY() - 2, 200, 16 });
}
} // namespace cindral
