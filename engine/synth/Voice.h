#pragma once

#include "Settings.h"
#include "synth/VoiceLanes.h"

#include <cstdint>

// One voice of a voice set: a view of its lane in the set's VoiceLanes, through which the voice
// set starts, releases and resets it. A voice has three wave-table oscillators, a noise or sub
// source with sample-and-hold, a ring modulator, two filters and three envelopes, the first of
// which shapes the amplitude; the voices of a set render together (VoiceLanes::render).

namespace Vorn
{

class Voice
{
public:
    Voice (VoiceLanes& voiceLanes, int index) noexcept : lanes (&voiceLanes), lane (index) {}

    // Starts the voice on a note, or restarts it when it is already sounding (retrigger and
    // legato: phases, filter memories and envelope levels carry on).
    void start (int note, const Settings& settings) noexcept;

    // The key is up: each envelope releases after its delay.
    void release() noexcept;

    // Silences the voice at once and forgets its pitch.
    void reset() noexcept;

    bool active() const noexcept { return lanes->active[lane]; }
    bool held() const noexcept { return lanes->held[lane]; }
    int note() const noexcept { return lanes->note[lane]; }
    std::uint32_t stamp() const noexcept { return lanes->stamp[lane]; }
    void setStamp (std::uint32_t stamp) noexcept { lanes->stamp[lane] = stamp; }

    // The voice's whole state as a plain record.
    VoiceState state() const noexcept { return lanes->read (lane); }

private:
    VoiceLanes* lanes;
    int lane;
};

} // namespace Vorn
