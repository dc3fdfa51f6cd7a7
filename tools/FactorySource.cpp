/*
 * Turns the readable factory source into the bank's CSV text and its trims text. Lines are read in
 * order into a list of patches. Each patch starts from the parameter defaults and is overwritten
 * by the lines under its header, and the first fault stops the build with a message naming the
 * line. After the whole source is read, the patch count and the first patch are checked. Then each
 * value is formatted as the bank stores it, checked against its range in that form, and written
 * out.
 */
#include "FactorySource.h"

#include "params/Params.h"

#include <array>
#include <cstdio>

namespace VornArt
{
namespace
{

// One patch as it is read: values start at the table defaults, set marks the parameters the source
// listed so a second listing is refused, and hasTrim refuses a second trim.
struct SourcePatch
{
    juce::String name;
    std::array<float, Vorn::numParams> values {};
    std::array<bool, Vorn::numParams> set {};
    float trim = 1.0f;
    bool hasTrim = false;
};

// The shortest form with at most six significant digits, as the bank text stores values.
juce::String formatValue (float v)
{
    char text[32];
    // %g keeps six significant digits, e.g. 1234.5678 becomes 1234.57.
    std::snprintf (text, sizeof (text), "%g", (double) v);
    return text;
}

juce::String formatTrim (float v)
{
    char text[32];
    // Three decimals, e.g. 0.7071 becomes 0.707, so a trim below 0.0005 comes out as 0.000.
    std::snprintf (text, sizeof (text), "%.3f", (double) v);
    return text;
}

bool parseNumber (const juce::String& text, float& value)
{
    const auto t = text.trim();

    // Only digits, the point, signs and exponent letters pass, so words such as inf or nan are
    // refused before any parsing.
    if (t.isEmpty() || ! t.containsOnly ("0123456789.-+eE"))
        return false;

    value = (float) t.getDoubleValue();
    // A number too large for a float, such as 1e40, turns infinite in the cast and is refused
    // here.
    return std::isfinite (value);
}

} // namespace

bool buildFactoryTexts (const juce::String& source, FactoryTexts& texts, juce::String& error)
{
    std::vector<SourcePatch> patches;
    const auto lines = juce::StringArray::fromLines (source);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        // Lines are counted from 1 in the messages, as text editors count them.
        const auto where = "line " + juce::String (i + 1) + ": ";

        if (line.isEmpty() || line.startsWith ("#"))
            continue;

        if (line.startsWith ("patch:"))
        {
            SourcePatch patch;
            patch.name = line.fromFirstOccurrenceOf ("patch:", false, false).trim();

            // The name becomes the first field of a CSV line, so a comma in it would shift every
            // value after it by one field.
            if (patch.name.isEmpty() || patch.name.containsChar (','))
            {
                error = where + "a patch name must be non-empty and hold no comma";
                return false;
            }

            for (int p = 0; p < Vorn::numParams; ++p)
                patch.values[(size_t) p] = Vorn::paramDefs[p].defaultValue;

            patches.push_back (patch);
            continue;
        }

        // A setting before the first patch header has no patch to go to, so it is refused like any
        // other unreadable line.
        if (patches.empty() || ! line.containsChar ('='))
        {
            error = where + "expected \"patch: <name>\" or \"<parameter> = <value>\"";
            return false;
        }

        auto& patch = patches.back();
        const auto key = line.upToFirstOccurrenceOf ("=", false, false).trim();
        float value = 0.0f;

        if (! parseNumber (line.fromFirstOccurrenceOf ("=", false, false), value))
        {
            error = where + "the value is not a number";
            return false;
        }

        // trim is matched before the parameter table and in any letter case.
        if (key.equalsIgnoreCase ("trim"))
        {
            if (patch.hasTrim || value <= 0.0f)
            {
                error = where + "a patch takes one positive trim";
                return false;
            }

            patch.trim = value;
            patch.hasTrim = true;
            continue;
        }

        const int index = Vorn::findParam (key);

        if (index < 0)
        {
            error = where + "no parameter is named \"" + key + "\"";
            return false;
        }

        if (patch.set[(size_t) index])
        {
            error = where + "\"" + key + "\" is set twice";
            return false;
        }

        patch.values[(size_t) index] = value;
        patch.set[(size_t) index] = true;
    }

    // The bank has exactly factoryPatchCount slots, so a source with any other count is refused
    // outright.
    if ((int) patches.size() != factoryPatchCount)
    {
        error = "the bank holds " + juce::String ((int) patches.size()) + " patches instead of "
                + juce::String (factoryPatchCount);
        return false;
    }

    // The defaults of the parameter table are the first patch's values.
    for (bool s : patches.front().set)
    {
        // Only parameters are counted here: a trim line on the first patch is not recorded in set.
        if (s)
        {
            error = "the first patch must hold the parameter defaults and list nothing";
            return false;
        }
    }

    juce::String csv;
    juce::StringArray trims;

    for (const auto& patch : patches)
    {
        csv << patch.name;

        for (int p = 0; p < Vorn::numParams; ++p)
        {
            const auto& def = Vorn::paramDefs[p];
            const auto text = formatValue (patch.values[(size_t) p]);
            // The text is read back the way the bank will read it, e.g. a range end of 1234.5678
            // is stored as 1234.57, which lies above it.
            const float stored = (float) text.getDoubleValue();

            // What the bank stores must still lie within the range (six digits can round past an end).
            if (stored < def.minValue || stored > def.maxValue)
            {
                error = "patch \"" + patch.name + "\": " + def.name + " = " + text + " lies outside "
                        + formatValue (def.minValue) + " .. " + formatValue (def.maxValue);
                return false;
            }

            csv << "," << text;
        }

        // Every CSV line ends in LF, the last one included, while the trims below are joined with
        // CR LF and have nothing after the last.
        csv << "\n";
        trims.add (formatTrim (patch.trim));
    }

    texts.factoryCsv = csv;
    texts.trimsText = trims.joinIntoString ("\r\n");
    return true;
}

} // namespace VornArt
