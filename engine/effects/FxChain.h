#pragma once

#include "effects/Chorus.h"
#include "effects/EffectSettings.h"
#include "effects/Echo.h"
#include "effects/Flanger.h"
#include "effects/Reverb.h"

namespace Vorn
{

// The effect kinds, in the order FxChain holds them; fxNone marks an empty place in a route.
enum FxKind : int
{
    fxNone = -1,
    fxChorus = 0,
    fxFlanger = 1,
    fxEcho = 2,
    fxReverb = 3
};

constexpr int numFxRoutes = 10;

// The effect section between the voices and the output stage: one chorus, flanger, echo and
// reverb, of which a route 0..9 applies up to two, in a fixed order, to the mono mix in place.
// Effects outside the chosen route are not called, so their state stands still.
class FxChain
{
public:
    // Prepares all four effects for the sample rate (clearing every line and the reverb).
    // maxBlockSize, the longest block the host announces, lets the reverb size its scratch block
    // here; a longer block later still works, growing it once on the audio thread. All or
    // nothing: when memory runs out it returns false and every effect stays exactly as it was.
    bool prepare (double sampleRate, int maxBlockSize = 0) noexcept;

    // Runs route clamp(route, 0, 9) over buffer[0..n-1].
    void process (float* buffer, int n, int route, const ChorusSettings& chorusSettings,
                  const FlangerSettings& flangerSettings, const EchoSettings& echoSettings,
                  const ReverbSettings& reverbSettings) noexcept;

private:
    Chorus chorus;
    Flanger flanger;
    Echo echo;
    Reverb reverb;
};

} // namespace Vorn
