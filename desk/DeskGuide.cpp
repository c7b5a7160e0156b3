/*
 * Builds the written setup instructions for one desk or audio network; nothing here talks to a
 * desk. guideFor is the way in: it compares the desk's kind, maker and model and hands over to one
 * builder, with a general guide when nothing matches. The builders fill the same shape: a short
 * key, a title, an introduction, steps in the order the user must do them, and a closing text on
 * getting back to the desk's own sound. They share the step from check(), whose long text comes
 * from checkStep, so its words are kept in one place.
 */
#include "desk/DeskGuide.h"

namespace cindral::deskguide
{
namespace
{
// A plain pointer to a literal needs no construction at program start, so it can be read at any
// time.
const char* const checkTitle = "Check one channel end to end";

// Builders place this step after the one that brings the processed sound back, because bypassing a
// plugin in Pondera can only be heard on the desk once the desk listens to Pondera.
Step check() { return { checkTitle, checkStep() }; }

// The fallback for a desk guideFor doesn't recognise. It can't name menus, so it rests on one
// numbering rule: channel 5 arrives on input 5 and leaves on output 5. The sound may return by
// insert or as the channel's source, and the closing text holds the way back for both.
Guide generic (const autoroute::Desk& desk)
{
    return { "general", "Set up " + desk.displayName(),
             "Pondera takes channel N in on input N and sends it back on output N. On the desk, make each channel's signal go out to the computer and come back the same way.",
             { { "Match the sample rate", "Set Pondera's audio settings to the desk's sample rate." },
               { "Send each channel to the computer", "Patch each channel's insert send, or a direct out taken before the desk's processing, to the computer output with the same number." },
               { "Take the processed sound back", "Use the return with the same number as the channel's insert return, or as the channel's source." },
               check(),
               { "Save it", "Store a scene so the routing comes back next time." } },
             "Switch the inserts out, or set the channel sources back to the desk's own inputs." };
}

// Each step needs the one before: the driver must be installed before it can be assigned, and
// assigned before its channels can be patched. The patch runs both ways with equal numbers, so
// that strip N in Pondera is card channel N in both directions.
Guide soundGrid()
{
    return { "SoundGrid", "Set up SoundGrid",
             "Pondera uses the SoundGrid driver like any audio interface; the routing between the network and this computer is set in Waves SoundGrid Studio. Pondera's plugins run on this computer, not on a SoundGrid server.",
             { { "Install the driver", "Install Waves SoundGrid Studio, which includes the SoundGrid driver (Core Audio on Mac, ASIO on Windows). Connect the computer's network port to the SoundGrid network (the desk's card or a switch)." },
               { "Assign the devices", "In SoundGrid Studio, assign the desk's SoundGrid card (WING: the WSG card) and this computer's driver. Set the sample rate to the desk's, and the driver's channel count to what you need." },
               { "Route the desk to the computer and back", "In SoundGrid Studio's patch page: the card's outputs 1, 2, 3 ... go to the driver's inputs 1, 2, 3 ...; the driver's outputs 1, 2, 3 ... go back to the card's inputs 1, 2, 3 ... Keep the network buffer as small as stays clean." },
               { "Choose SoundGrid in Pondera", "Audio settings: choose the SoundGrid driver as the device. Pondera's strips then hear the card's channels." },
               { "Set up the desk", "WING with a WSG card: Setup > Desk > Set up a WING over the network (its SoundGrid / Dante card). Pondera sends each mic out on the card and makes Pondera each channel's Alt source. Other desks: send each channel's insert or direct out to its card output and take the card input with the same number back." },
               check() },
             "WING: SETUP > Audio > Input Select > Main, or \"Desk only\" in Pondera. Every channel goes back to its own mic." };
}

// Two separate patches have to agree here: the one between devices in Dante Controller, and the
// one inside the desk between channels and Dante ports. Channel 7, for instance, must use number 7
// on all four hops, or its processed sound comes back on another channel.
Guide dante()
{
    return { "Dante", "Set up Dante",
             "Dante carries any desk. Pondera's side is ready; the routing between the desk and this computer is set in Dante Controller.",
             { { "Channel count and rate", "In Dante Virtual Soundcard, set the channel count to what you need (up to 64) and match the desk's sample rate. Use a latency of 1 ms or more on a busy network." },
               { "Route the desk to the computer", "In Dante Controller: the desk's Dante outputs 1, 2, 3 ... go to the soundcard's inputs 1, 2, 3 ...; the soundcard's outputs 1, 2, 3 ... go back to the desk's Dante inputs 1, 2, 3 ..." },
               { "On the desk", "Send each channel's insert send (or direct out before processing) to its Dante output, and take the Dante input with the same number back as the insert return or the channel's source." },
               check() },
             "Switch the desk's inserts out, or set the channel sources back to the stagebox." };
}

// One text serves both desks, which differ only in the arguments. `card` lands in the middle of a
// sentence, after "Works with " and before a full stop, so pass it with its article and without
// closing punctuation.
Guide x32Family (const juce::String& key, const juce::String& deskName, const juce::String& card)
{
    // Sends come before returns so that the meters prove the signal reaches Pondera before the
    // channels stop listening to the preamps. Card Out must carry inputs only: once Inputs are set
    // to Card, a card output fed from Card would send Pondera its own output. The closing text
    // recalls the preset "Desk only" that the last step saves, so change that name in both places.
    return { key, "Set up the " + deskName,
             "The card sends each preamp to Pondera, and the desk's channels listen to the card instead of the preamps. Works with " + card
                 + ". Or connect the desk's network port and let Pondera do all of this: Setup > Desk > Set up an X32 / M32 over the network.",
             { { "Set the card to 32 x 32", "SETUP > Card: choose 32 In / 32 Out. Check the sample rate in SETUP > Config and set Pondera's audio settings to the same rate (48 kHz or 44.1 kHz)." },
               { "Send the preamps to the card", "ROUTING > Card Out: Card 1-8 = Local 1-8, Card 9-16 = Local 9-16, Card 17-24 = Local 17-24, Card 25-32 = Local 25-32. With a stagebox (S16, S32, DL16) pick AES50-A 1-8 and so on instead. Only pick inputs here, never Card or Aux In: that makes a feedback loop." },
               { "Set your gains and check the meters", "Set preamp gains as normal. Every channel in Pondera should now show signal on its meter." },
               { "Take the processed sound back", "ROUTING > Inputs (called Home on older firmware): Inputs 1-8 = Card 1-8, 9-16 = Card 9-16, 17-24 = Card 17-24, 25-32 = Card 25-32. Leave any block on Local that you don't want through Pondera. Then turn a channel's GAIN knob and watch Pondera's meter: if it no longer moves, set gain from SETUP > Preamps or the editor app instead." },
               check(),
               { "Save both routings", "LIBRARY > Routing: save this as \"Pondera\". Set Inputs back to Local, save that as \"Desk only\", then load \"Pondera\" again. Save your scene too." } },
             "Recall the \"Desk only\" routing preset (or ROUTING > Inputs back to Local). Every channel goes back to its preamp, dry, straight away." };
}

// The way back relies on Main staying on the mic: one global switch to Main then undoes everything
// without touching a channel. That is why the Alt step tells the user to leave Main alone.
Guide wingGuide()
{
    // The Alt sources are assigned before Input Select is switched, so the channels change over
    // together. The check follows the switch, as until then the desk still plays the mics.
    return { "WING", "Set up the Behringer WING",
             "USB sends each preamp to Pondera. Each channel keeps its mic as the Main source and gets Pondera as its Alt source, so one switch takes every channel through Pondera and back. Or connect the WING's network port and let Pondera do all of this: Setup > Desk > Set up a WING over the network.",
             { { "Match the sample rate", "Check the WING's sample rate in SETUP and set Pondera's audio settings to the same (48 kHz is usual)." },
               { "Send the preamps to USB", "ROUTING > Outputs > USB: USB 1, 2, 3 ... = LCL 1, 2, 3 ... (or A 1, 2, 3 ... from an AES50 stagebox). Pick the raw inputs, never channels or USB itself: that makes a feedback loop." },
               { "Check the meters", "Set gains as normal. Every channel in Pondera should show signal on its meter." },
               { "Give each channel Pondera as its Alt source", "Select the channel, then Home > Input. Leave Main on the mic (LCL or A). Set Alt to USB with the same number: channel 1 = USB 1, channel 2 = USB 2 and so on." },
               { "Switch to the Alt sources", "SETUP > Audio > Input Select: choose Alt. Every channel with an Alt source now listens to Pondera." },
               check(),
               { "Save it", "Save a snapshot so the sources and USB routing come back with the show." } },
             "SETUP > Audio > Input Select back to Main. Every channel returns to its mic straight away." };
}

// An insert is send and return in one, so there is no separate step for taking the sound back. The
// meters are checked after the inserts are switched in, because the insert is also what feeds
// Pondera. The numbering ends at 32, the width of the USB link.
Guide sqGuide()
{
    return { "SQ", "Set up the Allen & Heath SQ",
             "Pondera sits in each channel's insert over USB-B (32 x 32). Preamps, gain and the rest of the channel stay on the desk exactly as they are.",
             { { "Turn on USB-B", "SETUP > Audio > USB: choose USB-B. (SQ-Drive recording can't run at the same time.) The SQ runs at 96 kHz, so set Pondera's audio settings to 96 kHz and the smallest buffer that stays clean." },
               { "Put USB in each channel's insert", "Select channel 1, open Processing > Insert, and choose USB 1 as both send and return. Switch the insert in. Do the same for each channel you want: channel 2 = USB 2 and so on, up to 32." },
               { "Check the meters", "Every channel with its insert in should show signal on its meter in Pondera." },
               check(),
               { "Save it", "Store a scene (and save the show) so the inserts come back next time." } },
             "The inserted channels go quiet: switch their inserts out (Processing > Insert) to go back to the desk's own sound." };
}

// Also built on inserts, but through a card port rather than USB. The model name is put into the
// title and the introduction; the steps are the same for each model passed in.
Guide allenHeathCard (const juce::String& model)
{
    return { "A&H card", "Set up the Allen & Heath " + model,
             "The " + model + " reaches Pondera through an I/O card (Dante, gigaACE or DX), used as each channel's insert. Gain and the rest of the channel stay on the desk.",
             { { "Connect the card", "With a Dante card: in Dante Controller, route the desk's card outputs 1, 2, 3 ... to Dante Virtual Soundcard inputs 1, 2, 3 ..., and the soundcard's outputs back to the card's inputs. Match the sample rate." },
               { "Put the card in each channel's insert", "Select the channel, open Processing > Insert, and choose the card port with the same number as both send and return. Switch the insert in." },
               check(),
               { "Save it", "Store a scene so the inserts come back next time." } },
             "Switch the inserts out to go back to the desk's own sound." };
}

// Written for models whose menus aren't known here, so the return step offers two ways: the insert
// where the desk has it, otherwise the channel's source. The closing text covers both.
Guide allenHeathOther (const juce::String& model)
{
    return { "A&H", "Set up the Allen & Heath " + model,
             "USB sends each input to Pondera, and the channels take the processed sound back from USB. Menu names differ between models; check them against the desk's manual.",
             { { "Set USB streaming up", "In the desk's Setup > Audio / USB page, turn on USB streaming and note how many channels it carries. Set Pondera's audio settings to the desk's sample rate." },
               { "Send the inputs to USB", "Patch USB sends 1, 2, 3 ... from the channel inputs (the insert send or a pre-processing point)." },
               { "Take the processed sound back", "Use each channel's insert with USB as send and return if the desk offers it. Otherwise set the channel's source to USB with the same number." },
               check(),
               { "Save it", "Store a scene so the routing comes back next time." } },
             "Switch the inserts out, or set the channel sources back to Local." };
}
} // namespace

// Lies outside the unnamed namespace, so other code can use the same wording as the guides.
const juce::String& checkStep()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers. The language makes this first construction happen once even if two
    // threads call together.
    static const juce::String text ("Put something you can't miss on channel 1 in Pondera (an EQ with a big boost, say) and listen to channel 1 on the desk. Bypass it and the difference should go away. Do the same on your last channel.");
    return text;
}

// Comparisons are exact, including case, and the first match wins. There is no failure result: an
// unknown or empty maker and model still get a usable guide from generic().
Guide guideFor (const autoroute::Desk& desk)
{
    // Must come before the next test, which a SoundGrid entry without a maker would also pass and
    // so get the Dante text.
    if (desk.kind == autoroute::Desk::Kind::audioNetwork && desk.model == "SoundGrid")
        return soundGrid();
    // Takes in every other audio network without a maker. One that has a maker goes on to the
    // tests by maker below.
    if (desk.kind == autoroute::Desk::Kind::audioNetwork && desk.maker.isEmpty())
        return dante();
    if (desk.maker == "Behringer" && desk.model == "X32")
        return x32Family ("X32", "Behringer X32", "an X-USB, X-LIVE or X-DANTE card");
    if (desk.maker == "Midas" && desk.model == "M32")
        return x32Family ("M32", "Midas M32", "a DN32-USB, DN32-LIVE or DN32-DANTE card");
    if (desk.maker == "Behringer" && desk.model == "WING")
        return wingGuide();
    if (desk.maker == "Allen & Heath")
    {
        if (desk.model == "SQ")
            return sqGuide();
        // These two are reached through an I/O card, so the USB steps of the other models don't
        // fit them.
        if (desk.model == "Avantis" || desk.model == "dLive")
            return allenHeathCard (desk.model);
        // Any other model of this maker ends here rather than in generic(), so "Qu" would give the
        // title "Set up the Allen & Heath Qu".
        return allenHeathOther (desk.model);
    }
    return generic (desk);
}
} // namespace cindral::deskguide
