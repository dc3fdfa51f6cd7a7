#include "files/Banks.h"

#include "files/FrameworkNumber.h"
#include "params/Params.h"
#include "VornAssets.h"

#include <cmath>
#include <limits>

namespace Vorn
{

const char* const factoryBankName = "Vorn (built in)";

float readBankNumber (const juce::String& text) noexcept
{
    const double v = readFrameworkNumber (text.toRawUTF8());

    // Converting a double beyond the float range is undefined; IEEE rounding would give an infinity.
    if (std::abs (v) > (double) std::numeric_limits<float>::max())
        return v > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();

    return (float) v;
}

namespace
{

juce::StringArray linesOf (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return juce::StringArray::fromLines (juce::String());

    // The framework takes the byte count as an int; the embedded texts are far smaller.
    const auto count = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max());
    return juce::StringArray::fromLines (juce::String::createStringFromData (data, count));
}

Patch patchFromLine (const juce::String& line)
{
    // No quoting and no trimming: every comma ends a field, empty fields included.
    juce::StringArray fields;
    fields.addTokens (line, ",", "");

    Patch patch;
    patch.name = fields[0];
    patch.values.resize ((size_t) numParams);

    for (int k = 1; k <= numParams; ++k)
        patch.values[(size_t) (k - 1)] = k < fields.size() ? readBankNumber (fields[k]) : paramDefs[k - 1].defaultValue;

    return patch;
}

std::vector<Bank> load()
{
    int trimsSize = 0;
    const char* trims = VornAssets::getNamedResource ("trims_factory_txt", trimsSize);

    std::vector<Bank> banks;
    banks.push_back (readBankTexts (factoryBankName, VornAssets::factory_csv, (size_t) VornAssets::factory_csvSize,
                                    trims, trims != nullptr ? (size_t) trimsSize : 0));
    return banks;
}

} // namespace

Bank readBankTexts (const juce::String& bankName, const void* factoryText, size_t factorySize, const void* trimsText,
                    size_t trimsSize)
{
    Bank bank;
    bank.name = bankName;

    const auto trimsLines = trimsText != nullptr ? linesOf (trimsText, trimsSize) : juce::StringArray();
    const auto factoryLines = linesOf (factoryText, factorySize);

    for (const auto& line : factoryLines)
    {
        // Lines of whitespace alone (the empty one after the final line break too) hold no patch
        // and take no trims line.
        if (! line.containsNonWhitespaceChars())
            continue;

        auto patch = patchFromLine (line);
        const auto index = (int) bank.patches.size();

        if (index < trimsLines.size() && trimsLines[index].isNotEmpty())
            patch.trim = readBankNumber (trimsLines[index]);

        bank.patches.push_back (std::move (patch));
    }

    return bank;
}

const std::vector<Bank>& factoryBanks()
{
    static const std::vector<Bank> banks = load();
    return banks;
}

} // namespace Vorn
