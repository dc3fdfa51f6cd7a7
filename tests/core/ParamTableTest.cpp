/*
 * Checks the static parameter table paramDefs row by row: id format and uniqueness, plain ASCII
 * texts, names that stay unique after normalising, ranges, defaults and control travel, choice
 * rows, and a few rows pinned to fixed indices. ParamTestHost is then used to check that
 * createLayout() gives the host one float parameter per row, at the same index, with that row's
 * id, name, range and default. The last tests check that choice parameters snap to whole steps and
 * that every host gets parameter objects of its own.
 */
#include "ParamTestHost.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vorn;

namespace
{

bool isWellFormedId (const juce::String& id)
{
    // Nine characters: "p" followed by eight hex digits in upper case; a lower-case digit fails
    // containsOnly.
    return id.length() == 9 && id[0] == 'p' && id.substring (1).containsOnly ("0123456789ABCDEF");
}

bool isPlainAscii (const char* text)
{
    // Walks to the terminating zero. Any byte below space or above tilde fails, which includes
    // tabs and every byte of a multi-byte UTF-8 sequence.
    for (; *text != 0; ++text)
        if (static_cast<unsigned char> (*text) < 0x20 || static_cast<unsigned char> (*text) > 0x7e)
            return false;
    return true;
}

bool hasChoices (const ParamDef& def)
{
    // A row has choices exactly when its choices string is not empty.
    return def.choices[0] != 0;
}

} // namespace

TEST (ParamTable, IdsAreUniqueAndWellFormed)
{
    std::set<juce::String> seen;
    for (int i = 0; i < numParams; ++i)
    {
        const juce::String id (paramDefs[i].id);
        EXPECT_TRUE (isWellFormedId (id)) << "row " << i << ": " << id;
        // insert's second member is false when the id was already in the set, which flags the
        // repeat.
        EXPECT_TRUE (seen.insert (id).second) << "row " << i << " repeats " << id;
    }
}

TEST (ParamTable, TextsArePlainAscii)
{
    for (int i = 0; i < numParams; ++i)
    {
        EXPECT_TRUE (isPlainAscii (paramDefs[i].name)) << "row " << i;
        EXPECT_TRUE (isPlainAscii (paramDefs[i].choices)) << "row " << i;
    }
}

TEST (ParamTable, NamesAreUniqueAfterNormalising)
{
    std::set<juce::String> seen;
    for (int i = 0; i < numParams; ++i)
    {
        // Distinct normalised names keep findParam from resolving one row's name to another row;
        // the second check proves each name finds its own row.
        EXPECT_TRUE (seen.insert (normaliseName (paramDefs[i].name)).second) << "row " << i;
        EXPECT_EQ (findParam (paramDefs[i].name), i);
    }
}

TEST (ParamTable, DefaultsAndControlTravelLieInTheRange)
{
    for (int i = 0; i < numParams; ++i)
    {
        const auto& def = paramDefs[i];
        SCOPED_TRACE (def.name);
        EXPECT_LT (def.minValue, def.maxValue);
        EXPECT_GE (def.defaultValue, def.minValue);
        EXPECT_LE (def.defaultValue, def.maxValue);

        const juce::String name (def.name);
        // These two rows have control travel that differs from their range: Noise Degrade runs
        // from 5 down to 0.05 and Glide from 0 down to -10. Every other row travels from min to
        // max.
        if (name == "Noise Degrade" || name == "Glide")
            continue;
        EXPECT_EQ (def.controlFrom, def.minValue);
        EXPECT_EQ (def.controlTo, def.maxValue);
    }

    const auto& degrade = paramDefs[findParam ("Noise Degrade")];
    EXPECT_EQ (degrade.controlFrom, 5.0f);
    EXPECT_EQ (degrade.controlTo, 0.05f);
    const auto& glide = paramDefs[findParam ("Glide")];
    EXPECT_EQ (glide.controlFrom, 0.0f);
    EXPECT_EQ (glide.controlTo, -10.0f);
}

TEST (ParamTable, ParametersWithChoicesSpanTheirListAndDefaultToAWholeChoice)
{
    int rowsWithChoices = 0;
    for (int i = 0; i < numParams; ++i)
    {
        const auto& def = paramDefs[i];
        if (!hasChoices (def))
            continue;
        SCOPED_TRACE (def.name);
        ++rowsWithChoices;
        const auto names = choicesOf (i);
        EXPECT_EQ (def.minValue, 0.0f);
        // A choice row spans 0 to count - 1, so each whole value is one list position; a five-name
        // list has a maximum of 4.
        EXPECT_EQ (def.maxValue, (float)(names.size() - 1));
        EXPECT_EQ (def.defaultValue, std::floor (def.defaultValue));
    }
    // Nineteen rows have choice lists in all.
    EXPECT_EQ (rowsWithChoices, 3 + 3 + 2 + 5 + 6);
}

TEST (ParamTable, ShippedRowsKeepTheirPlaces)
{
    // A few rows that the rest of the system names by index (host order, bank columns).
    const struct
    {
        int index;
        const char* id;
        const char* name;
    } rows[] = {{0, "p00002FBB", "Mono/Poly"}, {1, "p49A917D3", "LFO 3 Rate Range"}, {2, "p78D1AB44", "Osc 1 Tune"},
                {24, "p00000000", "Osc 2 FM"}, {72, "p18C713B8", "Osc 2 Wave"},      {104, "p07DB8C61", "Noise Level"}};
    for (const auto& r : rows)
    {
        EXPECT_STREQ (paramDefs[r.index].id, r.id);
        EXPECT_STREQ (paramDefs[r.index].name, r.name);
    }

    // The wave knob's top is the float nearest 470/11 - 0.01.
    EXPECT_EQ (paramDefs[72].maxValue, static_cast<float> (470.0 / 11.0 - 0.01));
}

//==============================================================================
class ParamHostTest : public ::testing::Test
{
protected:
    ParamTestHost host;
};

TEST_F (ParamHostTest, TheHostSeesTheTableInOrder)
{
    // ASSERT first, because the loop below indexes parameters 0..numParams-1.
    ASSERT_EQ (host.getParameters().size(), numParams);

    for (int i = 0; i < numParams; ++i)
    {
        const auto& def = paramDefs[i];
        SCOPED_TRACE (def.name);
        auto& p = host.param (i);
        // Every parameter must be an AudioParameterFloat; get() below needs that type.
        auto* withId = dynamic_cast<juce::AudioParameterFloat*> (&p);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (p.getParameterIndex(), i);
        EXPECT_EQ (p.paramID, juce::String (def.id));
        EXPECT_EQ (p.getVersionHint(), 1);
        EXPECT_EQ (p.getName (100), juce::String (def.name));
        EXPECT_EQ (p.getLabel(), juce::String());
        EXPECT_EQ (p.getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_EQ (host.state.getParameter (def.id), &p);

        const auto& range = p.getNormalisableRange();
        EXPECT_EQ (range.start, def.minValue);
        EXPECT_EQ (range.end, def.maxValue);
        EXPECT_EQ (range.skew, 1.0f);
        // Choice rows step by 1, and an interval of 0 leaves the other rows continuous.
        EXPECT_EQ (range.interval, hasChoices (def) ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ (withId->get(), def.defaultValue);
        // The normalised default must convert back to the table's default value.
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), def.defaultValue);
    }
}

TEST_F (ParamHostTest, ChoiceParametersMoveInWholeSteps)
{
    const int lfo2Destination = ids().lfo (1, LfoRole::destination);
    auto& p = host.param (lfo2Destination);

    // A host value between two steps lands on the nearer one.
    p.setValueNotifyingHost (p.convertTo0to1 (6.6f));
    EXPECT_EQ (host.state.getRawParameterValue (paramDefs[lfo2Destination].id)->load(), 7.0f);
    p.setValueNotifyingHost (p.convertTo0to1 (6.4f));
    EXPECT_EQ (host.state.getRawParameterValue (paramDefs[lfo2Destination].id)->load(), 6.0f);

    // A continuous parameter keeps the value as set.
    const int volume = ids()[Role::volume];
    auto& v = host.param (volume);
    // A continuous row is not snapped; the test expects normalised 0.4321 to read back as 4.321.
    v.setValueNotifyingHost (0.4321f);
    EXPECT_FLOAT_EQ (host.state.getRawParameterValue (paramDefs[volume].id)->load(), 4.321f);
}

TEST (ParamLayout, EveryCallMakesNewParameters)
{
    // Each host builds its own layout, so the two row 0 parameters are distinct objects.
    ParamTestHost a, b;
    EXPECT_NE (&a.param (0), &b.param (0));
    a.param (0).setValueNotifyingHost (0.0f);
    // Setting a's row 0 to 0 leaves b's at its default, which is normalised 1, the top of that
    // row's range.
    EXPECT_EQ (b.param (0).getValue(), 1.0f);
}
