#include "ui/main/MainLayout.h"

#include "halvoui/Fonts.h"
#include "halvoui/SymbolText.h"
#include "ui/CindralLookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cindral
{
namespace
{
    constexpr int topBarHeight = 72;
    constexpr int bandHeight = 30;
    constexpr int bannerRow = 58;
    constexpr int margin = 24;
    constexpr int mainSectionWidth = 230;
    constexpr int buttonTop = 4;        // the bar's children sit 4 pixels inside it, top and bottom
    constexpr int noteLineHeight = 16;  // a line of the sends note, with room to spare
    constexpr int captionGap = 8;       // between "MIXING FOR" and the first button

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

juce::Font sendsNoteFont()
{
    return halvoui::font (halvoui::FontKind::regular, 12.0f);
}

juce::String sendsNoteText (const juce::String& busName)
{
    return "Faders show sends to " + busName;
}

juce::String addBusText()
{
    return "+ Add bus";
}

juce::String audioIOText()
{
    return juce::String::fromUTF8 ("Audio I/O setup\xe2\x80\xa6");
}

juce::Font captionFont()
{
    return halvoui::font (halvoui::FontKind::medium, 10.0f).withExtraKerningFactor (0.16f);
}

juce::String moreTargetsText (int count)
{
    return juce::String (count) + juce::String::fromUTF8 (" more  \xe2\x96\xbe");
}

TargetBarTexts measureTargetBar (const std::vector<juce::String>& targetLabels, const juce::String& modeText,
                                 const juce::String& countText, const juce::String& sendsBusName, int barHeight)
{
    const auto font = CindralLookAndFeel::textButtonFont (std::max (barHeight - 2 * buttonTop, 0));
    // One pixel to spare: the glyphs are placed on fractional positions.
    auto need = [&font] (const juce::String& text)
    { return (int) std::ceil (halvoui::textWidth (font, text)) + 2 * CindralLookAndFeel::buttonTextInset + 1; };
    auto label = [&need] (const juce::String& text) { return BarLabel { barLabelWidth (text), need (text) }; };

    TargetBarTexts out;
    for (const auto& text : targetLabels)
        out.targets.push_back (label (text));
    out.mode = label (modeText);
    out.addBusNeed = need (addBusText());
    out.countNeed = need (countText);
    out.audioIONeed = need (audioIOText());
    out.moreNeed = need (moreTargetsText (8));
    out.captionNeed = (int) std::ceil (halvoui::textWidth (captionFont(), "MIXING FOR")) + captionGap;

    if (sendsBusName.isNotEmpty())
    {
        const auto note = sendsNoteFont();
        const auto words = juce::StringArray::fromTokens (sendsNoteText (sendsBusName), " ", {});
        out.noteOneLine = note.getStringWidthFloat (words.joinIntoString (" "));
        out.noteTwoLines = out.noteOneLine;
        for (int i = 1; i < words.size(); ++i)
            out.noteTwoLines = std::min (out.noteTwoLines,
                                         std::max (note.getStringWidthFloat (words.joinIntoString (" ", 0, i)),
                                                   note.getStringWidthFloat (words.joinIntoString (" ", i))));
    }
    return out;
}

namespace
{
    constexpr int captionWidth = 92;   // "MIXING FOR", painted by the window
    constexpr int tabGap = 4, addBusGap = 6, middleGap = 16, rightGap = 8;
    constexpr int addBusWanted = 96, countWanted = 128, audioIOWanted = 140;

    /** A button's wanted width and the least that shows its text. */
    struct Want
    {
        int wanted = 0, need = 0;
    };

    /** Widths for the target buttons `shown` (indices into `targets`), each
        preceded by a tab gap, narrowed evenly toward their needs so that
        together they take at most `room`; empty when even their needs do not fit. */
    std::optional<std::vector<int>> fitTargets (const std::vector<Want>& targets, const std::vector<int>& shown, int room)
    {
        auto total = [&] (int cap)
        {
            int sum = 0;
            for (int i : shown)
                sum += tabGap + std::clamp (cap, targets[(size_t) i].need, targets[(size_t) i].wanted);
            return sum;
        };
        if (shown.empty())
            return std::vector<int>();
        int cap = 0;
        for (int i : shown)
            cap = std::max (cap, targets[(size_t) i].wanted);
        while (cap > 0 && total (cap) > room)
            --cap;
        if (total (cap) > room)
            return std::nullopt;
        std::vector<int> widths;
        for (int i : shown)
            widths.push_back (std::clamp (cap, targets[(size_t) i].need, targets[(size_t) i].wanted));
        return widths;
    }

    /** The bus buttons that keep a place when only `count` of the `buses`
        do: the first ones, with the lit one in the last place when it
        would otherwise be left out. */
    std::vector<int> keptBuses (int buses, int count, int selected)
    {
        std::vector<int> kept;
        for (int i = 1; i <= count; ++i)
            kept.push_back (i);
        if (count > 0 && selected > count && selected <= buses)
            kept.back() = selected;
        return kept;
    }
} // namespace

TargetBarLayout layoutTargetBar (int barWidth, int barHeight, const TargetBarTexts& texts, int selectedTarget,
                                 int paletteSize)
{
    TargetBarLayout out;
    const int b = std::max (barWidth, 0);
    const int y = buttonTop;
    const int h = std::max (barHeight - 2 * buttonTop, 0);

    std::vector<Want> targets;
    for (const auto& t : texts.targets)
    {
        const int wanted = targetButtonWidth (t.width);
        targets.push_back ({ wanted, std::min (t.need, wanted) });
    }
    const int buses = std::max ((int) targets.size() - 1, 0);

    // The caption, Main L/R, "+ Add bus" and the right-hand buttons, in the
    // order they narrow when they must.
    enum { audioIO, count, mode, addBus, caption, mainMix };
    Want fixed[] { { audioIOWanted, texts.audioIONeed }, { countWanted, texts.countNeed },
                   { modeButtonWidth (texts.mode.width), texts.mode.need }, { addBusWanted, texts.addBusNeed },
                   { captionWidth, texts.captionNeed }, targets.empty() ? Want() : targets.front() };
    for (auto& f : fixed)
        f.need = std::min (f.need, f.wanted);
    auto fixedTotal = [&]
    {
        int sum = addBusGap + middleGap + 2 * rightGap;
        for (const auto& f : fixed)
            sum += f.wanted;
        return sum;
    };
    auto slack = [&]
    {
        int sum = 0;
        for (const auto& f : fixed)
            sum += f.wanted - f.need;
        return sum;
    };
    auto narrowFixed = [&] (int deficit)
    {
        for (auto& f : fixed)
        {
            const int give = std::clamp (deficit, 0, f.wanted - f.need);
            f.wanted -= give;
            deficit -= give;
        }
    };

    // The bus buttons give way first: narrower, then into the overflow
    // button from the last one, the lit one keeping its place.
    struct Pick
    {
        std::vector<int> shown, widths;
        bool overflowing = false;
    };
    auto pick = [&] (int room)
    {
        Pick p;
        std::vector<int> all;
        for (int i = 1; i <= buses; ++i)
            all.push_back (i);
        if (auto fit = fitTargets (targets, all, room))
        {
            p.shown = all;
            p.widths = *fit;
            return p;
        }
        p.overflowing = true;
        for (int n = buses - 1; n >= 1; --n)
        {
            const auto kept = keptBuses (buses, n, selectedTarget);
            if (auto fit = fitTargets (targets, kept, room - tabGap - texts.moreNeed))
            {
                p.shown = kept;
                p.widths = *fit;
                break;
            }
        }
        return p;
    };

    auto chosen = pick (b - fixedTotal());
    if (buses > 0 && chosen.shown.empty())
    {
        // The others narrow, never below their texts, so that one bus (the
        // lit one) keeps a button: which mix the faders move shows on the bar.
        const int one = keptBuses (buses, 1, selectedTarget).front();
        const int keepOne = tabGap + targets[(size_t) one].need + (buses > 1 ? tabGap + texts.moreNeed : 0);
        const int deficit = fixedTotal() + keepOne - b;
        if (deficit <= slack())
        {
            narrowFixed (deficit);
            chosen = pick (b - fixedTotal());
        }
    }
    if (chosen.shown.empty())
        narrowFixed (fixedTotal() + (chosen.overflowing ? tabGap + texts.moreNeed : 0) - b);

    // From the right end: channel count, audio I/O, routing mode. Each is
    // cut to what is left, so that nothing overlaps in a bar too small
    // even for the texts.
    int right = b;
    auto fromRight = [&] (int wanted)
    {
        const int w = take (right, wanted);
        return juce::Rectangle<int> (right, y, w, h);
    };
    out.channelCount = fromRight (fixed[count].wanted);
    take (right, rightGap);
    out.audioIO = fromRight (fixed[audioIO].wanted);
    take (right, rightGap);
    out.modeButton = fromRight (fixed[mode].wanted);

    // From the left, up to the middle gap: the caption, the targets, the
    // overflow button, "+ Add bus".
    out.caption = { 0, 0, std::min (fixed[caption].wanted, b), std::max (barHeight, 0) };
    int left = std::max (out.modeButton.getX() - middleGap - out.caption.getWidth(), 0);
    int x = out.caption.getWidth();
    auto fromLeft = [&] (int gap, int wanted)
    {
        x += take (left, gap);
        const int w = take (left, wanted);
        const juce::Rectangle<int> r (x, y, w, h);
        x += w;
        return r;
    };
    out.targetButtons.assign (targets.size(), {});
    if (! targets.empty())
        out.targetButtons[0] = fromLeft (0, fixed[mainMix].wanted);
    for (size_t i = 0; i < chosen.shown.size(); ++i)
        out.targetButtons[(size_t) chosen.shown[i]] = fromLeft (tabGap, chosen.widths[i]);
    if (chosen.overflowing)
    {
        for (int i = 1; i <= buses; ++i)
            if (std::find (chosen.shown.begin(), chosen.shown.end(), i) == chosen.shown.end())
                out.overflow.push_back (i);
        out.more = fromLeft (tabGap, texts.moreNeed);
    }
    out.addBus = fromLeft (addBusGap, fixed[addBus].wanted);

    // Between them: the sends note, whole or not at all, and the swatches,
    // which give way to it.
    const int freeLeft = out.addBus.getRight() + middleGap;
    const int freeRight = out.modeButton.getX() - middleGap;
    const int free = freeRight - freeLeft;
    const int swatchesWanted = 21 * std::max (paletteSize, 0) + 54;
    const bool note = texts.noteOneLine > 0.0f;
    const int oneLine = (int) std::ceil (texts.noteOneLine) + 1;
    const int twoLines = barHeight >= 2 * noteLineHeight ? (int) std::ceil (texts.noteTwoLines) + 1 : oneLine;
    out.swatchesVisible = free > swatchesWanted + (note ? middleGap + oneLine : 0);
    const int swatchesRight = std::max (freeRight, 0);
    out.swatches = { std::max (swatchesRight - swatchesWanted, 0), y, std::min (swatchesWanted, swatchesRight), h };

    const int noteRoom = out.swatchesVisible ? free - swatchesWanted - middleGap : free;
    if (note && noteRoom >= std::min (oneLine, twoLines))
        out.sendsNote = { freeLeft, 0, noteRoom, std::max (barHeight, 0) };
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

    const int barHeight = std::min (D, targetBarHeight);
    out.targetBar = { margin, y + 16, C, barHeight };
    out.bar = layoutTargetBar (C, barHeight, in.bar, in.selectedTarget, in.paletteSize);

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
