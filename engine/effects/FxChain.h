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

    // The quiet floor of the route's output, in the buffer's units: an effect fed silence goes
    // to sleep once what its memory can still add to the route's output is within it (see
    // effects/Quiet.h). 0, the default, lets only effects whose memory is exactly zero sleep,
    // which changes no sample.
    void setQuietFloor (float floor) noexcept { quietFloor = floor > 0.0f ? floor : 0.0f; }

    // True when every effect of the route sleeps (or the route has none).
    bool routeAsleep (int route) const noexcept;

    // In a route of two effects the second one's remainder may take half the floor; the first
    // one's passes through the second, which may make it louder (an echo at full feedback up to
    // 50 times, the reverb less), so it gets 1/128 of the floor.
    static constexpr float firstEffectShare = 1.0f / 128.0f;
    static constexpr float secondEffectShare = 0.5f;

private:
    bool asleep (FxKind kind) const noexcept;

    Chorus chorus;
    Flanger flanger;
    Echo echo;
    Reverb reverb;
    float quietFloor = 0.0f;
};

} // namespace Vorn
