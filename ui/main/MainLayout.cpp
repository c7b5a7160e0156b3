#include "ui/main/MainLayout.h"

#include "halvoui/Fonts.h"

#include <algorithm>
#include <cmath>

namespace cindral
{
namespace
{
    constexpr int topBarHeight = 72;
    constexpr int bandHeight = 30;
    constexpr int bannerRow = 58;
    constexpr int margin = 24;
    constexpr int mainSectionWidth = 230;

    /** Takes up to `wanted` from the front of what is left. */
    int take (int& left, int wanted)
    {
        const int got = std::clamp (wanted, 0, std::max (left, 0));
        left -= got;
        return got;
    }
} // namespace

int targetButtonWidth (float textWidth)
{
    if (textWidth < 50.0f)
        return 80;
    if (textWidth < 130.0f)
        return (int) textWidth + 30;
    return 160;
}

int modeButtonWidth (float textWidth)
{
    if (textWidth < 86.0f)
        return 120;
    if (textWidth < 186.0f)
        return (int) textWidth + 34;
    return 220;
}

float barLabelWidth (const juce::String& text)
{
    return halvoui::font (halvoui::FontKind::regular, 13.0f).getStringWidthFloat (text);
}

float sendsNoteWidth (const juce::String& busName)
{
    return halvoui::font (halvoui::FontKind::regular, 12.0f).getStringWidthFloat (sendsNoteText (busName));
}

juce::String sendsNoteText (const juce::String& busName)
{
    return "Faders show sends to " + busName;
}

TargetBarLayout layoutTargetBar (int barWidth, int barHeight, const std::vector<float>& targetLabelWidths,
                                 float modeTextWidth, int paletteSize, float noteWidth)
{
    TargetBarLayout out;
    const int b = std::max (barWidth, 0);
    const int y = 4;
    const int h = std::max (barHeight - 8, 0);

    // From the left: the "MIXING FOR" caption, the target buttons, "+ Add bus".
    int left = b - std::min (b, 92);
    int x = b - left;
    for (size_t i = 0; i < targetLabelWidths.size(); ++i)
    {
        if (i > 0)
            x += take (left, 4);
        const int w = take (left, targetButtonWidth (targetLabelWidths[i]));
        out.targetButtons.push_back ({ x, y, w, h });
        x += w;
    }
    x += take (left, 6);
    out.addBus = { x, y, take (left, 96), h };

    // From the right: channel count, audio I/O, routing mode, then the swatches.
    int right = b;
    auto fromRight = [&] (int wanted)
    {
        const int w = take (right, wanted);
        return juce::Rectangle<int> (right, y, w, h);
    };
    out.channelCount = fromRight (128);
    take (right, 8);
    out.audioIO = fromRight (140);
    take (right, 8);
    out.modeButton = fromRight (modeButtonWidth (modeTextWidth));
    take (right, 16);
    const int swatchesWanted = 21 * std::max (paletteSize, 0) + 54;
    out.swatches = fromRight (swatchesWanted);
    const int noteWanted = noteWidth > 0.0f ? (int) std::ceil (noteWidth) + 16 : 0;
    out.swatchesVisible = out.addBus.getRight() + 16 + noteWanted < out.swatches.getRight() - swatchesWanted;

    const int noteLeft = out.addBus.getRight() + 16;
    const int noteRight = (out.swatchesVisible ? out.swatches.getX() : out.modeButton.getX()) - 16;
    out.sendsNote = { noteLeft, 0, std::max (noteRight - noteLeft, 0), std::max (barHeight, 0) };
    return out;
}

int noticeWidth (int windowWidth)
{
    return std::max (windowWidth - 2 * margin, 0);
}

juce::Rectangle<int> topBarBounds (int width, int height)
{
    return { 0, 0, std::max (width, 0), std::clamp (height, 0, topBarHeight) };
}

MainLayout layoutMainWindow (const MainLayoutInput& in)
{
    MainLayout out;
    const int W = std::max (in.width, 0);
    const int H = std::max (in.height, 0);

    out.topBar = topBarBounds (W, H);
    out.sceneBar = in.sceneArea;
    out.sceneBarVisible = in.sceneArea.getWidth() >= 300;

    int y = out.topBar.getBottom();
    int T = H - y;

    if (in.modeBandVisible)
    {
        const int row = take (T, bandHeight);
        out.modeBand = { 0, y, W, row };
        y += row;
    }
    if (in.bannerVisible)
    {
        const int row = take (T, bannerRow);
        out.banner = { margin, y + 12, noticeWidth (W), std::max (row - 12, 0) };
        y += row;
    }
    if (in.summaryHeight > 0)
    {
        const int row = take (T, in.summaryHeight + 12);
        out.summary = { margin, y + 12, noticeWidth (W), std::max (row - 12, 0) };
        y += row;
    }

    out.volunteer = { 0, y, W, T };
    out.welcome = { 0, 0, W, H };

    int body = W;
    if (in.learnPanelOpen)
    {
        const int L = std::min ({ W / 3, W, 360 });
        out.learnPanel = { W - L, y, L, T };
        body = W - L;
    }

    const int A = std::max (body - 2 * margin, 0);
    const int M = std::min (A, mainSectionWidth);
    const int D = std::max (T - 32, 0);
    out.mainSection = { margin + A - M, y + 16, M, D };
    const int C = A - M - std::min (A - M, 20);

    const int barHeight = std::min (D, 40);
    out.targetBar = { margin, y + 16, C, barHeight };
    out.bar = layoutTargetBar (C, barHeight, in.targetLabelWidths, in.modeTextWidth, in.paletteSize, in.sendsNoteWidth);

    int rest = D - barHeight;
    int top = y + 16 + barHeight;
    top += take (rest, 8);
    const int keys = take (rest, 50);
    out.userKeys = { margin, top, C, keys };
    top += keys;
    top += take (rest, 10);
    const int F = std::min (rest, 22);
    const int U = rest - F;
    out.footer = { margin, top + U, C, F };
    out.stripPanel = { margin, top, C, U - std::min (U, 10) };

    const auto& panel = out.stripPanel;
    out.viewport = { panel.getX() + 12, panel.getY() + 12, std::max (C - 24, 0), std::max (panel.getHeight() - 24, 0) };
    out.openAudioSettings = { panel.getCentreX() - 110, panel.getY() + (panel.getHeight() - 44) / 2 + 40, 220, 44 };
    return out;
}
} // namespace cindral
