/*
 * Turns the settings into the values the voices' per-sample code reads, once per render call. The
 * modulation plan is emptied and rebuilt on every call, envelope k's terms and then LFO k's for
 * each k, which gives the term order ModPlan keeps. Envelope coefficients, the glide coefficient
 * and each oscillator's table choice are stored beside the inputs they came from, and are
 * recomputed only when those inputs differ.
 */
#include "synth/SliceSetup.h"

#include "voice/Envelope.h"
#include "voice/Filters.h"
#include "tables/Wavetables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace Vorn
{

namespace
{
// True when envelope k's or LFO k's destination equals dest for some k, so a level at 0 still
// counts as heard while something modulates it.
bool isModulated (const Settings& st, int dest) noexcept
{
    for (int k = 0; k < numEnvelopes; ++k)
        if (st.envMod[k].dest == dest || st.lfoDest[k] == dest)
            return true;
    return false;
}

// Each source is added by a single addDestination call, and no case there adds to one target
// twice, so a target never holds more than numModSources terms.
void addTerm (ModPlan& plan, int target, int source, float offset) noexcept
{
    plan.terms[target][plan.count[target]++] = {source, offset};
    plan.used[source] = true;
}

// The sums a destination code adds to; the offset goes to the shape, level, ring and noise
// targets only.
void addDestination (ModPlan& plan, int code, int source, float offset) noexcept
{
    // Oscillator codes map by their distance from the first code of their group: destOsc3Pitch
    // gives modPitch1 + 2, which is modPitch3. Pitch and cutoff terms always take offset 0.
    switch (code)
    {
    case destFilter1Cutoff:
        addTerm (plan, modCutoff1, source, 0.0f);
        break;
    case destFilter2Cutoff:
        addTerm (plan, modCutoff2, source, 0.0f);
        break;
    case destBothCutoffs:
        addTerm (plan, modCutoff1, source, 0.0f);
        addTerm (plan, modCutoff2, source, 0.0f);
        break;
    case destOsc1Pitch:
    case destOsc2Pitch:
    case destOsc3Pitch:
        addTerm (plan, modPitch1 + code - destOsc1Pitch, source, 0.0f);
        break;
    case destOsc12Pitch:
        addTerm (plan, modPitch1, source, 0.0f);
        addTerm (plan, modPitch2, source, 0.0f);
        break;
    case destAllPitch:
        for (int k = 0; k < numOscillators; ++k)
            addTerm (plan, modPitch1 + k, source, 0.0f);
        break;
    case destOsc1Shape:
    case destOsc2Shape:
    case destOsc3Shape:
        addTerm (plan, modShape1 + code - destOsc1Shape, source, offset);
        break;
    case destOsc1Level:
    case destOsc2Level:
    case destOsc3Level:
        addTerm (plan, modLevel1 + code - destOsc1Level, source, offset);
        break;
    case destRingLevel:
        addTerm (plan, modRing, source, offset);
        break;
    case destNoiseLevel:
        addTerm (plan, modNoise, source, offset);
        break;
    default:
        break;
    }
}

void selectTables (OscSetup& o, const Wavetables& tables, int wave) noexcept
{
    const auto& base = tables.waveBank->tables[std::clamp (wave, 0, numWaveTables - 1)];
    // The stored choice stands while the tables object, the requested wave and the base table's
    // storage are all unchanged; the storage pointer catches tables replaced inside the same
    // object. The wave is compared before clamping.
    if (o.madeFrom == &tables && o.madeForWave == wave && o.madeFromBase == base.data())
        return;

    // Back to defaults first, so rows, offsets and frame count left from the previous wave do not
    // survive an early return below.
    o = OscSetup{};
    o.madeFrom = &tables;
    o.madeForWave = wave;
    o.madeFromBase = base.data();
    wave = std::clamp (wave, 0, numWaveTables - 1);
    o.rows[0] = base.size() >= static_cast<size_t> (waveTableLength) ? base.data() : nullptr;
    std::copy (std::begin (tables.dcOffset[wave]), std::end (tables.dcOffset[wave]), o.dcOffset);
    o.morph = wave >= firstMorphTable;
    o.numFrames = 1;

    const auto& frames = tables.morphFrames[wave];
    const int n = static_cast<int> (frames.size());

    // Warped waves, and morph waves with fewer than 2 or more than maxMorphFrames frames, play
    // frame 0 alone.
    if (!o.morph || n < 2 || n > maxMorphFrames)
        return;

    for (int m = 1; m < n; ++m)
    {
        if (frames[(size_t)m].size() < static_cast<size_t> (waveTableLength))
            return; // incomplete frames: play the base table alone
        o.rows[m] = frames[(size_t)m].data();
    }

    o.numFrames = n;

    // Offsets from frame 0, in floats; reads go up to a level's end, 10 * 2049 floats on.
    const auto start = reinterpret_cast<std::uintptr_t> (o.rows[0]);
    constexpr std::int64_t reach = 2147483647 - waveTableLength;
    o.rowsNear = true;
    for (int m = 0; m < n; ++m)
    {
        // The unsigned difference, taken as a signed 64-bit count, is negative for a frame below
        // rows[0]. Once a frame is misaligned or out of reach, rowsNear stays false and every
        // later offset is written as 0.
        const std::int64_t bytes = static_cast<std::int64_t> (reinterpret_cast<std::uintptr_t> (o.rows[m]) - start);
        const std::int64_t floats = bytes / static_cast<std::int64_t> (sizeof (float));
        o.rowsNear =
            o.rowsNear && bytes % static_cast<std::int64_t> (sizeof (float)) == 0 && floats > -reach && floats < reach;
        o.rowOffset[m] = o.rowsNear ? static_cast<std::int32_t> (floats) : 0;
    }
}

bool sameKnobs (const EnvSettings& a, const EnvSettings& b) noexcept
{
    return a.attack == b.attack && a.decay == b.decay && a.sustain == b.sustain && a.release == b.release;
}

void setEnvelopeCoefficients (EnvSetup& e, const EnvSettings& knobs, float sampleRate) noexcept
{
    // Exact comparison of the rate and the four knobs; a temporary EnvState computes the
    // coefficients and only these four values are kept.
    if (e.madeAtRate == sampleRate && sameKnobs (e.madeFrom, knobs))
        return;

    EnvState coefficients;
    coefficients.setCoefficients (knobs, sampleRate);
    e.attackStep = coefficients.attackStep;
    e.decayCoef = coefficients.decayCoef;
    e.releaseCoef = coefficients.releaseCoef;
    e.sustain = coefficients.sustain;
    e.madeFrom = knobs;
    e.madeAtRate = sampleRate;
}
} // namespace

void updateSliceSetup (SliceSetup& s, const Settings& st, const Wavetables& tables) noexcept
{
    s.sampleRate = static_cast<float> (st.sampleRate);
    // The plan starts empty (its terms are written before they are read).
    std::fill (std::begin (s.mod.count), std::end (s.mod.count), 0);
    std::fill (std::begin (s.mod.used), std::end (s.mod.used), false);

    for (int k = 0; k < numEnvelopes; ++k)
    {
        auto& e = s.env[k];
        setEnvelopeCoefficients (e, st.env[k], s.sampleRate);
        e.inverted = st.envInvert[k];
        e.dest = st.envMod[k].dest;
        e.amount = st.envMod[k].amount;
        s.lfoDest[k] = st.lfoDest[k];
        s.lfo[k] = st.lfoOut[k];

        // Envelope k, then LFO k, which sits at the middle of the shape, level, ring and noise
        // ranges when silent.
        addDestination (s.mod, st.envMod[k].dest, k, 0.0f);
        addDestination (s.mod, st.lfoDest[k], firstLfoSource + k, 5.0f);
    }

    s.glideOn = st.glide < 0.0f;
    // The coefficient of a one-pole smoother at f hertz. Worked: glide -1 at 44100 Hz gives f =
    // 440 * 2^-6 = 6.875 Hz and glideCoef = 1 - e^-0.00098, about 0.00098. As glideMadeFrom starts
    // at 0 and glide is negative when on, the first call with glide on always computes it.
    if (s.glideOn && (s.glideMadeFrom != st.glide || s.glideMadeAtRate != s.sampleRate))
    {
        s.glideMadeFrom = st.glide;
        s.glideMadeAtRate = s.sampleRate;
        const float f = std::max (440.0f * std::exp2 (st.glide - 5.0f), 0.0001f);
        s.glideCoef = 1.0f - std::exp (-6.2831855f * f / s.sampleRate);
    }
    s.bend = st.bend;

    s.ring = isRouted (st.ringRoute) && (st.ringLevel != 0.0f || isModulated (st, destRingLevel));
    s.ringInput1 = st.ringInput1;
    s.ringInput2 = st.ringInput2;
    s.ringLevel = st.ringLevel;
    s.ringRoute = st.ringRoute;

    for (int k = 0; k < numOscillators; ++k)
    {
        const auto& o = st.osc[k];
        auto& t = s.osc[k];
        selectTables (t, tables, o.wave);
        // An oscillator other than the first also counts as heard when a ring input code equals
        // its index and the ring modulator can be heard.
        const bool heard = isRouted (o.route) && (o.level != 0.0f || isModulated (st, destOsc1Level + k));
        const bool ringInput = s.ring && k > 0 && (st.ringInput1 == k || st.ringInput2 == k);
        t.heard = heard || ringInput;
        t.pitch = o.pitch;
        t.shape = o.shape;
        t.level = o.level;
        t.route = o.route;
        t.sync = k > 0 && o.sync;   // oscillator 1 has neither sync
        t.fm = k > 0 ? o.fm : 0.0f; // nor FM
    }

    // Oscillator 1's sine is needed when oscillator 2 or 3 has FM, or when a heard ring modulator
    // takes it as an input.
    s.fmSine = s.osc[1].fm != 0.0f || s.osc[2].fm != 0.0f ||
               (s.ring && (st.ringInput1 == ringInputOsc1Sine || st.ringInput2 == ringInputOsc1Sine));

    s.noiseIsSub = st.noiseIsSub;
    s.noiseHold = std::max (1, st.noiseHold); // 0 or less holds for one sample, like 1
    s.noiseLevel = st.noiseLevel;
    s.noiseRoute = st.noiseRoute;

    for (int l = 0; l < numFilters; ++l)
    {
        auto& f = s.filter[l];
        f.type = st.filterType[l];
        f.ladder = f.type == filterLadder;
        f.cutoff = st.filterCutoff[l];
        // Both filter kinds' values are computed from the resonance whatever the type; outGain
        // rises with feedback, to 2.0 at k = 4.
        f.feedback = ladderFeedbackOf (st.filterResonance[l]);
        f.outGain = 1.0f + 0.25f * f.feedback;
        f.damping = svfDampingOf (st.filterResonance[l]);
    }
}

} // namespace Vorn
