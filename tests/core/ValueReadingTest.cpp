#include "files/BankFile.h"
#include "BankFileBytes.h"
#include "files/StateText.h"
#include "FileTestSupport.h"
#include "StateTestSupport.h"

#include <functional>
#include <cstring>
#include <limits>

// One table of numbers through every reader of parameter values: the saved state's parameters
// and bank text, the patch file and the bank file. Each reads a number, even one outside the
// range, and the parameter's conversion brings it to the nearer end of the range; only NaN, which
// has no nearer end, gives the parameter's default.

using namespace Vorn;
using namespace StateTest;

namespace
{

constexpr float inf = std::numeric_limits<float>::infinity();

enum class Expect
{
    Default,
    Minimum,
    Maximum,
    AsWritten
};

struct NumberCase
{
    const char* name;
    const char* text; // as a saved state or patch file writes it
    float bits;       // as a bank file holds it
    Expect expect;
};

const NumberCase numberCases[] = {
    {"InRange", "2.5", 2.5f, Expect::AsWritten},
    {"NaN", "nan", std::numeric_limits<float>::quiet_NaN(), Expect::Default},
    {"Infinity", "inf", inf, Expect::Maximum},
    {"MinusInfinity", "-inf", -inf, Expect::Minimum},
    {"AboveTheRange", "25", 25.0f, Expect::Maximum},
    {"BelowTheRange", "-25", -25.0f, Expect::Minimum},
    {"BeyondSinglePrecision", "1e39", inf, Expect::Maximum},
    {"BelowSinglePrecision", "-1e39", -inf, Expect::Minimum},
    // The framework would gather these exponents in an int and overflow.
    {"ExponentBeyondAnInt", "1e12345678901", inf, Expect::Maximum},
    {"NegativeExponentBeyondAnInt", "5e-12345678901", 0.0f, Expect::AsWritten},
    {"ExponentWithManyLeadingZeros", "2.5e-00000000000000000001", 0.25f, Expect::AsWritten},
};

const char* const parameterName = "Osc 1 Level"; // 0..10, default 7.95

std::string stateParam (const std::string& value)
{
    return "<PARAM id=\"" + std::string (paramDefs[row (parameterName)].id) + "\" value=\"" + value + "\"/>";
}

// Each reader puts `c` into the parameter of processor `p` (its live value, as playing hears it).
using Reader = std::function<void (VornProcessor& p, const NumberCase& c, const TempFolder& scratch)>;

const std::pair<const char*, Reader> readers[] = {
    {"state parameter", [] (VornProcessor& p, const NumberCase& c, const TempFolder&)
     { restore (p, chunk ("<Vorn program=\"0\" bank=\"0\">" + stateParam (c.text) + "</Vorn>")); }},
    {"state bank text",
     [] (VornProcessor& p, const NumberCase& c, const TempFolder&)
     {
         std::string line = "A";
         for (int k = 0; k < numParams; ++k)
             line += "," + (k == row (parameterName) ? std::string (c.text) : std::string ("0"));
         restore (p, chunk ("<Vorn program=\"0\" bankData=\"" + line + "&#10;\"/>"));
         p.setCurrentProgram (0);
     }},
    {"patch file",
     [] (VornProcessor& p, const NumberCase& c, const TempFolder& scratch)
     {
         const auto xml = "<?xml version=\"1.0\"?>\n<Vorn name=\"N\">" + stateParam (c.text) + "</Vorn>";
         EXPECT_TRUE (p.loadPatchFile (scratch.write ("case.vornpatch", std::vector<char> (xml.begin(), xml.end()))));
     }},
    {"bank file",
     [] (VornProcessor& p, const NumberCase& c, const TempFolder& scratch)
     {
         using namespace BankFileBytes;
         Chunk chunk;
         chunk.numPrograms = 1;
         chunk.names.push_back (asciiUnits ("A"));
         for (int k = 0; k < numParams; ++k)
         {
             chunk.handles.push_back (paramHandle (k));
             chunk.records.push_back (floats ({k == row (parameterName) ? c.bits : 0.0f}));
         }
         juce::String message;
         EXPECT_TRUE (p.loadBankFile (scratch.write ("case.fxb", file (chunk)), message)) << message;
     }},
};

} // namespace

TEST (ParameterValueReading, EveryReaderTakesANumberTheSameWay)
{
    const int r = row (parameterName);
    const auto& def = paramDefs[r];
    TempFolder scratch;

    for (const auto& c : numberCases)
    {
        for (const auto& [readerName, read] : readers)
        {
            VornProcessor p;
            setValue (p, r, 3.0f); // neither the default nor an end of the range
            read (p, c, scratch);

            const float expected = c.expect == Expect::Default   ? def.defaultValue
                                   : c.expect == Expect::Minimum ? def.minValue
                                   : c.expect == Expect::Maximum ? def.maxValue
                                                                 : c.bits;
            EXPECT_EQ (value (p, r), snapped (p, r, expected)) << c.name << " through the " << readerName;
        }
    }
}

TEST (ParameterValueReading, BankTextNumbersReadExactlyAsTheFrameworkReadsThem)
{
    // The plain decimal form the state writes, with every length of digits before and after the
    // point, and forms around it that the framework reads its own way.
    std::vector<std::string> texts{"0.50000",
                                   "-340282346638528859811704183484516925440.00000",
                                   "0",
                                   "-0",
                                   "-0.00000",
                                   "000123.4500",
                                   "0.0000000000000000001234",
                                   "123456789012345678901234",
                                   "1e5",
                                   " 2.5",
                                   "+2.5",
                                   "2.5x",
                                   "2.",
                                   ".5",
                                   "-",
                                   "",
                                   "nan",
                                   "-inf",
                                   "1.2.3",
                                   "--1"};
    juce::Random random (7);
    for (int i = 0; i < 20000; ++i)
    {
        std::string t = random.nextBool() ? "-" : "";
        for (int n = random.nextInt (45); --n >= 0;)
            t += (char)('0' + (random.nextInt (4) == 0 ? 0 : random.nextInt (10)));
        if (random.nextBool())
        {
            t += '.';
            for (int n = random.nextInt (30); --n >= 0;)
                t += (char)('0' + random.nextInt (10));
        }
        texts.push_back (t);
    }

    for (const auto& t : texts)
    {
        const double expected = juce::String (t).getDoubleValue();
        const double got = readNumberText (t.c_str(), t.size());
        EXPECT_EQ (std::memcmp (&expected, &got, sizeof (double)), 0)
            << "\"" << t << "\": " << got << " for " << expected;
    }
}
