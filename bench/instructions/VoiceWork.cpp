// Renders the voice benchmark's heavy voices for a given number of blocks on a chosen instruction
// set, and nothing else. Under an emulator time means nothing, so the voices' cost there is counted
// in instructions: tools/arm64/count-instructions.sh runs this with two numbers of blocks and
// divides the difference of the counts by the voice-samples between them; counting starts in
// vorn_render_blocks, after the wave tables' build and the voices' start.
//   vorn_voice_work <path> <voices> <blocks>
//   vorn_voice_work --paths
// path: the instruction set by its name ("scalar", "neon", ...); voices: 1 to 9 held voices (nine
// is past the poly limit, as in the benchmark); blocks: blocks of 512 samples, in slices of 32.
// --paths lists the compiled paths this processor can run, one a line.

#include "synth/Synth.h"
#include "synth/VoicePaths.h"
#include "tables/Wavetables.h"
#include "engine/VoiceTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockLength = 512;
constexpr int slice = 32;
} // namespace

// The measured part, a function of its own under a C name: the counting plug-in starts counting
// when it is entered (from=vorn_render_blocks), after the wave tables' build and the voices' start.
extern "C" __attribute__ ((noinline)) double vorn_render_blocks (Vorn::Synth& synth, const Vorn::Settings& st,
                                                                 int blocks)
{
    std::vector<float> out (blockLength);
    const juce::ScopedNoDenormals flushed; // as the audio callback does
    double sum = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        std::fill (out.begin(), out.end(), 0.0f);
        for (int pos = 0; pos < blockLength; pos += slice)
            synth.renderVoices (out.data(), pos, slice, st);
        sum += out[(size_t)(b % blockLength)];
    }
    return sum;
}

int main (int argc, char** argv)
{

    if (argc == 2 && std::strcmp (argv[1], "--paths") == 0)
    {
        for (const auto& path : Vorn::compiledVoicePaths())
            if (Vorn::voicePathAvailable (path))
                std::printf ("%s\n", path.name);
        return 0;
    }
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <path> <voices> <blocks>, or %s --paths\n", argv[0], argv[0]);
        return 2;
    }
    const Vorn::VoicePath* path = Vorn::findVoicePath (argv[1]);
    const int voices = std::atoi (argv[2]);
    const int blocks = std::atoi (argv[3]);
    if (voices < 1 || voices > 9 || blocks < 0)
    {
        std::fprintf (stderr, "voices from 1 to 9, blocks from 0\n");
        return 2;
    }
    if (path == nullptr || !Vorn::selectVoicePath (*path))
    {
        std::fprintf (stderr, "instruction set %s not available here\n", argv[1]);
        return 3;
    }

    Vorn::Wavetables::get();
    const VoiceTest::HeavyPatch heavy (sampleRate, blockLength);
    Vorn::Settings st = heavy.st;
    Vorn::Synth synth;
    for (int i = 0; i < voices; ++i)
        synth.voice (i).start (36 + 5 * i, st);
    const double sum = vorn_render_blocks (synth, st, blocks);
    std::printf ("%d blocks of %d voices on path %s: %g\n", blocks, voices, path->name, sum);
    return 0;
}
