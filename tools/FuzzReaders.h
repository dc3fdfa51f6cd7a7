#pragma once

// What every input to the saved state reader and the patch file reader must come to, shared by
// their libFuzzer targets and the tests that replay the committed corpora. Each check returns
// null when the outcome is sound, or what is wrong with it.

#include "files/PatchFileText.h"
#include "files/StateText.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace FuzzReaders
{

// A stand-in for the factory bank list: one bank of two patches.
inline const std::vector<Vorn::Bank>& fuzzFactoryBanks()
{
    static const std::vector<Vorn::Bank> banks = []
    {
        Vorn::Bank bank;
        bank.name = "Factory";
        for (const char* name : {"One", "Two"})
        {
            Vorn::Patch patch;
            patch.name = name;
            for (int k = 0; k < Vorn::numParams; ++k)
                patch.values.push_back (Vorn::paramDefs[k].defaultValue);
            bank.patches.push_back (patch);
        }
        return std::vector<Vorn::Bank>{bank};
    }();
    return banks;
}

inline bool finite (const std::vector<float>& values)
{
    for (auto v : values)
        if (!std::isfinite (v))
            return false;
    return true;
}

// A chunk is ignored, or read into a tree rooted "Vorn" with a bank of at most the cap of patches
// whose 105 values and trims are finite, the trims within 0.01 .. 100, and a finite trim.
inline const char* checkStateChunk (const void* data, std::size_t size)
{
    const auto state = Vorn::readStateChunk (data, (int)std::min<std::size_t> (size, 0x7fffffff), fuzzFactoryBanks());
    if (!state)
        return nullptr;

    if (!state->tree.getType().toString().equalsIgnoreCase ("Vorn"))
        return "a tree with another root";
    if (!std::isfinite (state->trim))
        return "a trim that is not finite";

    for (const char* removed : {"program", "bank", "bankName", "bankData", "bankTrims", "trim", "view"})
        if (state->tree.hasProperty (removed))
            return "a state attribute left on the tree";

    if (state->bank)
    {
        if (state->bank->patches.size() > (std::size_t)Vorn::maxStatePrograms)
            return "more programs than the cap";
        for (const auto& patch : state->bank->patches)
        {
            if (patch.values.size() != (std::size_t)Vorn::numParams || !finite (patch.values))
                return "a patch without 105 finite values";
            if (state->bankEdited && !(patch.trim >= 0.01f && patch.trim <= 100.0f))
                return "a patch trim outside 0.01 .. 100";
        }
    }
    return nullptr;
}

// A file is refused, or gives at most one finite value per parameter, in table order.
inline const char* checkPatchFile (const void* data, std::size_t size)
{
    const auto contents = Vorn::readPatchFileData (data, size);
    if (!contents)
        return nullptr;

    int previous = -1;
    for (const auto& [row, value] : contents->values)
    {
        if (row <= previous || row >= Vorn::numParams)
            return "a parameter out of order or out of the table";
        if (!std::isfinite (value))
            return "a value that is not finite";
        previous = row;
    }
    return nullptr;
}

} // namespace FuzzReaders
