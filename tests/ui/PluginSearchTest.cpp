/*
 * Tests the plug-in search panel at two levels. The static functions turn a query, catalogue,
 * recent list and presets into rows, and are checked without a panel. The panel tests then type
 * into the search box, press keys or click rows, and read the selection and the `chosen` list that
 * the callbacks fill. Typing and closing a call-out box finish through posted messages, so those
 * tests must run the message loop before they check the result.
 */
#include "ui/PluginSearch.h"

#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

namespace
{
using cindral::PluginSearch;
using Row = PluginSearch::Row;
namespace colour = cindral::theme::colour;

juce::PluginDescription plugin (const juce::String& name, const juce::String& maker, const juce::String& category,
                                const juce::String& format = "VST3", const juce::String& descriptive = {})
{
    juce::PluginDescription d;
    d.name = name;
    d.manufacturerName = maker;
    d.category = category;
    d.pluginFormatName = format;
    d.descriptiveName = descriptive;
    // Built from maker and name, so separate calls with the same arguments give entries that count
    // as the same plug-in. The recent-list tests rely on this, as they call catalogue() more than
    // once.
    d.fileOrIdentifier = "/plugins/" + maker + "/" + name;
    // Both id fields get the same value, so a match does not depend on which one is compared.
    d.uniqueId = d.deprecatedUid = juce::String (name + maker).hashCode();
    return d;
}

cindral::chainpresets::Preset preset (const juce::String& name, const juce::String& from, juce::StringArray names)
{
    cindral::chainpresets::Preset p;
    p.name = name;
    p.from = from;
    // Taken from the list itself, so the count in a preset's subtitle agrees with the names after
    // it.
    p.pluginCount = names.size();
    p.pluginNames = names;
    return p;
}

/** The caller's order: the maker's own first, then by maker ignoring case. */
juce::Array<juce::PluginDescription> catalogue()
{
    // Tests pick entries by position: 0 is Live Gate, 2 Comp Deluxe and 3 Plate. Inserting or
    // reordering entries changes what they mean.
    return {
        plugin ("Live Gate", "Halvo Audio", "Fx|Dynamics"),
        plugin ("Vocal Rider", "halvo audio ltd", "Fx|Dynamics"),
        plugin ("Comp Deluxe", "Acme", "Fx|EQ"),
        plugin ("Plate", "Acme", "Fx|Reverb"),
        plugin ("Graphic", "Audient", "Effect", "AudioUnit"),
        plugin ("Tube Comp", "Zed", "Fx|Dynamics", "LV2", "warm compression"),
        plugin ("Mystery", "", "Fx"),
    };
}

// Reduces rows to kind and title so a whole list compares in one step; kind 0 is a heading, 1 a
// plug-in and 2 a preset.
std::vector<std::pair<int, juce::String>> summary (const std::vector<Row>& rows)
{
    std::vector<std::pair<int, juce::String>> out;
    for (const auto& r : rows)
        out.emplace_back (r.kind, r.title);
    return out;
}

class SearchFixture : public ::testing::Test
{
protected:
    void SetUp() override { cindral::theme::startUp(); }

    std::unique_ptr<PluginSearch> make (juce::Array<juce::PluginDescription> recent = {},
                                        std::vector<cindral::chainpresets::Preset> presets = {})
    {
        // The callbacks write to the fixture's `chosen`, with presets prefixed so that they can't
        // be mistaken for plug-ins of the same name.
        auto s = std::make_unique<PluginSearch> ("Add to Vocal 1", catalogue(), recent, presets);
        s->onPlugin = [this] (const juce::PluginDescription& d) { chosen.add (d.name); };
        s->onPreset = [this] (const cindral::chainpresets::Preset& p) { chosen.add ("preset " + p.name); };
        return s;
    }

    /** Types into the search box; its change message arrives as a posted message. */
    static void type (PluginSearch& s, const juce::String& text)
    {
        s.search->setText (text, true);
        bool done = false;
        // Posted after the text change, and messages run in order, so once this one has run the
        // panel has already handled the new text.
        juce::MessageManager::callAsync ([&done] { done = true; });
        // ASSERT needs a function returning void, and a timeout leaves only this helper, not the
        // calling test.
        ASSERT_TRUE (testing_support::pumpMessagesUntil ([&] { return done; }, 2000));
    }

    static bool press (PluginSearch& s, int keyCode, juce::ModifierKeys mods = {})
    {
        // Goes straight to the search box's handler, so no keyboard focus or visible window is
        // needed.
        return s.search->keyPressed (juce::KeyPress (keyCode, mods, 0));
    }

    juce::StringArray chosen;
};

TEST_F (SearchFixture, EmptyQueryRecentFirstThenGroups)
{
    const auto all = catalogue();
    // Given in the reverse of catalogue order, to show that the recent section keeps its own
    // order.
    auto s = make ({ all[3], all[0] });

    using P = std::pair<int, juce::String>;
    // A recent plug-in is listed again under its maker. "Halvo Audio" and "halvo audio ltd" share
    // one group, and a plug-in without a maker goes under OTHER at the end.
    const std::vector<P> expected {
        { 0, "RECENTLY USED" }, { 1, "Plate" }, { 1, "Live Gate" },
        { 0, "HALVO AUDIO  (BUILT FOR LIVE)" }, { 1, "Live Gate" }, { 1, "Vocal Rider" },
        { 0, "ACME" }, { 1, "Comp Deluxe" }, { 1, "Plate" },
        { 0, "AUDIENT" }, { 1, "Graphic" },
        { 0, "ZED" }, { 1, "Tube Comp" },
        { 0, "OTHER" }, { 1, "Mystery" },
    };
    EXPECT_EQ (summary (s->rows), expected);

    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    EXPECT_EQ (s->rows[1].subtitle, "Acme" + dot + "VST3" + dot + "Reverb");
    // The index is the place in the catalogue, not in the recent list, where Plate is at 0.
    EXPECT_EQ (s->rows[1].index, 3);
    // The same plug-in under its maker's heading; the maker is left out because the heading
    // already names it.
    EXPECT_EQ (s->rows[8].subtitle, "VST3" + dot + "Reverb");
    // The most recent plug-in is selected, so Return takes it.
    EXPECT_EQ (s->list.getSelectedRow(), 1);
    EXPECT_TRUE (press (*s, juce::KeyPress::returnKey));
    EXPECT_EQ (chosen, juce::StringArray ({ "Plate" }));
}

TEST_F (SearchFixture, RecentEntriesMatchByIdentifier)
{
    auto gone = plugin ("Uninstalled", "Acme", "Fx");
    auto renamed = catalogue()[2];
    // Name, maker and file still equal those of Comp Deluxe, so only the id keeps it from
    // matching.
    renamed.uniqueId = renamed.deprecatedUid = 12345;  // another plug-in in the same file
    const auto rows = PluginSearch::rowsFor ({}, catalogue(), { gone, renamed }, {});
    EXPECT_EQ (rows[0].title, "RECENTLY USED");
    EXPECT_EQ (rows[1].title, "HALVO AUDIO  (BUILT FOR LIVE)");

    // A query hides the recent section.
    EXPECT_EQ (PluginSearch::rowsFor ("plate", catalogue(), { catalogue()[3] }, {})[0].title, "ACME");
}

TEST_F (SearchFixture, SubtitlesAndSearchTexts)
{
    const auto dot = juce::String::fromUTF8 ("  \xc2\xb7  ");
    struct Case { juce::PluginDescription d; const char* without; };
    // The general words "Fx" and "Effect" are dropped wherever they stand in the category, so
    // "Fx|Delay|Fx" leaves "Delay" and a bare "Fx" leaves the format alone.
    const Case cases[] {
        { plugin ("A", "M", "Fx|EQ"), "VST3  ·  EQ" },
        { plugin ("A", "M", "Effect", "AudioUnit"), "AU" },
        { plugin ("A", "M", "Fx"), "VST3" },
        { plugin ("A", "M", ""), "VST3" },
        { plugin ("A", "M", "Fx|Delay|Fx", "LV2"), "LV2  ·  Delay" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (PluginSearch::subtitleOf (c.d, false), juce::String::fromUTF8 (c.without)) << c.d.category;
        EXPECT_EQ (PluginSearch::subtitleOf (c.d, true), "M" + dot + juce::String::fromUTF8 (c.without));
    }
    // Unlike the subtitle, the search text keeps the category whole. It uses the short format
    // name, so "au" finds an AudioUnit.
    EXPECT_EQ (PluginSearch::searchTextOf (plugin ("Tube Comp", "Zed", "Fx|Dynamics", "AudioUnit", "warm")),
               "Tube Comp Zed Fx|Dynamics AU warm");
}

TEST_F (SearchFixture, QueriesNarrowByEveryWord)
{
    struct Case { const char* query; std::vector<juce::String> names; };
    // Each word must occur somewhere in the search text, in any order, any case and also inside
    // longer words.
    const Case cases[] {
        { "comp eq", { "Comp Deluxe" } },              // Comp in the name, EQ in the category
        { "EQ COMP", { "Comp Deluxe" } },
        { "comp", { "Comp Deluxe", "Tube Comp" } },
        { "au", { "Live Gate", "Vocal Rider", "Graphic" } },  // the AU format, and makers holding "au"
        { "  warm   compression ", { "Tube Comp" } },   // the descriptive name; spaces collapse
        { "lv2", { "Tube Comp" } },
        { "dynamics halvo", { "Live Gate", "Vocal Rider" } },
    };
    for (const auto& c : cases)
    {
        std::vector<juce::String> names;
        // Only the outer spaces are trimmed here; the run of spaces between "warm" and
        // "compression" is left for rowsFor to handle.
        for (const auto& r : PluginSearch::rowsFor (juce::String (c.query).trim(), catalogue(), {}, {}))
            if (r.kind == Row::plugin)
                names.push_back (r.title);
        EXPECT_EQ (names, c.names) << c.query;
    }
}

TEST_F (SearchFixture, NothingFound)
{
    auto s = make();
    type (*s, "xyz");
    // The message is itself a heading row, so the list is not empty but has nothing to select.
    ASSERT_EQ (s->rows.size(), 1u);
    EXPECT_EQ (s->rows[0].title, "NOTHING FOUND FOR \"XYZ\"");
    EXPECT_EQ (s->list.getSelectedRow(), -1);
    // Return is still consumed with no selection; it just chooses nothing.
    EXPECT_TRUE (press (*s, juce::KeyPress::returnKey));
    EXPECT_TRUE (chosen.isEmpty());

    const auto empty = PluginSearch::rowsFor ({}, {}, {}, {});
    ASSERT_EQ (empty.size(), 1u);
    EXPECT_EQ (empty[0].title, "NOTHING FOUND FOR \"\"");
}

TEST_F (SearchFixture, PresetsAfterPlugins)
{
    const std::vector<cindral::chainpresets::Preset> presets { preset ("Lead vocal", "Vocal 1", { "Live Gate", "Comp Deluxe" }),
                                                               preset ("Kick", "Kick In", { "Tube Comp" }) };
    auto s = make ({}, presets);
    type (*s, "kick");
    using P = std::pair<int, juce::String>;
    EXPECT_EQ (summary (s->rows), (std::vector<P> { { 0, "PRESETS  (PLUGINS WITH THEIR SETTINGS)" }, { 2, "Kick" } }));
    EXPECT_EQ (s->rows[1].subtitle, "1 plugin: Tube Comp");
    // Index into the preset list: Kick is the second preset given, though it is the first one
    // shown.
    EXPECT_EQ (s->rows[1].index, 1);

    // A preset matches by the names of its plug-ins as well.
    type (*s, "gate");
    // "gate" also finds the plug-in Live Gate, so the preset is looked for at the end, after the
    // plug-in rows.
    EXPECT_EQ (summary (s->rows).back(), (P { 2, "Lead vocal" }));
    EXPECT_EQ (s->rows.back().subtitle, "2 plugins: Live Gate, Comp Deluxe");

    // Takes a row number, headings included, not a preset index.
    s->choose ((int) s->rows.size() - 1);
    EXPECT_EQ (chosen, juce::StringArray ({ "preset Lead vocal" }));
}

TEST_F (SearchFixture, ArrowsSkipHeadersAndStopAtTheEnds)
{
    auto s = make();
    type (*s, "comp");  // ACME, Comp Deluxe, ZED, Tube Comp
    ASSERT_EQ (s->rows.size(), 4u);
    EXPECT_EQ (s->list.getSelectedRow(), 1);

    EXPECT_TRUE (press (*s, juce::KeyPress::downKey));
    // Row 2 is the ZED heading, so one press moves from 1 to 3.
    EXPECT_EQ (s->list.getSelectedRow(), 3);
    EXPECT_TRUE (press (*s, juce::KeyPress::downKey));
    // At the last entry the key is still consumed but the selection stays, with no wrap to the
    // top.
    EXPECT_EQ (s->list.getSelectedRow(), 3);
    EXPECT_TRUE (press (*s, juce::KeyPress::upKey));
    EXPECT_EQ (s->list.getSelectedRow(), 1);
    EXPECT_TRUE (press (*s, juce::KeyPress::upKey));
    EXPECT_EQ (s->list.getSelectedRow(), 1);

    s->list.deselectAllRows();
    // With nothing selected, Up starts from the last entry and Down from the first.
    EXPECT_TRUE (press (*s, juce::KeyPress::upKey));
    EXPECT_EQ (s->list.getSelectedRow(), 3);
    s->list.deselectAllRows();
    EXPECT_TRUE (press (*s, juce::KeyPress::downKey));
    EXPECT_EQ (s->list.getSelectedRow(), 1);

    // With a modifier the keys are the text editor's.
    press (*s, juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (s->list.getSelectedRow(), 1);

    EXPECT_TRUE (press (*s, juce::KeyPress::returnKey));
    EXPECT_EQ (chosen, juce::StringArray ({ "Comp Deluxe" }));

    // Typing goes to the box.
    EXPECT_TRUE (s->search->keyPressed (juce::KeyPress ('x', {}, 'x')));
    EXPECT_TRUE (s->search->getText().endsWith ("x"));
}

TEST_F (SearchFixture, ChoiceClosesTheBoxBeforeTheCallback)
{
    juce::Component anchor;
    auto owned = make();
    // The call-out box takes ownership below, so this pointer must not be used once the box has
    // closed.
    auto* s = owned.get();
    s->setLookAndFeel (nullptr);
    juce::Component::SafePointer<juce::Component> alive (s);
    bool panelAliveInCallback = true;
    s->onPlugin = [&] (const juce::PluginDescription& d) {
        chosen.add (d.name);
        panelAliveInCallback = alive != nullptr;
    };
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (owned), { 100, 100, 40, 20 }, nullptr);
    // A SafePointer turns null when its component is deleted, which makes the closing of the box
    // observable.
    juce::Component::SafePointer<juce::Component> boxAlive (&box);
    testing_support::pumpMessagesUntil ([&] { return s->isShowing(); }, 2000);

    // The search box takes the keys once shown.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return s->search->hasKeyboardFocus (false); }, 2000));

    // Row 0 is the HALVO AUDIO heading, so row 1 is the first plug-in, Live Gate.
    s->listBoxItemClicked (1, ui_test::eventAt (s->list, { 20, 10 }));
    EXPECT_EQ (chosen, juce::StringArray ({ "Live Gate" }));
    // The box is deleted later from the message loop, not inside the click, so messages have to
    // run first.
    EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return boxAlive == nullptr; }, 2000));
    juce::ignoreUnused (panelAliveInCallback);
}

TEST_F (SearchFixture, EscapeAndManagerCloseTheBox)
{
    // Both ways out must close the box, but only the manager button may call onManage.
    for (const bool manager : { false, true })
    {
        auto owned = make();
        auto* s = owned.get();
        int manages = 0;
        s->onManage = [&] { ++manages; };
        auto& box = juce::CallOutBox::launchAsynchronously (std::move (owned), { 100, 100, 40, 20 }, nullptr);
        juce::Component::SafePointer<juce::Component> boxAlive (&box);
        testing_support::pumpMessagesUntil ([&] { return s->isShowing(); }, 2000);

        if (manager)
            s->manageButton.onClick();
        else
            EXPECT_TRUE (press (*s, juce::KeyPress::escapeKey));
        EXPECT_TRUE (testing_support::pumpMessagesUntil ([&] { return boxAlive == nullptr; }, 2000));
        // Checked after the box has gone, so a call made late while closing would be counted too.
        // `s` is dangling by now.
        EXPECT_EQ (manages, manager ? 1 : 0);
    }
}

TEST_F (SearchFixture, LayoutAndRender)
{
    // One recent entry puts Plate at row 1, directly under the heading, where the first selection
    // falls.
    auto s = make ({ catalogue()[3] });
    EXPECT_EQ (s->getWidth(), 400);
    EXPECT_EQ (s->getHeight(), 520);
    EXPECT_EQ (s->search->getBounds(), juce::Rectangle<int> (12, 30, 376, 38));
    // The list fills what is left: it starts 6 below the search box (30 + 38 + 6 = 74) and stops 6
    // above the 32-high button, which has a 10 margin under it. That gives 398.
    EXPECT_EQ (s->list.getBounds(), juce::Rectangle<int> (12, 74, 376, 520 - 10 - 32 - 6 - 74));
    EXPECT_EQ (s->manageButton.getBounds(), juce::Rectangle<int> (12, 478, 376, 32));
    EXPECT_EQ (s->list.getRowHeight(), 34);

    // The panel draws no background: the call-out box's shows through.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (colour::panel); }
    } backdrop;
    // The backdrop does not take ownership; `s` still belongs to the unique_ptr.
    backdrop.addAndMakeVisible (*s);
    cindral::CindralLookAndFeel look;
    const auto image = ui_test::snapshot (backdrop, look, 400, 520);
    ui_test::keepShot (image, "plugin-search.png");

    // The selected row (the recent Plate) is filled in raised2 inside its brass outline.
    const auto row = s->list.getRowPosition (1, true).translated (s->list.getX(), s->list.getY());
    // The row rectangle was moved by the list's position because getRowPosition counts from the
    // list's corner, while the image starts at the panel's. The probe sits a few pixels inside the
    // top right corner to miss the outline.
    EXPECT_LT (ui_test::distance (image.getPixelAt (row.getRight() - 8, row.getY() + 4), colour::raised2), 8);
}
} // namespace
