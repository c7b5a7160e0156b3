#pragma once

#include "desk/DeskPlan.h"
#include "desk/WingLink.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>

namespace cindral::remote
{
/** Called with fractions from 0 to 1 on the thread that does the work; may be empty. */
using Progress = std::function<void (float)>;

/** The one view that the desk panel and the main window have of a networked
    desk, whatever its family. Drivers keep no state between operations: the
    desk's routing travels between them as the driver's own state tree, and
    every operation is const, so one driver may serve a worker job while the
    message thread asks it for texts. Blocking operations (discover, read,
    applyThrough) belong on a worker thread. */
class Desk
{
public:
    virtual ~Desk() = default;

    virtual juce::String family() const = 0;
    virtual juce::String settingsPrefix() const = 0;
    virtual int port() const = 0;
    virtual int numChannels() const = 0;
    virtual juce::Array<int> lastChannelChoices() const = 0;
    virtual juce::String ioWord() const = 0;
    virtual juce::String throughDetail() const = 0;
    virtual juce::String bypassHelp() const = 0;
    virtual juce::String ipHelp() const = 0;

    /** Desks that answered within `timeoutMs` (waited out unless `shouldStop`
        says true first, which ends the wait at once), without duplicates. */
    virtual std::vector<wing::Console> discover (int timeoutMs, const juce::String& typedIp,
                                                 const std::function<bool()>& shouldStop = {}) const = 0;

    /** Reads the desk's routing into `out`; false with a user message in `error`. */
    virtual bool read (wing::Link& link, juce::ValueTree& out, juce::String& error, const Progress& progress) const = 0;

    virtual int suggestedLast (const juce::ValueTree& state) const = 0;
    virtual bool isSwitchedThrough (const juce::ValueTree& state) const = 0;
    virtual juce::String switchPath() const = 0;
    virtual wing::Plan planThrough (const juce::ValueTree& state, int lastChannel) const = 0;
    virtual bool onlySwitches (const wing::Plan& plan) const = 0;
    virtual wing::Plan planSwitch (const juce::ValueTree& original, int lastChannel, bool through) const = 0;
    virtual wing::Plan planRestore (const juce::ValueTree& original, const juce::ValueTree& current) const = 0;

    /** Applies a through plan and checks what the desk did with it; may correct
        the plan's routes and lines. True when `problems` ends up empty. */
    virtual bool applyThrough (wing::Link& link, wing::Plan& plan, const juce::ValueTree& state,
                               juce::StringArray& problems, const Progress& progress) const = 0;

    virtual std::vector<wing::Strip> strips (const juce::ValueTree& state, juce::StringArray& problems) const = 0;
    virtual wing::Plan planFromPondera (const juce::ValueTree& state, const std::vector<wing::Strip>& strips) const = 0;
    virtual std::map<int, juce::String> names (const juce::ValueTree& state) const = 0;
};

/** Where discovery asks. The product broadcasts on every interface; tests
    point it at a stand-in on loopback and switch broadcasting off. */
struct DiscoveryOptions
{
    int port = 0;             ///< the desks' discovery port; 0: the family's own (WING 2222, X32 10023)
    bool broadcast = true;    ///< also ask 255.255.255.255 and each interface's broadcast address
};

/** The driver for a desk family: "X32" (exactly) is the X32/M32 family,
    "WING card" the WING over its module-slot card, anything else the WING
    over USB. Never null. */
std::unique_ptr<Desk> make (const juce::String& family, const DiscoveryOptions& discovery = {});

/** The name to show for a desk that `desk` found: "WING", or for the X32
    family "M32", "X32" or, when the desk gave no model, "X32 / M32". */
juce::String deskName (const Desk& desk, const wing::Console& console);
} // namespace cindral::remote
