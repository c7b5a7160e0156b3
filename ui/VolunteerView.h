#pragma once

#include "remote/LiveModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace cindral
{
/** The locked screen a volunteer sees: the current scene with big Back and
    GO buttons, a health line, a Desk only switch that needs a second click,
    and one tile per channel that mutes or unmutes it. It performs nothing
    itself: every click goes out through the callbacks its owner sets, and it
    shows only what the last LiveModel said. Message thread. */
class VolunteerView : public juce::Component,
                      private juce::Timer
{
public:
    VolunteerView();
    ~VolunteerView() override;

    std::function<void()> onGo;
    std::function<void()> onBack;
    std::function<void()> onUnlock;
    std::function<void (int channel, bool mute)> onMute;
    std::function<void (bool through)> onDesk;

    /** Takes a new snapshot; lays out again only when the channel count
        changed, repaints buttons only when their text changed, the status
        row only when its text changed, and of the tiles only changedAreas. */
    void setModel (const LiveModel& newModel);
    const LiveModel& getModel() const noexcept { return model; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The tile area inside the viewport. */
    class Grid : public juce::Component
    {
    public:
        explicit Grid (VolunteerView& owner);
        void paint (juce::Graphics& g) override;
        void mouseUp (const juce::MouseEvent& e) override;

    private:
        VolunteerView& view;
        JUCE_DECLARE_NON_COPYABLE (Grid)
    };

    //==============================================================================
    // The decisions, as pure functions.

    /** Tile columns and width for a grid `width` px wide. */
    struct Tiles
    {
        int columns = 1;
        int width = 0;
    };
    static Tiles tilesFor (int width) noexcept;

    /** Tile k of a grid `width` px wide. */
    static juce::Rectangle<int> tileBounds (int k, int width) noexcept;

    /** The meter strip inside tile k of a grid `width` px wide. */
    static juce::Rectangle<int> meterBounds (int k, int width) noexcept;

    /** The meter's filled width in whole pixels of a `meterWidth` px strip:
        whole pixels, so that a level that moves less than a pixel leaves
        the drawing, and the screen, as they are. */
    static int meterPixels (float level, int meterWidth) noexcept;

    /** What of a `width` px grid must be painted again when `after` follows
        `before`: a whole tile whose number, name, colour or mute changed, only
        the meter strip where just the meter moved, nothing for a tile drawn as
        before; every tile when the channel count differs. */
    static juce::RectangleList<int> changedAreas (const LiveModel& before, const LiveModel& after, int width);

    /** The grid's height for n channels at `width`. */
    static int gridHeight (int n, int width) noexcept;

    static juce::String goText (const LiveModel& m);
    static juce::String deskText (const LiveModel& m, bool armed);
    static juce::String sceneText (const LiveModel& m);

    /** The meter's dB for a linear level, its fill proportion and colour. */
    static float meterDb (float level) noexcept;
    static float meterFill (float level) noexcept;
    static juce::Colour meterColour (float level, bool muted);

    static constexpr int tilePitchX = 178;
    static constexpr int tileGap = 10;
    static constexpr int tileHeight = 92;
    static constexpr int rowPitch = 102;
    static constexpr int armMs = 3000;

    // For the owner's layout and for tests.
    juce::TextButton& goButton() noexcept { return go; }
    juce::TextButton& backButton() noexcept { return back; }
    juce::TextButton& deskButton() noexcept { return desk; }
    juce::TextButton& engineerButton() noexcept { return engineer; }
    juce::Viewport& tileViewport() noexcept { return viewport; }
    Grid& tileGrid() noexcept { return *grid; }
    bool isArmed() const noexcept { return armed; }
    int layoutCount() const noexcept { return layouts; }

    /** The arm's expiry, as the timer calls it; tests call it to stand for
        3000 ms passing. */
    void armExpired();
    bool armTimerRunning() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override;
    void deskClicked();
    void apply();

    LiveModel model;
    juce::TextButton back { juce::String::fromUTF8 ("\xe2\x97\x80  Back") };
    juce::TextButton go;
    juce::TextButton desk;
    juce::TextButton engineer { "Engineer..." };
    std::unique_ptr<Grid> grid;
    juce::Viewport viewport;
    juce::Rectangle<int> header, status, health;
    bool armed = false;
    int layouts = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolunteerView)
};
} // namespace cindral
