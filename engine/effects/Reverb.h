#pragma once

#include "effects/EffectSettings.h"
#include "effects/Quiet.h"
#include "effects/ReverbTank.h"
#include <memory_resource>

namespace Vorn
{

// The framework's reverb (computed by ReverbTank, which gives juce::Reverb's samples bit for bit)
// run in mono on a scratch copy of the block, whose wet signal is then crossfaded with the dry
// one. Switched off it passes the buffer unchanged and keeps its tail. Fed silence until every
// line holds nothing above its quiet floor, it sleeps (effects/Quiet.h), its glides still moving.
class Reverb
{
public:
    // The scratch block comes from `memory`; null (the default) means the global operator new.
    explicit Reverb (std::pmr::memory_resource* memory = nullptr);
    ~Reverb();
    Reverb (const Reverb&) = delete;
    Reverb& operator= (const Reverb&) = delete;

    // Clears the reverb for the sample rate and, when maxBlockSize is larger than the scratch
    // block, grows the scratch block to it here rather than on the audio thread. All or nothing:
    // when memory runs out it returns false and the reverb stays exactly as it was.
    bool prepare (double sampleRate, int maxBlockSize = 0) noexcept;

    // Replaces buffer[0..n-1] by the reverb output. Allocates only when n is larger than every
    // block before it and than the size given to prepare; if that allocation fails, the block
    // passes unchanged. quietFloor: the largest output its memory may still hold when it goes
    // to sleep (0: only exact silence).
    void process (float* buffer, int n, const ReverbSettings& settings, float quietFloor = 0.0f) noexcept;

    // True while it sleeps (silent input, lines cleared).
    bool isAsleep() const noexcept { return asleep; }

    // Floats held by the scratch block.
    int scratchCapacity() const noexcept { return scratchSize; }

private:
    // Makes the scratch block hold at least n floats; false (and nothing changed) when the
    // allocation fails.
    bool growScratch (int n) noexcept;

    // A zeroed block of n floats from `memory`, or null when it runs out.
    float* allocateScratch (int n) noexcept;

    // Frees the scratch block and takes `block` of n floats in its place.
    void adoptScratch (float* block, int n) noexcept;

    // Gives a block of n floats back to `memory` (nothing for null).
    void releaseScratch (float* block, int n) noexcept;

    // Applies the fixed parameters (wet only, mono, not frozen) with the given room and damping.
    void setParameters (float roomSize, float damping) noexcept;

    void freeScratch() noexcept;

    ReverbTank reverb;
    std::pmr::memory_resource* memory;
    float* scratch = nullptr;
    int scratchSize = 0;   // floats in scratch
    fx::QuietCounter quiet;
    bool asleep = false;   // every line is zero and the input was silent
};

} // namespace Vorn
