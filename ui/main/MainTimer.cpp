// The 33 ms UI timer: the one place where the main window reads the engine
// back. Every tick does the cheap work; the heavier jobs are spread over the
// tick counter (TickSchedule.h). Chains are only read through their
// message-side readers, which the audio thread never waits for.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "telemetry/Session.h"
#include "ui/main/PluginHealth.h"
#include "ui/main/RoutingMode.h"
#include "ui/main/StatusLine.h"
#include "ui/main/StripLayout.h"
#include "ui/main/TickSchedule.h"

#include <algorithm>
#include <cmath>

namespace cindral
{
// Keeps the main window in step with the engine by polling it from a timer. timerCallback() first
// rebuilds the strips if the engine's channels, pairs or buses have changed, because the meter and
// row updates after it walk those strips. Meters, glide and activity are handled on every tick,
// while ticks::workFor() picks the rarer jobs from the tick counter. updateGlide(),
// updateSlotRows() and refreshStatus() compare new values with the ones last shown, so that an
// unchanged value costs no layout or repaint.
void MainComponent::timerCallback()
{
    ++tick;                                                            // 1
    const auto work = ticks::workFor (tick);

    if (layoutOutOfDate())                                             // 2
        rebuildStrips();

    // While the welcome page shows, the start page's meters are updated in place of the strips'.
    if (welcomeView.isVisible())                                       // 3
    {
        startPageControl.updateMeters();
        if (work.welcomeRefresh)
            refreshWelcome();
    }
    else
    {
        updateStripMeters();
    }
    updateMainMeters();                                                // 4
    updateGlide();                                                     // 5
    updateActivity();                                                  // 6
    recordingControl.updateMeters();

    if (work.liveModel)                                                // 7
        updateLiveModel();

    // During a scene fade the values move without anyone touching a control, so the controls are
    // read back on each tick to follow them.
    if (engine.sceneManager.isFading())                                // 8
    {
        for (auto* s : strips)
            s->refreshFader();
        for (auto* b : busStrips)
            b->refreshFromEngine();
        masterPanel.refresh();
    }

    if (work.focusRoles)                                               // 9
        engine.updateFocusRoles();
    if (work.recordingStatus)                                          // 10
        updateRecordingStatus();
    if (work.sidechainKeys)                                            // 11
        engine.applyKeys();

    if (work.tenth)                                                    // 12
    {
        // The sweep runs each time this block does, but the banner appears only when the notice
        // returns something to say.
        if (const auto dry = dryForTimeNotice.update (sweepPluginHealth (engine).dryForTime))
            banner.show (RouteBanner::Tone::amber, dry->title, dry->detail, {}, 0);
        refreshInsertRows();
        updateSlotRows();
        masterPanel.refresh();
        refreshStatus();
        // A start-up box that says what the room hears stays true while it
        // is read: the device, its channels or a hold may come after it.
        recoveryNote.refresh();
        // The routing button names what the status line names: read at the
        // same moment, so that the two never disagree (a device that has just
        // opened changes both).
        refreshModeBand();
        auto* device = engine.deviceManager.getCurrentAudioDevice();
        topBar.setTooltip (status::tooltip (device != nullptr ? device->getName() : juce::String ("No audio device"),
                                            engine.sampleRate.load(), engine.blockSize.load(),
                                            engine.latencyCompensation.load(), engine.latencyTotal.load()));
    }

    if (work.autosave)                                                 // 13
        autosave();
}

// The layout members describe what the strips were last built for. A rebuild has to leave them
// equal to the engine's values, or each tick would rebuild again.
bool MainComponent::layoutOutOfDate() const
{
    if (engine.activeChannelCount.load() != layoutChannelCount)
        return true;
    if (busesInUse (engine) != layoutBuses)
        return true;
    return enginePairString (engine) != layoutPairs;
}

void MainComponent::updateStripMeters()
{
    for (auto* s : strips)
        s->updateMeter();
    // A strip whose bus the engine does not return is skipped.
    for (auto* b : busStrips)
        if (auto* bus = engine.auxBus (b->index))
        {
            // Reading and clearing the peak is one atomic step, so a peak written between two
            // ticks is shown once and none is lost between the read and the reset.
            b->meterL.pushLevel (bus->peakLeft.exchange (0.0f));
            b->meterR.pushLevel (bus->peakRight.exchange (0.0f));
        }
}

void MainComponent::updateMainMeters()
{
    masterPanel.meterLeft.pushLevel (engine.mainBus.peakLeft.exchange (0.0f));
    masterPanel.meterRight.pushLevel (engine.mainBus.peakRight.exchange (0.0f));
}

void MainComponent::updateGlide()
{
    const float progress = engine.sceneManager.glideProgress();
    // An exact comparison is enough here, since the stored value is a plain copy of the last
    // reading.
    if (progress == sceneBar.fadeProgress)
        return;
    sceneBar.fadeProgress = progress;
    const auto box = sceneBar.labelBox;
    // Only the bottom 4 pixels of the label box are redrawn: a box from y 10 to y 30 repaints from
    // 26 to 30. The intersection keeps that within the scene bar.
    sceneBar.repaint (box.withTop (box.getBottom() - 4).getIntersection (sceneBar.getLocalBounds()));
}

void MainComponent::updateActivity()
{
    if (remoteSide.updateActivity())
        lastActivityMs = juce::Time::getMillisecondCounterHiRes();
}

void MainComponent::updateLiveModel()
{
    const bool remoteOn = remoteSide.server().isRunning();
    const bool volunteerShown = volunteerView.isVisible();
    // Building the model is skipped when nobody would see it. Otherwise one model serves both the
    // volunteer view and the remote, so they show the same moment.
    if (! remoteOn && ! volunteerShown)
        return;
    const auto model = buildLiveModel();
    if (volunteerShown)
        volunteerView.setModel (model);
    if (remoteOn)
        remoteSide.publish (model);
}

void MainComponent::refreshInsertRows()
{
    for (auto* s : strips)
        s->refreshInserts();
    for (auto* b : busStrips)
        b->refreshInserts();
}

void MainComponent::updateSlotRows()
{
    std::vector<int> channels, buses;
    for (auto* s : strips)
        channels.push_back (s->index);
    for (auto* b : busStrips)
        buses.push_back (b->index);
    // The row count follows from the height at hand and the fullest chain among the strips shown.
    const int rows = slotRowsFor (stripHolder.getHeight(), largestSlotCount (engine, channels, buses));
    if (rows == ChannelStripView::slotRows)
        return;
    // slotRows is shared by all strips, so it is set before any of them lays itself out, and then
    // channel and bus strips alike must do so.
    ChannelStripView::slotRows = rows;
    for (auto* s : strips)
        s->resized();
    for (auto* b : busStrips)
        b->resized();
}

void MainComponent::refreshStatus()
{
    const int faulted = engine.countFaultedPlugins();
    if (status::faultsRose (faulted, lastFaultCount))
        halvo::telemetry::Session::get().error ("plugin_auto_bypassed");

    followLaunchDeviceWait();
    auto* device = engine.deviceManager.getCurrentAudioDevice();
    const double rate = engine.sampleRate.load();
    const bool compensationOn = engine.latencyCompensation.load();

    TopBar::Status next;
    next.session = sessionName();
    next.uptime = status::uptimeText (juce::Time::getMillisecondCounter() - uptimeStartMs);
    next.cpu = juce::jlimit (0.0, 1.0, engine.deviceManager.getCpuUsage());
    // Without a device its input and output delays count as 0 samples.
    next.latencyMs = status::latencyMs (device != nullptr ? device->getInputLatencyInSamples() : 0,
                                        device != nullptr ? device->getOutputLatencyInSamples() : 0,
                                        engine.latencyTotal.load(), compensationOn, rate);
    next.safeMode = context.marker != nullptr && context.marker->existedAtStart;
    next.bypassed = faulted;
    // The open device's name wins, then the name of the device being waited for, then the plain
    // text.
    next.device = device != nullptr ? device->getName() : waitDevice.isNotEmpty() ? waitDevice : juce::String ("No audio device");
    const auto routing = status::routingOf (channelRoutings (engine), engine.mainBus.input.load());
    next.routing = routing.text;
    next.oneToOne = routing.oneToOne;

    // This is a reference to the status on show, not a copy, so each comparison has to be made
    // before the new status is assigned below.
    const auto& was = topBar.status;
    // The status cells are sized to the texts they show: a new session name
    // or routing may change which of them fit beside the scene bar.
    const bool resize = next.session != was.session || next.routing != was.routing;
    const bool sameFacts = next.session == was.session && next.safeMode == was.safeMode
                           && next.bypassed == was.bypassed && next.device == was.device;
    // Small movements in load and latency do not trigger a repaint by themselves: a load going
    // from 0.500 to 0.503 stays under the limit, one going to 0.510 passes it.
    const bool changed = ! sameFacts || next.uptime != was.uptime || std::abs (next.cpu - was.cpu) > 0.004
                         || std::abs (next.latencyMs - was.latencyMs) > 0.01;
    topBar.status = next;
    if (resize)
    {
        topBar.resized();
        resized();
    }
    if (changed)
    {
        // When session, safe mode, bypass count and device are as before, repainting the status
        // area is enough.
        if (sameFacts)
            topBar.repaint (topBar.statusArea);
        else
            topBar.repaint();
    }
}

void MainComponent::refreshModeBand()
{
    // Without user settings the band counts as not hidden. A change in the routing mode may alter
    // the room the band and button take, hence the new layout.
    const bool hidden = context.userSettings != nullptr && context.userSettings->getBoolValue (bandHiddenKey, false);
    if (applyRoutingMode (engine, modeButton, modeBand, hidden))
        resized();
}
} // namespace cindral
