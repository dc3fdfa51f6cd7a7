#pragma once

#include "Settings.h"
#include "synth/Voice.h"
#include "synth/VoiceLanes.h"

#include <cstdint>

// The voice set: the 9 voices, which voice plays a note (poly: retrigger, at most 6 held, first
// idle voice else the oldest released one; mono: voice 0 with a stack of held notes and legato),
// and the rendering of all voices into the mix. The voices are stored side by side and render
// together (VoiceLanes); voice i is lane i.

namespace Vorn
{

constexpr int numVoices = 9;
constexpr int maxHeldVoices = 6;
constexpr int noteStackCapacity = 128;
static_assert (numVoices <= voiceLaneCapacity);

class Synth
{
public:
    Synth() = default;

    // A key went down (the velocity plays no part).
    void noteOn (int note, const Settings& settings) noexcept;

    // A key went up.
    void noteOff (int note, const Settings& settings) noexcept;

    // Releases everything: the voices ring out in their release, the note stack empties.
    void allOff() noexcept;

    // Adds every voice, 0..8 in order, into out[start] .. out[start + count - 1].
    void renderVoices (float* out, int start, int count, const Settings& settings) noexcept;

    // Silences every voice at once, forgets their pitches and empties the note stack.
    void reset() noexcept;

    // Mono mode's held notes, oldest first; the last is the sounding note.
    int noteStackSize() const noexcept { return stackSize; }
    int noteStackEntry (int index) const noexcept { return noteStack[index]; }

    // Voice `index`, 0..8.
    Voice voice (int index) noexcept { return {lanes, index}; }

    VoiceLanes lanes;
    std::uint32_t stampCounter = 0; // incremented before every stamp; the first stamp is 1

private:
    void removeFromStack (int note) noexcept;
    void pushOnStack (int note) noexcept;
    void startVoice (int index, int note, const Settings& settings) noexcept;

    // Never holds a note twice, so the 128 MIDI notes always fit; fixed storage, no allocation.
    int noteStack[noteStackCapacity]{};
    int stackSize = 0;
};

} // namespace Vorn
