/*
 * Chooses which lane of the shared VoiceLanes plays each note and renders the lanes together.
 * Every start through startVoice stamps its voice with a larger number, and the poly searches take
 * the smallest stamp as the oldest; mono mode keeps its held notes in noteStack and plays only
 * voice 0.
 */
#include "synth/Synth.h"

#include "tables/Wavetables.h"

#include <algorithm>
#include <iterator>

namespace Vorn
{

void Synth::startVoice (int index, int note, const Settings& settings) noexcept
{
    ++stampCounter;
    voice (index).setStamp (stampCounter);
    voice (index).start (note, settings);
}

void Synth::removeFromStack (int note) noexcept
{
    stackSize = static_cast<int> (std::remove (noteStack, noteStack + stackSize, note) - noteStack);
}

void Synth::pushOnStack (int note) noexcept
{
    // Removing the note first keeps each note on the stack once and moves a repeated key to the
    // top.
    removeFromStack (note);

    // Only values outside the MIDI range can fill the stack; the oldest entry then makes room.
    if (stackSize == noteStackCapacity)
    {
        std::move (noteStack + 1, noteStack + stackSize, noteStack);
        --stackSize;
    }

    noteStack[stackSize++] = note;
}

void Synth::noteOn (int note, const Settings& settings) noexcept
{
    if (settings.mono)
    {
        pushOnStack (note);

        // Voices 1 to 8 still held from poly playing are released; voice 0 is restarted without a
        // release.
        for (int i = 1; i < numVoices; ++i)
            if (voice (i).held())
                voice (i).release();

        startVoice (0, note, settings);
        return;
    }

    // Retrigger the voice that already holds this note.
    for (int i = 0; i < numVoices; ++i)
    {
        const auto v = voice (i);

        if (v.active() && v.held() && v.note() == note)
        {
            startVoice (i, note, settings);
            return;
        }
    }

    // At most 6 held voices: release the oldest held one.
    int heldCount = 0;
    int oldestHeld = -1;

    for (int i = 0; i < numVoices; ++i)
    {
        const auto v = voice (i);

        if (v.active() && v.held())
        {
            ++heldCount;

            if (oldestHeld < 0 || v.stamp() < voice (oldestHeld).stamp())
                oldestHeld = i;
        }
    }

    // With 6 held, the oldest held voice is released before the search, so at most 6 stay held; it
    // remains active and can itself be taken when no voice is idle.
    if (heldCount >= maxHeldVoices)
        voice (oldestHeld).release();

    // The first idle voice, else the oldest voice not held.
    int chosen = -1;

    for (int i = 0; i < numVoices && chosen < 0; ++i)
        if (!voice (i).active())
            chosen = i;

    // The first voice not held starts the search and the inner loop scans every later one, so one
    // pass finds the oldest voice not held.
    for (int i = 0; i < numVoices && chosen < 0; ++i)
    {
        if (voice (i).held())
            continue;

        int oldest = i;

        for (int j = i + 1; j < numVoices; ++j)
            if (!voice (j).held() && voice (j).stamp() < voice (oldest).stamp())
                oldest = j;

        chosen = oldest;
    }

    if (chosen >= 0)
        startVoice (chosen, note, settings);
}

void Synth::noteOff (int note, const Settings& settings) noexcept
{
    if (settings.mono && stackSize > 0)
    {
        // Lifting any note but the sounding top one only removes it from the stack. A mono
        // note-off with an empty stack falls through to the poly search below.
        const int sounding = noteStack[stackSize - 1];
        removeFromStack (note);

        if (note != sounding)
            return;

        if (stackSize == 0)
            voice (0).release();
        else
            voice (0).start (noteStack[stackSize - 1], settings); // legato back, no new stamp

        return;
    }

    for (int i = 0; i < numVoices; ++i)
    {
        auto v = voice (i);

        if (v.active() && v.held() && v.note() == note)
            v.release();
    }
}

void Synth::allOff() noexcept
{
    stackSize = 0;

    for (int i = 0; i < numVoices; ++i)
        if (voice (i).active())
            voice (i).release();
}

void Synth::renderVoices (float* out, int start, int count, const Settings& settings) noexcept
{
    // Idle voices need no tables; the first sounding one obtains them.
    const bool anyActive =
        std::any_of (std::begin (lanes.active), std::begin (lanes.active) + numVoices, [] (bool a) { return a; });

    if (!anyActive)
        return;

    lanes.render (out, start, count, settings, Wavetables::tryGet());
}

void Synth::reset() noexcept
{
    for (int i = 0; i < numVoices; ++i)
        voice (i).reset();

    stackSize = 0;
}

} // namespace Vorn
