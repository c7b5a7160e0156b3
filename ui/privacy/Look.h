#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace halvo::privacy
{
/** The application's texts for the privacy cards, copied by each user. */
struct AppText
{
    juce::String appName;   ///< the product's display name
    juce::String appId;     ///< names the product's telemetry files and crash reports
    juce::String features;  ///< the features usage sharing counts, one line
};

/** The maker's contact address and privacy page. */
inline constexpr const char* contactEmail = "privacy@halvoaudio.com";
inline constexpr const char* privacyPageUrl = "https://halvoaudio.com/privacy/";

/** The privacy cards' own fixed colours, independent of the product's skins. */
namespace colours
{
    inline const juce::Colour dim { 0x9e050608 };
    inline const juce::Colour cardFill { 0xff14171c };
    inline const juce::Colour cardBorder { 0xff3a3222 };
    inline const juce::Colour panelFill { 0xff13161b };
    inline const juce::Colour panelBorder { 0xff23272e };
    inline const juce::Colour heading { 0xffece7dd };
    inline const juce::Colour body { 0xffc9c4ba };
    inline const juce::Colour muted { 0xffa9a59c };
    inline const juce::Colour gold { 0xffd9b97a };
    inline const juce::Colour goldOver { 0xfff0d49a };
    inline const juce::Colour goldDown { 0xffbca06a };
    inline const juce::Colour onGold { 0xff17130b };
    inline const juce::Colour idle { 0xff3b3f47 };
    inline const juce::Colour idleOver { 0xff54585e };
    inline const juce::Colour teal { 0xff7fc8b8 };
    inline const juce::Colour tealBorder { 0xff23302c };
    inline const juce::Colour coral { 0xffe39a7a };
    inline const juce::Colour coralBorder { 0xff3a2a24 };
} // namespace colours

namespace look
{
    /** The default typeface at height, bold or regular. */
    juce::Font font (float height, bool bold);

    /** Height of text wrapped at width, with font height x (lineSpacing - 1)
        between lines, rounded up. */
    int textHeight (const juce::String& text, const juce::Font& font, int width, float lineSpacing);

    /** Draws text wrapped as textHeight measures it, from area's top-left;
        the area's height does not clip. */
    void drawText (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                   juce::Colour colour, juce::Rectangle<int> area, float lineSpacing);

    /** The font with extra kerning (letter-spaced capitals). */
    juce::Font spaced (juce::Font font, float kerning);
} // namespace look

/** Opens a web or "mailto:" address in the system's browser or mail program.
    Replaceable so that tests record the address instead; failures are silent. */
std::function<void (const juce::String& address)>& launcher();

/** Launches address through launcher(). */
void openAddress (const juce::String& address);
} // namespace halvo::privacy
