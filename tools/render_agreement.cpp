// Checks that two builds of the instrument (the Linux and the Windows one) play the factory bank
// alike: one build writes its renders, the other renders again and compares.
//
//   vorn_render_agreement write <file>
//       plays every factory program with its phrase (FactoryRender.h) and writes the renders
//   vorn_render_agreement check <file>
//       plays them again, twice, and compares with the file: every program must agree on every
//       sample within 1e-5 of its RMS (the accuracy to which the voices follow their plain model).
//       A program whose two renders here already differ (it plays a random LFO, seeded afresh by
//       every processor) is left out and named. Exit status 0 when all the others agree.

#include "FactoryRender.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <thread>

namespace
{

constexpr double tolerance = 1.0e-5;

int renderThreads()
{
    return (int)std::max (1u, std::min (4u, std::thread::hardware_concurrency()));
}

std::vector<std::vector<float>> renderBank()
{
    const auto count = (int)Vorn::factoryBanks()[0].patches.size();
    std::vector<std::vector<float>> renders;

    for (auto& r : VornRender::renderPrograms (count, nullptr, renderThreads()))
        renders.push_back (std::move (r.samples));

    return renders;
}

// The file: per program a 32-bit sample count, then the samples as 32-bit floats, in the byte
// order of the x86-64 machines both builds run on.
bool write (const std::string& path, const std::vector<std::vector<float>>& renders)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);

    for (const auto& r : renders)
    {
        const auto count = (uint32_t)r.size();
        out.write ((const char*)&count, sizeof (count));
        out.write ((const char*)r.data(), (std::streamsize) (r.size() * sizeof (float)));
    }

    return static_cast<bool> (out);
}

std::vector<std::vector<float>> read (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<std::vector<float>> renders;
    uint32_t count = 0;

    while (in.read ((char*)&count, sizeof (count)))
    {
        std::vector<float> r (count);

        if (!in.read ((char*)r.data(), (std::streamsize) (count * sizeof (float))))
            break;

        renders.push_back (std::move (r));
    }

    return renders;
}

// The largest difference on any sample, relative to the RMS of `a`.
double worstRelativeDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0, worst = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
    {
        sum += (double)a[i] * a[i];
        worst = std::max (worst, std::abs ((double)a[i] - (double)b[i]));
    }

    const double rms = std::sqrt (sum / (double)std::max<size_t> (1, a.size()));
    return rms > 0.0 ? worst / rms : worst;
}

int check (const std::string& path)
{
    const auto theirs = read (path);
    const auto ours = renderBank();
    const auto again = renderBank();
    const auto& patches = Vorn::factoryBanks()[0].patches;

    if (theirs.size() != ours.size())
    {
        std::printf ("%s holds %d renders, the bank has %d programs\n", path.c_str(), (int)theirs.size(),
                     (int)ours.size());
        return 1;
    }

    int passed = 0, failed = 0, random = 0;
    double worstOverall = 0.0;

    for (size_t p = 0; p < ours.size(); ++p)
    {
        const auto name = patches[p].name.toStdString();

        if (ours[p] != again[p])
        {
            std::printf ("program %3d %-24s left out: plays differently every time\n", (int)p, name.c_str());
            ++random;
            continue;
        }

        if (theirs[p].size() != ours[p].size())
        {
            std::printf ("program %3d %-24s FAILED: %d samples against %d\n", (int)p, name.c_str(),
                         (int)theirs[p].size(), (int)ours[p].size());
            ++failed;
            continue;
        }

        const double worst = worstRelativeDifference (ours[p], theirs[p]);
        worstOverall = std::max (worstOverall, worst);

        if (worst > tolerance || std::isnan (worst))
        {
            std::printf ("program %3d %-24s FAILED: differs by %.3g of its RMS\n", (int)p, name.c_str(), worst);
            ++failed;
        }
        else
        {
            ++passed;
        }
    }

    std::printf ("largest difference %.3g of a program's RMS (allowed %.0e); %d programs left out\n", worstOverall,
                 tolerance, random);
    std::printf ("programs that agree: %d, that differ: %d\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    const std::string mode = argc == 3 ? argv[1] : "";

    if (mode == "write")
        return write (argv[2], renderBank()) ? 0 : 1;

    if (mode == "check")
        return check (argv[2]);

    std::fprintf (stderr, "usage: %s write|check <file>\n", argv[0]);
    return 2;
}
