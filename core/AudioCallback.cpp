#include "BlockLfos.h"
#include "PluginProcessor.h"

#include <cmath>
#include <new>
#include <optional>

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
    Vorn::Wavetables::tryGet();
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

    renderLfos (n);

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
    fx.process (mix, n, effects.route, effects.chorus, effects.flanger, effects.echo, effects.reverb);

    writeOutput (buffer, n);
}

bool VornProcessor::makeRoomFor (int numSamples) noexcept
{
    return grow (mixBuffer, numMixChannels, numSamples) && grow (lfoBuffer, Vorn::numLfos, numSamples);
}

void VornProcessor::readSettings() noexcept
{
    Vorn::readSettings (settings, blockParameters, pitchBend, sampleRate);
}

void VornProcessor::renderLfos (int numSamples) noexcept
{
    Vorn::renderLfos (lfoBuffer, lfoPhase, lfoRandom, blockParameters, sampleRate, numSamples, settings);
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

// Tells every value as it is now, when a switch left that to this block (core/Programs.cpp). A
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

// Volume and trim, DC blocker and tanh saturation, then the same signal on both channels.
void VornProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const float volume = Vorn::liveValue (blockParameters, Vorn::ids()[Vorn::Role::volume]);
    float gain = (volumeScale * volume) * outputScale;
    gain = gain * usableTrim (blockTrim);

    float* mix = mixBuffer.getWritePointer (0);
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

    const int channels = buffer.getNumChannels();
    for (int ch = 0; ch < std::min (channels, 2); ++ch)
        buffer.copyFrom (ch, 0, mix, numSamples);
    for (int ch = 2; ch < channels; ++ch)
        buffer.clear (ch, 0, numSamples);
}
