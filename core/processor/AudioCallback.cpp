#include "processor/BlockLfos.h"
#include "processor/PluginProcessor.h"
#include "effects/Quiet.h"

#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <vector>

// The audio side: preparation and the audio callback, which turns the block's MIDI and the live
// parameter values into one block of stereo output.

namespace
{

constexpr int numMixChannels = 1;
constexpr double minusTenPi = -31.41592653589793; // puts the DC blocker's corner near 5 Hz
constexpr float volumeScale = 0.1f;
constexpr float outputScale = 0.025f;
constexpr float wheelScale = 0.0001220703125f; // 1 / 8192
constexpr int wheelCentre = 8192;
constexpr int allSoundOff = 120;
constexpr int allNotesOff = 123;

// Silence costs (almost) nothing: once the output has fallen silent, effects whose remainder is
// within this floor of the output (-140 dBFS) stop working, and so does the output stage once the
// DC blocker's memory is within a quarter of it; the rest of the floor is the effects'.
constexpr float outputQuietFloor = 1.0e-7f;
constexpr float blockerQuietFloor = 0.25f * outputQuietFloor;
// The effects' floor is set for at least this output gain (Volume 1 at trim 1), so that a
// remainder dropped at a lower volume stays within the output floor up to this gain.
constexpr float quietFloorGain = 0.0025f;

// A rate the host cannot mean (zero, negative or not a number) is taken as 44,100 Hz, so that no
// increment or coefficient becomes infinite.
double usableSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0 ? rate : 44100.0;
}

// A trim that is not a number, from a state or a file, plays as 1.
float usableTrim (float trim) noexcept
{
    return std::isfinite (trim) ? trim : 1.0f;
}

// The effects' quiet floor, in the mix's units, at an output gain: a remainder within it, times
// the gain and through the DC blocker (which keeps any signal within twice its largest value),
// stays within three quarters of the output floor.
float effectsQuietFloor (float gain) noexcept
{
    const float g = std::abs (gain);
    return 0.375f * outputQuietFloor / (g > quietFloorGain ? g : quietFloorGain);
}

// The first block that starts notes runs the sound's code for the first time in the process and
// pays for bringing it in: page faults on that code (15 to 17 in the block) and cold caches, 2 to
// 4 ms for a chord of 9 where the same block takes 0.15 ms later. Running that code here, on
// objects of its own, pays for it before audio runs: a slice of such a chord through a voice set
// with the program's settings (poly and mono) and with every pair of filter kinds, every effect
// route (prepared at a low rate, so that their lines stay short), the LFOs and the saturation.
// Touches nothing of the processor's.
void warmUp (const Vorn::RawParameters& parameters, double sampleRate)
{
    Vorn::Settings settings;
    Vorn::readSettings (settings, parameters, 0.0f, sampleRate);
    juce::AudioBuffer<float> lfos (Vorn::numLfos, Vorn::renderSlice);
    double lfoPhases[Vorn::numLfos]{};
    juce::Random lfoNoise;
    Vorn::renderLfos (lfos, lfoPhases, lfoNoise, parameters, sampleRate, Vorn::renderSlice, settings);
    std::vector<float> mix ((size_t)Vorn::renderSlice, 0.0f);

    const auto voices = std::make_unique<Vorn::Synth>();
    const auto play = [&]
    {
        voices->reset();
        for (int i = 0; i < Vorn::numVoices; ++i)
            voices->noteOn (36 + 5 * i, settings);
        voices->renderVoices (mix.data(), 0, Vorn::renderSlice, settings);
    };

    play();
    settings.mono = !settings.mono;
    play();
    settings.mono = false;
    constexpr int numFilterKinds = 4;
    for (int first = 0; first < numFilterKinds; ++first)
        for (int second = 0; second < numFilterKinds; ++second)
        {
            settings.filterType[0] = first;
            settings.filterType[1] = second;
            play();
        }

    auto effects = Vorn::readEffectSettings (parameters);
    effects.chorus.on = effects.flanger.on = effects.echo.on = effects.reverb.on = true;
    const auto chain = std::make_unique<Vorn::FxChain>();
    constexpr double lowRate = 1000.0;
    if (chain->prepare (lowRate, Vorn::renderSlice))
        for (int route = 0; route < Vorn::numFxRoutes; ++route)
            chain->process (mix.data(), Vorn::renderSlice, route, effects.chorus, effects.flanger, effects.echo,
                            effects.reverb);

    volatile float saturated = std::tanh (mix[0]);
    (void)saturated;
}

// True when the block holds a note on or off, which can start a voice.
bool hasNoteEvents (const juce::MidiBuffer& midi) noexcept
{
    for (const auto metadata : midi)
    {
        if (metadata.data == nullptr || metadata.numBytes < 1)
            continue;
        const int status = metadata.data[0] & 0xf0;
        if (status == 0x80 || status == 0x90)
            return true;
    }
    return false;
}

// Sizes a scratch buffer to exactly this shape (prepare), dropping its contents.
void resize (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    if (buffer.getNumChannels() != channels || buffer.getNumSamples() != samples)
        buffer.setSize (channels, samples);
}

// Grows a scratch buffer to at least this many samples, reusing its memory when it is large
// enough (audio thread). False, and the buffer unchanged, when memory runs out.
bool grow (juce::AudioBuffer<float>& buffer, int channels, int samples) noexcept
{
    if (buffer.getNumSamples() >= samples && buffer.getNumChannels() == channels)
        return true;

    try
    {
        buffer.setSize (channels, samples, false, false, true);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

} // namespace

void VornProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = usableSampleRate (newSampleRate);
    const int n = std::max (Vorn::renderSlice, maximumExpectedSamplesPerBlock);

    try
    {
        resize (mixBuffer, numMixChannels, n);
        resize (lfoBuffer, Vorn::numLfos, n);
    }
    catch (const std::bad_alloc&)
    {
        // The audio callback grows what is missing, or plays silence.
    }

    synth.reset();

    // All or nothing: when memory runs out the effects keep their previous, consistent state.
    fx.prepare (sampleRate, n);

    dcBlocker.coeff = 1.0f + static_cast<float> (minusTenPi / sampleRate);
    dcBlocker.lastIn = 0.0f;
    dcBlocker.lastOut = 0.0f;

    for (auto& phase : lfoPhase)
        phase = 0.0;

    // The first call in the process builds the shared wave tables: the one slow step.
    if (Vorn::Wavetables::tryGet() == nullptr)
        return;

    try
    {
        warmUp (blockParameters, sampleRate);
    }
    catch (const std::bad_alloc&)
    {
        // Only the first chord's timing suffers.
    }
}

void VornProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    Vorn::ids();

    if (!makeRoomFor (n))
    {
        buffer.clear();
        midi.clear();
        return;
    }

    takeBlockValues();
    tellValuesLeftForTheBlock();
    readSettings();

    if (settings.mono != wasMono)
    {
        synth.allOff();
        wasMono = settings.mono;
    }

    renderLfos (n, hasNoteEvents (midi) || ! silenceShortcuts.load (std::memory_order_relaxed));

    float* mix = mixBuffer.getWritePointer (0);
    juce::FloatVectorOperations::clear (mix, n);

    auto event = midi.cbegin();
    const auto lastEvent = midi.cend();
    // Applies the events that fall before `end`, or all the rest when `end` is absent.
    const auto applyEvents = [&] (std::optional<int> end)
    {
        for (; event != lastEvent && (!end || (*event).samplePosition < *end); ++event)
        {
            const auto metadata = *event;
            applyMidi (metadata.data, metadata.numBytes);
        }
    };

    for (int offset = 0; offset < n; offset += Vorn::renderSlice)
    {
        const int length = std::min (Vorn::renderSlice, n - offset);
        const bool lastSlice = offset + length >= n;

        // The last slice also takes events stamped at or after the block's end (some hosts put a
        // note-off at the block length), so that none is lost and leaves a note hanging.
        applyEvents (lastSlice ? std::nullopt : std::optional<int> (offset + length));
        synth.renderVoices (mix, offset, length, settings);
    }

    // A block without samples renders nothing, but its events still count: they take effect from
    // the start of the next block.
    applyEvents (std::nullopt);
    midi.clear();

    const auto effects = Vorn::readEffectSettings (blockParameters);
    const bool shortcuts = silenceShortcuts.load (std::memory_order_relaxed);
    const float gain = outputGain();
    fx.setQuietFloor (shortcuts ? effectsQuietFloor (gain) : 0.0f);
    fx.process (mix, n, effects.route, effects.chorus, effects.flanger, effects.echo, effects.reverb);

    writeOutput (buffer, n, gain, shortcuts);
}

bool VornProcessor::makeRoomFor (int numSamples) noexcept
{
    return grow (mixBuffer, numMixChannels, numSamples) && grow (lfoBuffer, Vorn::numLfos, numSamples);
}

void VornProcessor::readSettings() noexcept
{
    Vorn::readSettings (settings, blockParameters, pitchBend, sampleRate);
}

// With no voice sounding, and readInBlock false (no note can start in the block), nothing reads
// the LFOs: they only move on, exactly as far as rendering would have moved them.
void VornProcessor::renderLfos (int numSamples, bool readInBlock) noexcept
{
    bool sounding = readInBlock;
    for (int i = 0; i < Vorn::numVoices && ! sounding; ++i)
        sounding = synth.voice (i).active();

    if (sounding)
        Vorn::renderLfos (lfoBuffer, lfoPhase, lfoRandom, blockParameters, sampleRate, numSamples, settings);
    else
        Vorn::advanceLfos (lfoBuffer, lfoPhase, lfoRandom, blockParameters, sampleRate, numSamples, settings);
}

// Copies the live values and trim for this block when no program switch or restore is under way,
// and checks afterwards that none started meanwhile; otherwise the block plays the previous copy.
void VornProcessor::takeBlockValues() noexcept
{
    const auto ticket = programChange.beginRead();
    if (!ticket)
        return;

    std::array<float, Vorn::numParams> values;
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = Vorn::liveValue (rawParameters, (int)k);
    const float trim = currentTrim.load();

    if (!programChange.endRead (*ticket))
        return;

    for (size_t k = 0; k < values.size(); ++k)
        blockValues[k].store (values[k], std::memory_order_relaxed);
    blockTrim = trim;
}

// Tells every value as it is now, when a switch left that to this block (core/processor/Programs.cpp). A
// block that meets a switch or restore under way leaves it to the next, which tells the values
// that change left.
void VornProcessor::tellValuesLeftForTheBlock() noexcept
{
    if (!tellWithNextBlock.exchange (false))
        return;

    const auto ticket = programChange.beginRead();
    if (ticket)
        for (auto* parameter : getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());

    if (!ticket || !programChange.endRead (*ticket))
        tellWithNextBlock = true;
}

// Makes the next block start from the live values as they are now (construction only, before any
// other thread can reach the processor).
void VornProcessor::keepLiveValuesForNextBlock() noexcept
{
    for (size_t k = 0; k < blockValues.size(); ++k)
        blockValues[k].store (Vorn::liveValue (rawParameters, (int)k), std::memory_order_relaxed);
    blockTrim = currentTrim.load();
}

// Note on and off, all notes off, all sound off and the pitch wheel, on every channel; anything
// else is ignored. Data bytes are taken as 7-bit values.
void VornProcessor::applyMidi (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes < 1)
        return;

    const int status = data[0] & 0xf0;
    const int d1 = numBytes > 1 ? data[1] & 0x7f : 0;
    const int d2 = numBytes > 2 ? data[2] & 0x7f : 0;

    switch (status)
    {
    case 0x90:
        if (d2 != 0)
            synth.noteOn (d1, settings);
        else
            synth.noteOff (d1, settings);
        break;

    case 0x80:
        synth.noteOff (d1, settings);
        break;

    case 0xb0:
        // All sound off releases like all notes off: no hard cut.
        if (d1 == allNotesOff || d1 == allSoundOff)
            synth.allOff();
        break;

    case 0xe0:
        pitchBend = static_cast<float> ((d2 * 128 + d1) - wheelCentre) * wheelScale;
        settings.bend = Vorn::bendVolts (blockParameters, pitchBend);
        break;

    default:
        break;
    }
}

// The output stage's gain: volume and trim.
float VornProcessor::outputGain() const noexcept
{
    const float volume = Vorn::liveValue (blockParameters, Vorn::ids()[Vorn::Role::volume]);
    const float gain = (volumeScale * volume) * outputScale;
    return gain * usableTrim (blockTrim);
}

// Gain, DC blocker and tanh saturation, then the same signal on both channels.
void VornProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int numSamples, float gain,
                                 bool skipSettledSilence) noexcept
{
    float* mix = mixBuffer.getWritePointer (0);
    const int channels = buffer.getNumChannels();

    // A silent mix once the blocker has settled: its output, within a quarter of the quiet floor
    // and falling, is taken as silence, and the blocker's memory as empty.
    if (skipSettledSilence && dcBlocker.lastIn == 0.0f && std::abs (dcBlocker.lastOut) <= blockerQuietFloor &&
        Vorn::fx::isSilent (mix, numSamples))
    {
        dcBlocker.lastOut = 0.0f;
        for (int ch = 0; ch < channels; ++ch)
            buffer.clear (ch, 0, numSamples);
        return;
    }

    const float r = dcBlocker.coeff;
    float lastIn = dcBlocker.lastIn;
    float lastOut = dcBlocker.lastOut;

    for (int i = 0; i < numSamples; ++i)
    {
        const float x = mix[i] * gain;
        const float y = r * lastOut + (x - lastIn);
        lastOut = y;
        lastIn = x;
        mix[i] = std::tanh (y);
    }

    // A sample that is not a number must not stay in the blocker's memory for good.
    if (!std::isfinite (lastIn) || !std::isfinite (lastOut))
        lastIn = lastOut = 0.0f;

    dcBlocker.lastIn = lastIn;
    dcBlocker.lastOut = lastOut;

    for (int ch = 0; ch < std::min (channels, 2); ++ch)
        buffer.copyFrom (ch, 0, mix, numSamples);
    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, numSamples);
}
