/*
 * Checks the words that tell the user where a bus gets its signal. busHears turns the bus's input
 * setting and stereo flag into text, using the set of words that belongs to one view. The first
 * test calls it directly for an aux bus and for Main, and the second reads the result from the
 * main panel's button after a refresh. Both work on buses owned by an engine that has been
 * prepared first.
 */
#include "ui/BusHears.h"

#include "engine/AudioEngine.h"
#include "engine/MixSettings.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/MasterPanel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using cindral::BusInput;
using cindral::HearsWords;
namespace words = cindral::hearswords;

TEST (BusHears, EachViewSaysWhatABusHearsInItsOwnWords)
{
    cindral::AudioEngine engine;
    engine.prepare (48000.0, 512, 8, 16);
    const int aux = engine.addAuxBus ("Wedge", true, true);
    ASSERT_GE (aux, 0);
    // This reference points to a bus owned by the engine, and no bus is added after it is taken.
    auto& wedge = *engine.auxBuses[(size_t) aux];
    auto& main = engine.mainBus;

    struct Case { const char* what; const HearsWords& words; bool isMain; bool stereo; int input; const char* text; };
    // One int holds either a marker, such as these two, or an input channel counted from 0. The
    // text counts from 1, so 2 reads "In 3-4" on a stereo strip and "In 3" on a mono one.
    const int sends = storedNumber (BusInput::sends), nothing = storedNumber (BusInput::nothing);
    const Case cases[] {
        { "strip, sends", words::strip, false, true, sends, "Sends" },
        { "strip, nothing", words::strip, false, true, nothing, "No in" },
        { "strip, stereo input", words::strip, false, true, 2, "In 3-4" },
        { "strip, mono input", words::strip, false, false, 2, "In 3" },
        { "bus menu, sends", words::busMenu, false, false, sends, "the channels' sends" },
        { "bus menu, nothing", words::busMenu, false, true, nothing, "None" },
        { "bus menu, stereo input", words::busMenu, false, true, 4, "Input 5-6" },
        { "bus menu, mono input", words::busMenu, false, false, 4, "Input 5" },
        { "main panel, sends", words::mainPanel, true, true, sends, "Channels" },
        { "main panel, nothing", words::mainPanel, true, true, nothing, "None" },
        { "main panel, input pair", words::mainPanel, true, true, 0, "In 1-2" },
        { "main panel, a pair even when its stereo flag is off", words::mainPanel, true, false, 6, "In 7-8" },
        { "main menu, sends", words::mainMenu, true, true, sends, "the channels sent to Main" },
        { "main menu, nothing", words::mainMenu, true, true, nothing, "None" },
        { "main menu, input pair", words::mainMenu, true, false, 2, "Inputs 3-4" },
    };
    for (const auto& c : cases)
    {
        auto& bus = c.isMain ? main : wedge;
        // The cases share two buses, so both settings are written each time and nothing carries
        // over from the case before.
        cindral::settings::setStereo (bus, c.stereo);
        cindral::settings::setBusInput (bus, c.input);
        EXPECT_EQ (cindral::busHears (engine, bus, c.words), juce::String (c.text)) << c.what;
    }
}

TEST (BusHears, TheMainPanelShowsWhatMainHears)
{
    cindral::theme::startUp();
    cindral::AudioEngine engine;
    engine.prepare (48000.0, 512, 8, 16);
    mixer_test::RecordingActions actions { engine };
    cindral::MasterPanel panel { engine, actions };
    panel.setBounds (0, 0, 320, 900);

    const std::pair<int, const char*> cases[] { { storedNumber (BusInput::nothing), "None" },
                                                { storedNumber (BusInput::sends), "Channels" },
                                                { 4, "In 5-6" } };
    for (const auto& [input, text] : cases)
    {
        // The setting goes straight to the engine and not through the panel, so refresh() is
        // called before the button's text is read.
        cindral::settings::setBusInput (engine.mainBus, input);
        panel.refresh();
        EXPECT_EQ (panel.inputButton.getButtonText(), juce::String (text)) << input;
    }
}
} // namespace
