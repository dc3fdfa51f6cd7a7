#include "files/FrameworkNumber.h"

#include <limits>
#include <string>

namespace Vorn
{

namespace
{

// More significant digits than this in an exponent could overflow the framework's int.
constexpr std::ptrdiff_t maxExponentDigits = 9;
constexpr const char* boundedExponent = "999999999";

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// Where an exponent's digits run starts after "e", "e+" or "e-" at `p`, and where its
// significant digits start (after leading zeros); null when `p` starts no exponent.
struct ExponentRun
{
    const char* digits = nullptr;
    const char* significant = nullptr;
    const char* end = nullptr;
};

ExponentRun exponentAt (const char* p) noexcept
{
    if (*p != 'e' && *p != 'E')
        return {};
    const char* q = p + 1;
    if (*q == '+' || *q == '-')
        ++q;
    ExponentRun run;
    run.digits = q;
    while (*q == '0')
        ++q;
    run.significant = q;
    while (isDigit (*q))
        ++q;
    run.end = q;
    return run;
}

bool isOversized (const ExponentRun& run) noexcept
{
    return run.digits != nullptr && run.end - run.significant > maxExponentDigits;
}

} // namespace

double readFrameworkNumber (const char* text) noexcept
{
    const auto read = [] (const char* t) { return juce::CharPointer_UTF8 (t).getDoubleValue(); };

    const char* first = text;
    while (*first != 0 && !isOversized (exponentAt (first)))
        ++first;
    if (*first == 0)
        return read (text);

    // Every oversized exponent is bounded: only the first one can belong to the number, and the
    // rest of the text is not read.
    try
    {
        std::string bounded (text, first);
        for (const char* p = first; *p != 0;)
        {
            const auto run = exponentAt (p);
            if (!isOversized (run))
            {
                bounded += *p++;
                continue;
            }
            bounded.append (p, run.digits);
            bounded += boundedExponent;
            p = run.end;
        }
        return read (bounded.c_str());
    }
    catch (...)
    {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

double readFrameworkNumber (const juce::var& value) noexcept
{
    if (value.isString())
        return readFrameworkNumber (value.toString().toRawUTF8());
    return static_cast<double> (value);
}

} // namespace Vorn
