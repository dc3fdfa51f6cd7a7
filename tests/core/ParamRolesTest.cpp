/*
 * Checks the role table returned by ids() against a slot-by-slot expected table, and checks that
 * the looked-up slots cover every row exactly once while the four fixed slots stay at -1. It also
 * checks that the named accessors read the right slots. It then covers findParam's name matching,
 * choicesOf's splitting of a row's stored list, and destinationOf's mapping of list positions to
 * common codes with rounding and clamping. The last test runs a concurrent first use of these
 * tables in a fresh process and checks that every thread sees one complete table.
 */
#include "params/Params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <set>
#include <thread>
#include <vector>

using namespace Vorn;

namespace
{

// The row each role slot resolves to with the shipped table, written out slot by slot.
// clang-format off
const int expectedSlots[ParamIds::numSlots] = {
    5,   2,   58, 100, 21, 7,  66, -1, -1,  // Osc 1
    9,   17,  50, 72,  4,  20, 68, 103, 24, // Osc 2
    19,  15,  94, 91,  57, 44, 61, 45, 70,  // Osc 3
    53,  14,  12, 36,  71, 65, 29,          // LFO 1
    87,  8,   83, 97,  25, 28, 26,          // LFO 2
    43,  56,  85, 54,  1,  69, 30,          // LFO 3
    -1,  16,  48, 49,  76, -1, 99, 62,      // Env 1
    80,  89,  18, 22,  93, 51, 35, 101,     // Env 2
    95,  98,  42, 6,   34, 84, 52, 27,      // Env 3
    64,  63,  41, 67,  75, 38, 104, 60,     // ring modulator and noise
    79,  13,  11, 23,  40, 46,              // filters: cutoffs, resonances, types
    0,   77,  59, 81,  78,                  // mono/poly, glide, bend, volume, FX route
    37,  96,  55, 39,  47, 10,              // chorus
    90,  88,  92, 74,                       // flanger
    3,   32,  102, 31,                      // echo
    86,  82,  73, 33,                       // reverb
};
// clang-format on

const int fixedSlots[] = {7, 8, 48, 53};

} // namespace

// Compares slot by slot, so a failure names the exact slot; expectedSlots has numSlots entries, so
// the loop never reads past it.
TEST (ParamRoles, EachRoleFindsItsRow)
{
    const auto& table = ids();
    for (int s = 0; s < ParamIds::numSlots; ++s)
        EXPECT_EQ (table.slots[s], expectedSlots[s]) << "slot " << s;
}

// Every slot outside fixedSlots must hold a row in 0..numParams-1, and every row must appear once;
// after sorting, rows[i] == i proves both at once, since a duplicate would push some index out of
// place. Slots 7, 8, 48 and 53 are the -1 entries of expectedSlots: the last two of Osc 1, and the
// first and sixth of Env 1.
TEST (ParamRoles, LookedUpSlotsArePermutationOfTheRowsAndFixedSlotsAreEmpty)
{
    const auto& table = ids();
    std::set<int> fixed (std::begin (fixedSlots), std::end (fixedSlots));
    std::vector<int> rows;
    for (int s = 0; s < ParamIds::numSlots; ++s)
    {
        if (fixed.count (s) != 0)
            EXPECT_EQ (table.slots[s], -1) << "slot " << s;
        else
            rows.push_back (table.slots[s]);
    }

    // ASSERT ends the test on a wrong count, because the index loop below would otherwise read
    // past the vector's end.
    ASSERT_EQ ((int)rows.size(), numParams);
    std::sort (rows.begin(), rows.end());
    for (int i = 0; i < numParams; ++i)
        EXPECT_EQ (rows[(size_t)i], i);
}

TEST (ParamRoles, NamedAccessorsReadTheirSlots)
{
    const auto& table = ids();
    // The values match slot 9*k plus the role's place in the nine-slot oscillator group. Wave sits
    // fourth, so Osc 1 reads slot 3, giving row 100, and Osc 2 reads slot 12, giving row 72. Osc 3
    // fm is slot 26, giving row 70, and Osc 1's sync and fm land on the fixed -1 slots.
    EXPECT_EQ (table.osc (0, OscRole::wave), 100);
    EXPECT_EQ (table.osc (1, OscRole::wave), 72);
    EXPECT_EQ (table.osc (0, OscRole::sync), -1);
    EXPECT_EQ (table.osc (2, OscRole::fm), 70);
    // LFO groups span seven slots from slot 27, so LFO 3 rate range is slot 45, giving row 1.
    // Envelope groups span eight slots from slot 48, so Env 3 destination is slot 71, giving row
    // 27.
    EXPECT_EQ (table.lfo (2, LfoRole::rateRange), 1);
    EXPECT_EQ (table.env (0, EnvRole::invert), -1);
    EXPECT_EQ (table.env (2, EnvRole::destination), 27);
    EXPECT_EQ (table.filter (0, FilterRole::cutoff), 79);
    EXPECT_EQ (table.filter (1, FilterRole::type), 46);
    EXPECT_EQ (table[Role::fxRoute], 78);
    EXPECT_EQ (table[Role::reverbMix], 33);
    // at() answers -1 for an index outside 0..numSlots-1 instead of reading outside the slot
    // array.
    EXPECT_EQ (table.at (-1), -1);
    EXPECT_EQ (table.at (ParamIds::numSlots), -1);

    // Each role's row carries the role's name.
    EXPECT_STREQ (paramDefs[table[Role::noiseSub]].name, "Noise/Sub");
    EXPECT_STREQ (paramDefs[table.lfo (0, LfoRole::amountRange)].name, "LFO 1 Amount Range");
}

// normaliseName lowercases and drops spaces and tabs, so "OSC2WAVE" and "\tOsc\t2 Wave " both
// reduce to "osc2wave" and find row 72. Other characters such as "/" are kept, which is why
// "noise/sub" finds row 75. An extra letter or an empty name finds nothing and gives -1.
TEST (ParamRoles, FindParamIgnoresCaseSpacesAndTabs)
{
    EXPECT_EQ (findParam ("Osc 2 Wave"), 72);
    EXPECT_EQ (findParam ("osc 2 wave"), 72);
    EXPECT_EQ (findParam ("OSC2WAVE"), 72);
    EXPECT_EQ (findParam ("\tOsc\t2 Wave "), 72);
    EXPECT_EQ (findParam ("Osc 2 Waves"), -1);
    EXPECT_EQ (findParam (""), -1);
    EXPECT_EQ (findParam ("noise/sub"), 75);
    EXPECT_EQ (normaliseName ("A b\tC"), "abc");
}

// choicesOf gives an empty array for a row with no stored list and for any index outside
// 0..numParams-1. Names are returned exactly as stored, including the spelling "Flter", and the 16
// names of LFO 1's destination list are taken as they are.
TEST (ParamRoles, ChoicesOfSplitsTheStoredList)
{
    EXPECT_TRUE (choicesOf (0).isEmpty());
    EXPECT_EQ (choicesOf (64), juce::StringArray ({"Osc1", "Osc2", "Osc3", "Noise/Sub"}));
    const auto lfo1 = choicesOf (29);
    ASSERT_EQ (lfo1.size(), 16);
    EXPECT_EQ (lfo1[2], "Flter 1 and 2");
    EXPECT_EQ (choicesOf (66), juce::StringArray ({"Filter 1", "Filter 2", "Filter 1 and 2", "Direct", "Off"}));
    EXPECT_TRUE (choicesOf (-1).isEmpty());
    EXPECT_TRUE (choicesOf (numParams).isEmpty());
}

// Envelope lists give each position its own number as the code. LFO lists put codes 14 and 15 at
// positions 11 and 12 and move codes 11..13 to positions 13..15, so one code means the same target
// whichever list it came from.
TEST (ParamDestinations, EveryListMapsToTheCommonCodes)
{
    const int lfoCodes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 11, 12, 13};
    const int envCodes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

    for (int k = 0; k < 3; ++k)
    {
        const int lfoRow = ids().lfo (k, LfoRole::destination);
        const int envRow = ids().env (k, EnvRole::destination);
        for (int j = 0; j < 16; ++j)
        {
            EXPECT_EQ (destinationOf (lfoRow, (float)j), lfoCodes[j]) << "LFO " << k + 1 << " position " << j;
            EXPECT_EQ (destinationOf (envRow, (float)j), envCodes[j]) << "Env " << k + 1 << " position " << j;
        }
    }
}

// Traced against the tables above: LFO 2 (row 26) at position 11 reads code 14. Env 1 (row 62) at
// the same position reads 11.
TEST (ParamDestinations, PositionsRoundHalvesToEvenAndClamp)
{
    EXPECT_EQ (destinationOf (29, 2.0f), 2);
    EXPECT_EQ (destinationOf (26, 11.0f), 14);
    EXPECT_EQ (destinationOf (62, 11.0f), 11);
    EXPECT_EQ (destinationOf (27, 6.0f), 6);

    const int lfo2 = 26; // positions 2, 4, 0, 15 read codes 2, 4, 0, 13
    // Halves round to even, so 2.5 reads position 2 and 3.5 reads position 4. A negative position
    // clamps to 0 and 20 clamps to position 15, which reads 13. NaN and +infinity are not clamped
    // to the top: both read 0.
    EXPECT_EQ (destinationOf (lfo2, 2.5f), 2);
    EXPECT_EQ (destinationOf (lfo2, 3.5f), 4);
    EXPECT_EQ (destinationOf (lfo2, -3.0f), 0);
    EXPECT_EQ (destinationOf (lfo2, 20.0f), 13);
    EXPECT_EQ (destinationOf (lfo2, std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ (destinationOf (lfo2, std::numeric_limits<float>::infinity()), 0);

    // Every list is mapped by its names: a ring input list knows "Noise/Sub" but not "Osc1".
    EXPECT_EQ (destinationOf (64, 3.0f), 15);
    // Position 0 of the ring input list is "Osc1", a name with no common code, so it reads 0.
    EXPECT_EQ (destinationOf (64, 0.0f), 0);

    // Rows without choices, positions beyond a short list and rows outside the table read 0.
    EXPECT_EQ (destinationOf (0, 5.0f), 0);
    // Position 9 lies past the ring list's four names.
    EXPECT_EQ (destinationOf (64, 9.0f), 0);
    EXPECT_EQ (destinationOf (-1, 3.0f), 0);
    EXPECT_EQ (destinationOf (numParams, 3.0f), 0);
}

// Several threads need the role table, the destination table and the value texts for the first
// time at once. The test runs in a fresh process so that this really is the first use.
TEST (ParamRolesDeathTest, ConcurrentFirstUseSeesOneCompleteTable)
{
    // The "threadsafe" style re-runs the test binary for the child, so the tables in the child
    // really are untouched. The previous style is put back at the end so later death tests keep
    // theirs.
    const auto style = GTEST_FLAG_GET (death_test_style);
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Runs only in the child, which reports its verdict through the exit status; failed EXPECTs
    // inside the child would not reach the parent.
    const auto race = []
    {
        constexpr int numThreads = 8;
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        const ParamIds* seen[numThreads]{};
        bool complete[numThreads]{};
        int codes[numThreads]{};
        juce::String texts[numThreads];

        std::vector<std::thread> threads;
        for (int t = 0; t < numThreads; ++t)
            threads.emplace_back (
                [&, t]
                {
                    // Each thread counts itself ready and spins until go is set, so all first uses
                    // start at nearly the same moment rather than in creation order.
                    ++ready;
                    while (!go.load())
                        std::this_thread::yield();

                    // Threads are split three ways by t % 3: the role table alone, destinationOf
                    // first, or valueText first. Each then takes ids() as well, so every thread
                    // has a table to compare.
                    switch (t % 3)
                    {
                    case 0:
                        seen[t] = &ids();
                        break;
                    case 1:
                        codes[t] = destinationOf (26, 11.0f);
                        seen[t] = &ids();
                        break;
                    default:
                        texts[t] = valueText (72, 10.5f);
                        seen[t] = &ids();
                        break;
                    }
                    // Compares the whole slot array the thread saw with expectedSlots, which
                    // catches a table seen while still half filled.
                    complete[t] =
                        std::equal (std::begin (seen[t]->slots), std::end (seen[t]->slots), std::begin (expectedSlots));
                });

        while (ready.load() < numThreads)
            std::this_thread::yield();
        go = true;
        for (auto& th : threads)
            th.join();

        bool ok = true;
        for (int t = 0; t < numThreads; ++t)
        {
            // Every thread must see the same table object with complete contents. Code 14 and
            // "Peaked sine" are the single-threaded answers given elsewhere for the same inputs.
            ok = ok && seen[t] == seen[0] && complete[t];
            if (t % 3 == 1)
                ok = ok && codes[t] == 14;
            if (t % 3 == 2)
                ok = ok && texts[t] == "Peaked sine";
        }
        // std::_Exit ends the child at once with the verdict as its status, without running static
        // destructors.
        std::_Exit (ok ? 0 : 1);
    };

    // The empty pattern accepts any stderr output, so only the exit code decides.
    EXPECT_EXIT (race(), ::testing::ExitedWithCode (0), "");
    GTEST_FLAG_SET (death_test_style, style);
}
