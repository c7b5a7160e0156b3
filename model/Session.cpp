/*
 * Turns the engine's present mix into a ValueTree and carries such trees to and from XML files.
 * capture writes the session settings on the root, then appends the main bus, the active aux
 * buses, the channel records, the scenes and the user keys; buses and channels pass their chains
 * on to captureInserts. Values are loaded one after another, so a tree is no single snapshot of a
 * mix that is changing. The two file functions work on trees alone and need no engine.
 */
#include "model/Session.h"

#include "engine/AudioEngine.h"
#include "model/SceneManager.h"
#include "model/SendsText.h"
#include "model/SessionIds.h"
#include "model/UserKeys.h"
#include "reading/Reading.h"

namespace cindral::session
{
namespace
{
    // Loads an atomic and converts it to double, the floating type a juce::var holds. From float
    // the step is exact: -6.5f is stored as -6.5.
    template <typename Level>
    juce::var level (const Level& value)
    {
        return (double) value.load();
    }

    // Hex digits without "0x" and without leading zeros: 0xff336699 gives "ff336699", 0x00336699
    // gives "336699". restoreChannelSettings reads them back with getHexValue32.
    juce::String colourText (std::uint32_t argb)
    {
        return juce::String::toHexString ((juce::uint32) argb);
    }
} // namespace

juce::ValueTree capture (AudioEngine& engine)
{
    juce::ValueTree root (ids::session);
    // The nullptr in each call stands for the undo manager: a capture is not an undoable edit.
    root.setProperty (ids::version, formatVersion, nullptr)
        .setProperty (ids::channelCount, engine.channelCount.load(), nullptr)
        .setProperty (ids::focusOn, engine.focusOn.load(), nullptr)
        .setProperty (ids::focusLeadDb, level (engine.focusLeadDb), nullptr)
        .setProperty (ids::focusVoicesDb, level (engine.focusVoicesDb), nullptr)
        .setProperty ("crowdMode", engine.crowdMode.load(), nullptr)
        .setProperty ("crowdThresholdDb", level (engine.crowdThresholdDb), nullptr)
        .setProperty ("crowdAttackMs", level (engine.crowdAttackMs), nullptr)
        .setProperty ("crowdHoldMs", level (engine.crowdHoldMs), nullptr)
        .setProperty ("crowdReleaseMs", level (engine.crowdReleaseMs), nullptr);

    juce::ValueTree main (ids::mainBus);
    captureBus (engine.mainBus, main);
    root.appendChild (main, nullptr);

    // Idle aux buses are left out, so an element's position does not tell which bus it is. With
    // buses 0 and 3 active there are two elements, and only their index says 0 and 3.
    for (int b = 0; b < numAuxBuses; ++b)
    {
        auto& bus = *engine.auxBuses[(size_t) b];
        if (! bus.active.load())
            continue;

        juce::ValueTree element (ids::bus);
        element.setProperty (ids::index, b, nullptr);
        captureBus (bus, element);
        root.appendChild (element, nullptr);
    }

    // Goes through the records, not channelCount, so channels beyond the present count keep their
    // settings in the file.
    for (int n = 0; n < numChannelRecords; ++n)
        root.appendChild (captureChannel (engine, n, true), nullptr);

    root.appendChild (engine.sceneManager.toTree(), nullptr);
    root.appendChild (engine.userKeys.toTree(), nullptr);
    return root;
}

// The index is not checked here; it must lie within 0 to numChannelRecords - 1. Enum settings pass
// through storedNumber, and restoreChannelSettings and restore turn the numbers back.
juce::ValueTree captureChannel (AudioEngine& engine, int index, bool withInserts)
{
    auto& ch = *engine.channels[(size_t) index];

    juce::ValueTree element (ids::channel);
    // The sends are rounded to two decimals by sendsText (-6.254 becomes "-6.25"), while the other
    // levels are stored as loaded.
    element.setProperty (ids::index, index, nullptr)
           .setProperty (ids::name, ch.name, nullptr)
           .setProperty (ids::colour, colourText (ch.colour), nullptr)
           .setProperty (ids::trimDb, level (ch.trimDb), nullptr)
           .setProperty (ids::faderDb, level (ch.faderDb), nullptr)
           .setProperty (ids::pan, level (ch.pan), nullptr)
           .setProperty (ids::mute, ch.mute.load(), nullptr)
           .setProperty (ids::solo, ch.solo.load(), nullptr)
           .setProperty (ids::toMain, ch.toMain.load(), nullptr)
           .setProperty (ids::directOut, ch.directOut.load(), nullptr)
           .setProperty (ids::directPre, ch.directOutPre.load(), nullptr)
           .setProperty (ids::outWidth, storedNumber (ch.outWidth.load()), nullptr)
           .setProperty (ids::deskChannel, ch.deskChannel.load(), nullptr)
           .setProperty (ids::group, storedNumber (ch.group.load()), nullptr)
           .setProperty (ids::focus, storedNumber (ch.focus.load()), nullptr)
           .setProperty (ids::stereo, ch.stereo.load(), nullptr)
           .setProperty (ids::recallSafe, ch.recallSafe.load(), nullptr)
           .setProperty (ids::armed, ch.armed.load(), nullptr)
           .setProperty (ids::input, ch.input.load(), nullptr)
           .setProperty ("noInput", ch.noInput.load(), nullptr)
           .setProperty ("crowdDepthDb", level (ch.crowdDepthDb), nullptr)
           .setProperty ("crowdLiftDb", level (ch.crowdLiftDb), nullptr)
           .setProperty ("crowdKey", (int) ch.crowdKey.load(), nullptr)
           .setProperty (ids::sends, sendsText (ch.sends), nullptr);

    if (withInserts)
        captureInserts (ch.chain, element);

    return element;
}

// Serves the main bus and aux buses alike. The caller has chosen the element's type and, for an
// aux bus, set its index.
void captureBus (Bus& bus, juce::ValueTree& element)
{
    element.setProperty (ids::name, bus.name, nullptr)
           .setProperty (ids::stereo, bus.stereo.load(), nullptr)
           .setProperty (ids::preFader, bus.preFader.load(), nullptr)
           .setProperty (ids::faderDb, level (bus.faderDb), nullptr)
           .setProperty (ids::mute, bus.mute.load(), nullptr)
           .setProperty (ids::outLeft, bus.outLeft.load(), nullptr)
           .setProperty (ids::outRight, bus.outRight.load(), nullptr)
           .setProperty (ids::group, bus.group.load(), nullptr)
           .setProperty (ids::input, bus.input.load(), nullptr);
    captureInserts (bus.chain, element);
}

// Writes the inserts in slot order, which is the order restoreInserts adds them in, so the order
// of the children is the signal order.
void captureInserts (InsertChain& chain, juce::ValueTree& element)
{
    element.setProperty (ids::fxOff, chain.fxOff.load(), nullptr);

    // Slots are read one at a time; asking a plug-in (or a sandbox worker)
    // for its state takes as long as it takes, while the audio thread keeps
    // running the chain.
    for (int i = 0; i < chain.getNumSlots(); ++i)
    {
        auto* slot = chain.getSlot (i);
        if (slot == nullptr)
            break;

        juce::ValueTree insert (ids::insert);
        insert.setProperty (ids::bypassed, slot->bypassed.load(), nullptr)
              .setProperty ("uid", slot->uid, nullptr);

        // Written only when there are keys: 3 and 7 become "3,7", the form readKeys splits again.
        if (! slot->keys.empty())
        {
            juce::StringArray keys;
            for (int k : slot->keys)
                keys.add (juce::String (k));
            insert.setProperty ("keys", keys.joinIntoString (","), nullptr);
        }

        juce::MemoryBlock state;
        if (slot->plugin != nullptr)
            slot->plugin->getStateInformation (state);
        else
            state = slot->savedState;   // an offline plug-in keeps its settings through every save
        // JUCE's own text form, which starts with the byte count and a dot, not standard Base64.
        insert.setProperty (ids::state, state.toBase64Encoding(), nullptr);

        // restoreInserts takes the description from the insert's first child. An insert without
        // one is skipped there, with its state.
        if (auto xml = slot->description.createXml())
            insert.appendChild (juce::ValueTree::fromXml (*xml), nullptr);

        element.appendChild (insert, nullptr);
    }
}

bool saveToFile (const juce::ValueTree& tree, const juce::File& file)
{
    if (! tree.isValid())
        return false;

    auto xml = tree.createXml();
    if (xml == nullptr)
        return false;

    // The result is not looked at: without the folder, writeTo fails too and its false reaches the
    // caller.
    file.getParentDirectory().createDirectory();

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return xml->writeTo (file, format);
}

// fromXml builds a tree of its own, so nothing of the parsed XML outlives the call. Properties
// come back as text, whatever type they were captured with, and the restoring code converts them.
juce::ValueTree loadFromFile (const juce::File& file)
{
    // A damaged or hostile file reads as no document, which restore answers
    // with its one message, leaving the mix as it was.
    if (auto xml = reading::xmlFromFile (file, reading::limits::session).element)
        return juce::ValueTree::fromXml (*xml);
    return {};
}
} // namespace cindral::session
