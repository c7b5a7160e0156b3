/*
 * Turns a plug-in's parameters into a short list of controls and sets them by normalised value or
 * by the number they display. list and set pick the route: a SandboxedPlugin is asked by a message
 * to its process, while another plug-in goes straight to listDirect or setDirect. An index is the
 * parameter's place in the processor's full list, so filtering leaves gaps in the numbering, but
 * an index from a listing can go back to the setters unchanged.
 */
#include "sandbox/PluginControls.h"

#include "sandbox/Protocol.h"
#include "sandbox/SandboxedPlugin.h"

#include <cmath>
#include <limits>

namespace cindral::controls
{
namespace
{
juce::String textFor (juce::AudioProcessorParameter& parameter)
{
    auto text = parameter.getCurrentValueAsText().trim();
    const auto label = parameter.getLabel().trim();
    // The unit is added only when the text lacks it: "3.0" with label "dB" becomes "3.0 dB", and
    // "3.0 dB" stays as it is.
    if (label.isNotEmpty() && ! text.endsWithIgnoreCase (label))
        text << " " << label;
    return text;
}

int stepsOf (juce::AudioProcessorParameter& parameter)
{
    if (parameter.isBoolean())
        return 2;
    // JUCE reports a huge step count for a continuous parameter, so counts above 32 become 0,
    // meaning no steps.
    const int steps = parameter.getNumSteps();
    return steps >= 2 && steps <= 32 ? steps : 0;
}

// Spots placeholder names: a leading "p", a trailing number above zero and fewer than ten letters.
// "param 12" has five letters and matches; "p0" does not. Expects lower-case input.
bool isGenericName (const juce::String& lower)
{
    if (! lower.startsWithChar ('p'))
        return false;

    int end = lower.length();
    int start = end;
    while (start > 0 && juce::CharacterFunctions::isDigit (lower[start - 1]))
        --start;
    if (start == end || lower.substring (start).getLargeIntValue() <= 0)
        return false;

    int letters = 0;
    for (auto c : lower)
        if (c >= 'a' && c <= 'z')
            ++letters;
    return letters < 10;
}

bool isSkipped (const juce::String& lower)
{
    if (lower.isEmpty() || lower == "-" || lower.length() > 40)
        return true;

    // Matched anywhere in the name, so the stem "oversampl" covers both "oversampling" and
    // "oversampled".
    for (auto* word : { "bypass", "midi cc", "unused", "reserved", "dummy", "program", "preset", "undo", "redo", "a/b", "oversampl" })
        if (lower.contains (word))
            return true;

    return isGenericName (lower);
}

// Keys of three or more letters match inside a word; shorter ones must be a whole word, or "q"
// would match "frequency" as well as "band 1 q".
bool matchesKey (const juce::String& lowerName, const juce::String& key)
{
    if (key.length() >= 3)
        return lowerName.contains (key);

    juce::StringArray words;
    words.addTokens (lowerName, " _-:/().", {});
    return words.contains (key);
}

juce::AudioProcessorParameter* parameterAt (juce::AudioProcessor& processor, int index)
{
    const auto& parameters = processor.getParameters();
    return juce::isPositiveAndBelow (index, parameters.size()) ? parameters[index] : nullptr;
}

// The begin and end calls bracket the change, so listeners see one complete user gesture.
void setAsGesture (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}
} // namespace

void markMain (std::vector<Control>& controls)
{
    static const char* const keys[] = { "threshold", "thresh", "ratio", "gain", "makeup", "drive", "amount", "mix",
                                        "dry/wet", "wet", "ceiling", "output", "input", "attack", "release", "decay",
                                        "freq", "frequency", "q", "size", "level", "depth", "time", "air", "range" };
    int count = 0;
    // Keys form the outer loop, so their order outranks parameter order: a "threshold" late in the
    // list is marked before an early "mix". One key may mark several controls.
    for (auto* key : keys)
    {
        for (auto& c : controls)
        {
            if (count >= 6)
                break;
            if (! c.main && matchesKey (c.name.toLowerCase(), key))
            {
                c.main = true;
                ++count;
            }
        }
        if (count >= 6)
            break;
    }

    // Tops up to four from the front of the list; with fewer than four controls, each ends up
    // main.
    for (auto& c : controls)
    {
        if (count >= 4)
            break;
        if (! c.main)
        {
            c.main = true;
            ++count;
        }
    }
}

std::vector<Control> listDirect (juce::AudioProcessor& processor)
{
    std::vector<Control> result;
    const auto& parameters = processor.getParameters();
    // The limit counts controls kept, so skipped parameters use up no places.
    for (int i = 0; i < parameters.size() && (int) result.size() < maxControls; ++i)
    {
        auto* parameter = parameters[i];
        if (parameter == nullptr || ! parameter->isAutomatable())
            continue;

        const auto name = parameter->getName (40);
        if (isSkipped (name.trim().toLowerCase()))
            continue;

        Control c;
        c.index = i;
        c.name = name;
        c.value = parameter->getValue();
        c.text = textFor (*parameter);
        c.steps = stepsOf (*parameter);
        result.push_back (std::move (c));
    }

    markMain (result);
    return result;
}

bool setDirect (juce::AudioProcessor& processor, int index, float value, juce::String& text)
{
    auto* parameter = parameterAt (processor, index);
    if (parameter == nullptr)
        return false;

    setAsGesture (*parameter, juce::jlimit (0.0f, 1.0f, value));
    // Read after the change, so the text shows what the parameter now holds.
    text = textFor (*parameter);
    return true;
}

double numberIn (const juce::String& original, bool wantMs)
{
    const auto text = original.trim().toLowerCase();
    const int length = text.length();
    const auto isDigit = [&] (int i) { return i < length && text[i] >= '0' && text[i] <= '9'; };

    int start = -1;
    for (int i = 0; i < length; ++i)
    {
        // A sign or point starts a number only when a digit follows, so "-inf dB" yields NaN,
        // while "-12.5 dB" yields -12.5.
        if (isDigit (i) || ((text[i] == '-' || text[i] == '.') && isDigit (i + 1)))
        {
            start = i;
            break;
        }
    }
    if (start < 0)
        return std::numeric_limits<double>::quiet_NaN();

    int end = start + 1;
    while (end < length && (isDigit (end) || text[end] == '.'))
        ++end;

    double number = text.substring (start, end).getDoubleValue();
    if (wantMs)
    {
        // The unit is what follows the number: "1.5 s" becomes 1500, "20 ms" stays 20.
        const auto rest = text.substring (end).trim();
        if (! rest.startsWith ("ms") && rest.startsWith ("s"))
            number *= 1000.0;
    }
    return number;
}

// Searches through getText alone, so the parameter does not move until a position is accepted. The
// negated comparison also rejects a NaN target.
bool setToNumberDirect (juce::AudioProcessor& processor, int index, double target, bool inMs, juce::String& text)
{
    auto* parameter = parameterAt (processor, index);
    if (parameter == nullptr || ! (target > 0.0))
        return false;

    const auto numberAt = [&] (double v) { return numberIn (parameter->getText ((float) v, 40), inMs); };

    double best = -1.0, bestError = 1.0e30;
    double lo = 0.0, hi = 1.0;
    double previous = numberAt (0.0);
    // Scans 64 steps for the closest reading and for a neighbouring pair enclosing the target. For
    // a linear 0 to 100 and target 30, step 19 shows 29.69 and step 20 shows 31.25, so lo and hi
    // become 19/64 and 20/64.
    for (int k = 1; k <= 64; ++k)
    {
        const double v = k / 64.0;
        const double n = numberAt (v);
        if (! std::isfinite (n))
        {
            // Storing the non-finite reading keeps the next step from forming a pair across the
            // gap.
            previous = n;
            continue;
        }
        if (std::abs (n - target) < bestError)
        {
            best = v;
            bestError = std::abs (n - target);
        }
        if (std::isfinite (previous) && (target - previous) * (target - n) <= 0.0)
        {
            lo = (k - 1) / 64.0;
            hi = v;
        }
        previous = n;
    }

    if (best < 0.0)
        return false;

    // Without a pair, lo and hi are still 0 and 1, and the ends must enclose the target themselves
    // before halving starts.
    const double a = numberAt (lo), b = numberAt (hi);
    if (std::isfinite (a) && std::isfinite (b) && (target - a) * (target - b) <= 0.0)
    {
        double mid = (lo + hi) / 2.0;
        for (int step = 0; step < 24; ++step)
        {
            mid = (lo + hi) / 2.0;
            const double m = numberAt (mid);
            if (! std::isfinite (m))
                break;
            const bool below = m < target;
            // Comparing with a <= b makes the halving work for readings that fall as the position
            // rises, too.
            if ((a <= b) == below)
                lo = mid;
            else
                hi = mid;
            if (step == 23)
                mid = (lo + hi) / 2.0;
        }
        const double m = numberAt (mid);
        // Stepped text can jump past the target, so the refined position replaces the scanned one
        // only when it is at least as close.
        if (std::isfinite (m) && std::abs (m - target) <= bestError)
            best = mid;
    }

    // The larger tolerance applies: 5 for a target of 100, 2 for a target of 10. A miss returns
    // before anything is set.
    if (std::abs (numberAt (best) - target) > juce::jmax (0.05 * target, 2.0))
        return false;

    setAsGesture (*parameter, (float) best);
    text = textFor (*parameter);
    return true;
}

std::vector<Control> list (juce::AudioPluginInstance& plugin)
{
    auto* sandboxed = dynamic_cast<sandbox::SandboxedPlugin*> (&plugin);
    if (sandboxed == nullptr)
        return listDirect (plugin);

    std::vector<Control> result;
    // A sandboxed plug-in without a working process gives an empty list; it never falls back to
    // listDirect.
    if (sandboxed->hasFailed() || sandboxed->getProcess() == nullptr)
        return result;

    const auto reply = sandboxed->getProcess()->call (juce::ValueTree (sandbox::msg::getControls), sandbox::timeout::request);
    if (! reply.isValid() || ! (bool) reply.getProperty (sandbox::prop::ok, false))
        return result;

    for (const auto& child : reply)
    {
        Control c;
        c.index = child[sandbox::prop::index];
        c.name = child[sandbox::field::name].toString();
        c.text = child[sandbox::prop::text].toString();
        c.value = (float) (double) child[sandbox::prop::value];
        c.steps = child[sandbox::field::steps];
        // The main marks are taken from the reply; markMain is not run on this route.
        c.main = child[sandbox::field::main];
        result.push_back (std::move (c));
    }
    return result;
}

bool set (juce::AudioPluginInstance& plugin, int index, float value, juce::String& text)
{
    auto* sandboxed = dynamic_cast<sandbox::SandboxedPlugin*> (&plugin);
    if (sandboxed == nullptr)
        return setDirect (plugin, index, value, text);

    if (sandboxed->hasFailed() || sandboxed->getProcess() == nullptr)
        return false;

    juce::ValueTree request (sandbox::msg::setControl);
    request.setProperty (sandbox::prop::index, index, nullptr)
           .setProperty (sandbox::prop::value, (double) value, nullptr);
    const auto reply = sandboxed->getProcess()->call (request, sandbox::timeout::request);
    // Returning here leaves the caller's text untouched, as do the earlier failures.
    if (! reply.isValid() || ! (bool) reply.getProperty (sandbox::prop::ok, false))
        return false;

    text = reply[sandbox::prop::text].toString();
    return true;
}
} // namespace cindral::controls
