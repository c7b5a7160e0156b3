#include "halvoui/SkinChange.h"

#include "halvoui/Skin.h"

#include <unordered_map>
#include <vector>

namespace halvoui
{
namespace
{
using ColourMap = std::unordered_map<juce::uint32, juce::uint32>;

// Where juce::Component::setColour keeps an explicit colour: a property named
// this prefix and the colour id in hexadecimal.
const juce::String colourPropertyPrefix { "jcclr_" };

void recolourTree (juce::Component& component, const ColourMap& map)
{
    std::vector<std::pair<int, juce::Colour>> changes;
    const auto& properties = component.getProperties();

    for (int i = 0; i < properties.size(); ++i)
    {
        const auto name = properties.getName (i).toString();
        if (! name.startsWith (colourPropertyPrefix))
            continue;

        const auto stored = (juce::uint32) (int) properties.getValueAt (i);
        const auto found = map.find (stored);
        if (found != map.end() && found->second != stored)
            changes.emplace_back (name.substring (colourPropertyPrefix.length()).getHexValue32(),
                                  juce::Colour (found->second));
    }

    // Set after the scan: setColour rewrites the very set being read.
    for (const auto& [id, colour] : changes)
        component.setColour (id, colour);

    for (auto* child : component.getChildren())
        recolourTree (*child, map);
}
} // namespace

void changeSkin (SkinKind kind, LookAndFeel& lookAndFeel)
{
    const auto newKind = skinFromNumber (storedNumber (kind));
    const auto oldKind = skinKind();
    if (newKind == oldKind)
        return;

    auto map = detail::colourMapForChange (oldKind, newKind);

    setSkin (newKind);
    lookAndFeel.applyColours();

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* top = desktop.getComponent (i);
        if (top == nullptr)
            continue;

        recolourTree (*top, map);

        if (auto* window = dynamic_cast<juce::ResizableWindow*> (top))
        {
            const auto background = lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId);
            window->setColour (juce::ResizableWindow::backgroundColourId, background);
            window->setOpaque (background.isOpaque());
            window->repaint();
        }

        top->sendLookAndFeelChange();
        top->repaint();
    }
}
} // namespace halvoui
