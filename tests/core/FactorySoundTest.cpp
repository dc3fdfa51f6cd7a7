#include "FactoryRender.h"
#include "params/Params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

// The factory sounds as a user first hears them: every patch played through the processor at the
// default volume stays finite, keeps its peak below the output saturation's knee and is as loud
// as every other; the named patches are all different sounds. The loudness measure itself is
// checked against signals whose loudness is known.

namespace
{

using VornRender::loudness;
using VornRender::renderRate;

std::vector<float> sine (double frequency, float amplitude, double seconds, double rate = renderRate)
{
    std::vector<float> s ((size_t)std::llround (seconds * rate));

    for (size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * (float)std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double)i / rate);

    return s;
}

bool isEffectParameter (int index)
{
    const juce::String name (Vorn::paramDefs[index].name);
    return name.startsWith ("Chorus") || name.startsWith ("Flanger") || name.startsWith ("Echo") ||
           name.startsWith ("Reverb") || name == "FX Route";
}

TEST (FactoryLoudness, FullScaleSineAtOneKilohertzMeasuresMinusThree)
{
    // The reference of the broadcast loudness measure: a 997 Hz sine at full scale in one channel
    // reads -3.01, and halving the amplitude takes 6.02 off.
    EXPECT_NEAR (loudness (sine (997.0, 1.0f, 3.0), renderRate), -3.01, 0.05);
    EXPECT_NEAR (loudness (sine (997.0, 0.5f, 3.0), renderRate), -9.03, 0.05);
    EXPECT_NEAR (loudness (sine (997.0, 1.0f, 3.0, 44100.0), 44100.0), -3.01, 0.05);
}

TEST (FactoryLoudness, WeightingLiftsHighsAndCutsTheLowestBass)
{
    const double reference = loudness (sine (997.0, 0.5f, 2.0), renderRate);
    const double high = loudness (sine (10000.0, 0.5f, 2.0), renderRate);
    const double low = loudness (sine (25.0, 0.5f, 2.0), renderRate);

    // The pre-filter's shelf gives about +4 dB at 10 kHz and +0.7 dB at 1 kHz.
    EXPECT_GT (high - reference, 3.0);
    EXPECT_LT (high - reference, 3.7);
    EXPECT_LT (low - reference, -5.0);
}

TEST (FactoryLoudness, SilenceAfterASoundIsGatedOut)
{
    // Blocks of silence fall below the gates: more silence after a sound changes nothing, where
    // a plain mean over the whole render would fall by 4 dB.
    const auto withSilence = [] (double seconds)
    {
        auto s = sine (997.0, 0.5f, 1.0);
        s.resize (s.size() + (size_t)std::llround (seconds * renderRate), 0.0f);
        return loudness (s, renderRate);
    };

    EXPECT_NEAR (withSilence (4.0), withSilence (1.0), 0.01);
    EXPECT_TRUE (std::isinf (loudness (std::vector<float> ((size_t)renderRate, 0.0f), renderRate)));
    EXPECT_TRUE (std::isinf (loudness (sine (997.0, 0.5f, 0.2), renderRate))); // shorter than one block
}

TEST (FactorySound, EveryPatchPlaysFiniteBelowTheKneeAtTheCommonLoudness)
{
    const auto& bank = Vorn::factoryBanks().front();
    const int threads = (int)juce::jlimit (1u, 8u, std::thread::hardware_concurrency());
    const auto renders = VornRender::renderPrograms ((int)bank.patches.size(), nullptr, threads);
    ASSERT_EQ (renders.size(), 128u);

    for (size_t i = 0; i < renders.size(); ++i)
    {
        const auto& r = renders[i];
        SCOPED_TRACE (juce::String ((int)i + 1) + " " + r.name + " (" + r.kind + ")");
        ASSERT_EQ (r.name, bank.patches[i].name);
        ASSERT_TRUE (VornRender::allFinite (r.samples));
        EXPECT_LT (VornRender::peakBeforeSaturation (r.samples), VornRender::saturationKnee);
        EXPECT_NEAR (loudness (r.samples, renderRate), VornRender::targetLoudness, 1.0);
    }
}

TEST (FactorySound, EveryNamedPatchHasItsOwnPhraseAndDrumsPlayOneHit)
{
    const auto& patches = Vorn::factoryBanks().front().patches;
    ASSERT_EQ (patches.size(), 128u);

    for (size_t i = 0; i < 64; ++i)
    {
        const auto& name = patches[i].name;
        EXPECT_TRUE (VornRender::hasOwnPhrase (name)) << name;

        if (name.startsWith ("DRM"))
        {
            const auto phrase = VornRender::phraseFor (name);
            EXPECT_STREQ (phrase.kind, "hit") << name;
            EXPECT_EQ (phrase.keys.size(), 1u) << name;
        }
    }
}

TEST (FactorySound, NamedPatchesAreAllDifferentSounds)
{
    // Patches 1 to 64 differ pairwise in at least one parameter that is not an effect setting.
    const auto& patches = Vorn::factoryBanks().front().patches;
    ASSERT_EQ (patches.size(), 128u);

    for (size_t a = 0; a < 64; ++a)
    {
        for (size_t b = a + 1; b < 64; ++b)
        {
            bool differ = false;

            for (int p = 0; p < Vorn::numParams && !differ; ++p)
                differ = !isEffectParameter (p) && patches[a].values[(size_t)p] != patches[b].values[(size_t)p];

            EXPECT_TRUE (differ) << patches[a].name << " and " << patches[b].name << " make the same sound";
        }
    }
}

TEST (FactorySound, CopiesShareTheDefaultSoundAndOneTrim)
{
    const auto& patches = Vorn::factoryBanks().front().patches;
    ASSERT_EQ (patches.size(), 128u);

    for (size_t i = 64; i < patches.size(); ++i)
    {
        EXPECT_EQ (patches[i].trim, patches[64].trim) << patches[i].name;

        for (int p = 0; p < Vorn::numParams; ++p)
        {
            if (!isEffectParameter (p) || juce::String (Vorn::paramDefs[p].name) == "FX Route")
            {
                EXPECT_EQ (patches[i].values[(size_t)p], patches[0].values[(size_t)p])
                    << patches[i].name << " " << Vorn::paramDefs[p].name;
            }
        }
    }
}

TEST (FactorySound, TrimsAreSaneGainsForTheDefaultVolume)
{
    // The trims level the patches at the default volume, the first patch's, which no patch changes.
    const auto& patches = Vorn::factoryBanks().front().patches;
    const int volume = Vorn::findParam ("Volume");
    ASSERT_GE (volume, 0);
    ASSERT_FALSE (patches.empty());

    for (const auto& patch : patches)
    {
        EXPECT_GE (patch.trim, VornRender::minTrim) << patch.name;
        EXPECT_LE (patch.trim, VornRender::maxTrim) << patch.name;
        EXPECT_EQ (patch.values[(size_t)volume], patches[0].values[(size_t)volume]) << patch.name;
    }
}

} // namespace
