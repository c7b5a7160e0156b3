#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <vector>

namespace cindral
{
class AudioEngine;
class Channel;
}

/** The rules of the audio I/O patch grid, apart from the components that
    draw it: which rows and columns there are, what a click on a box or a
    row label writes into the engine, which boxes are lit or blocked. Each
    click is checked against the engine as it is now, so one that no longer
    fits (a channel gone, fewer outputs) is ignored, never written out of
    range. Message thread. */
namespace cindral::patch
{
constexpr int columnWidth = 34;
constexpr int rowHeight = 26;
constexpr int separatorHeight = 30;
constexpr int outputsWithoutDevice = 16;

enum class RowKind : int { channel = 0, separator = 1, main = 2, mix = 3 };

struct Row
{
    RowKind kind = RowKind::separator;
    int index = 0;   ///< channel record, mix place, 0 for the separator, -1 for Main
    bool operator== (const Row& o) const { return kind == o.kind && index == o.index; }
};

/** Which tab the grid shows. */
enum class Tab : int { inputs = 0, outputs = 1 };

int heightOf (const Row& row);

/** Device inputs (may be 0) or outputs (16 when the device reports none). */
int columnCount (const AudioEngine& engine, Tab tab);

/** Channels (skipping right halves of pairs), the separator, Main, the mixes in use. */
std::vector<Row> rowsOf (const AudioEngine& engine);

/** The row covering y, or -1 (below the last row). */
int rowAt (const std::vector<Row>& rows, int y);

/** 12 + the rows' heights. */
int totalHeight (const std::vector<Row>& rows);

/** The kind of row that may be selected on a tab. */
RowKind selectableKind (Tab tab);

/** Drops selected values that no row of the selectable kind carries. */
void pruneSelection (std::set<int>& selection, const std::vector<Row>& rows, Tab tab);

/** Whether a channel's direct out is a pair. */
bool isStereoOut (const Channel& channel);

/** Whether the row still names something in the engine. */
bool rowExists (const AudioEngine& engine, const Row& row);

/** A pair starting at `column` on the inputs tab: any column, kept inside. */
int inputPairStart (int column, int columns);

/** A pair on the outputs tab: always starts on an even output, kept inside. */
int outputPairStart (int column, int columns);

/** What a click did. */
struct Outcome
{
    enum class Kind { ignored, written, refused, stereoClicked, selection };
    Kind kind = Kind::ignored;
    juce::String message;   ///< the explanation of a refusal
};

/** A click on column `column` of `row`. `used` is the tab's used list. */
Outcome clickBox (AudioEngine& engine, const Row& row, int column, Tab tab, const juce::StringArray& used);

/** The parts of a row label. */
enum class LabelZone { name, width, when, none, other };

LabelZone labelZoneAt (int x, Tab tab);

/** Left edge of the NONE column. */
int noneColumnX (Tab tab);

/** A click on a row label outside the name area. The width pill of a channel
    on the inputs tab only reports `stereoClicked`: its owner switches it. */
Outcome clickLabel (AudioEngine& engine, const Row& row, LabelZone zone, Tab tab);

/** A click on the name area: the new selection. */
void selectByName (std::set<int>& selection, const std::vector<Row>& rows, const Row& clicked, Tab tab,
                   juce::ModifierKeys mods);

/** One lit box of a row. */
struct Box
{
    int column;
    char label;   ///< 'M', 'L' or 'R'
    bool operator== (const Box& o) const { return column == o.column && label == o.label; }
};

std::vector<Box> patchedBoxes (const AudioEngine& engine, const Row& row, Tab tab);

/** Whether a Main or mix row may not take column i. */
bool isBlocked (const juce::StringArray& used, int column, bool pairRow, Tab tab);

/** Whether the row is a pair on this tab (Main, a stereo mix). Channels answer false. */
bool isPairBusRow (const AudioEngine& engine, const Row& row);

/** Whether the row shows its NONE state. */
bool isNone (const AudioEngine& engine, const Row& row, Tab tab);

/** The tooltip of a box. */
juce::String tooltipFor (const AudioEngine& engine, const Row* row, int column, Tab tab, const juce::StringArray& used);
} // namespace cindral::patch
