#include "effects/FxChain.h"

#include <type_traits>
#include <utility>

namespace Vorn
{

static_assert (std::is_nothrow_move_assignable_v<Chorus> && std::is_nothrow_move_assignable_v<Flanger> &&
                   std::is_nothrow_move_assignable_v<Echo>,
               "handing over freshly prepared effects must not fail");

bool FxChain::prepare (double sampleRate, int maxBlockSize) noexcept
{
    // The delay effects are prepared aside and handed over only once the reverb, prepared last
    // and all or nothing itself, has succeeded too: running out of memory anywhere leaves the
    // whole chain as it was.
    Chorus freshChorus;
    Flanger freshFlanger;
    Echo freshEcho;
    if (! freshChorus.prepare (sampleRate) || ! freshFlanger.prepare (sampleRate) || ! freshEcho.prepare (sampleRate) ||
        ! reverb.prepare (sampleRate, maxBlockSize))
        return false;

    chorus = std::move (freshChorus);
    flanger = std::move (freshFlanger);
    echo = std::move (freshEcho);
    return true;
}

namespace
{
// First and second effect of each route, in the order of the route names: "Direct", "Chorus",
// "Flanger", "Echo", "Reverb", "Chorus > Echo", "Flanger > Echo", "Chorus > Reverb",
// "Flanger > Reverb", "Echo > Reverb".
constexpr FxKind chains[numFxRoutes][2] = {
    { fxNone, fxNone },       { fxChorus, fxNone },  { fxFlanger, fxNone },   { fxEcho, fxNone },
    { fxReverb, fxNone },     { fxChorus, fxEcho },  { fxFlanger, fxEcho },   { fxChorus, fxReverb },
    { fxFlanger, fxReverb },  { fxEcho, fxReverb },
};

int usableRoute (int route) noexcept
{
    return route < 0 ? 0 : (route > numFxRoutes - 1 ? numFxRoutes - 1 : route);
}
} // namespace

void FxChain::process (float* buffer, int n, int route, const ChorusSettings& chorusSettings,
                       const FlangerSettings& flangerSettings, const EchoSettings& echoSettings,
                       const ReverbSettings& reverbSettings) noexcept
{
    if (buffer == nullptr)
        n = 0;
    const auto& chain = chains[usableRoute (route)];

    const bool pair = chain[1] != fxNone;
    for (const FxKind kind : chain)
    {
        const float floor = ! pair ? quietFloor : quietFloor * (kind == chain[0] ? firstEffectShare : secondEffectShare);
        switch (kind)
        {
            case fxChorus: chorus.process (buffer, n, chorusSettings, floor); break;
            case fxFlanger: flanger.process (buffer, n, flangerSettings, floor); break;
            case fxEcho: echo.process (buffer, n, echoSettings, floor); break;
            case fxReverb: reverb.process (buffer, n, reverbSettings, floor); break;
            case fxNone: break;
        }
    }
}

bool FxChain::asleep (FxKind kind) const noexcept
{
    switch (kind)
    {
        case fxChorus: return chorus.isAsleep();
        case fxFlanger: return flanger.isAsleep();
        case fxEcho: return echo.isAsleep();
        case fxReverb: return reverb.isAsleep();
        case fxNone: break;
    }
    return true;
}

bool FxChain::routeAsleep (int route) const noexcept
{
    const auto& chain = chains[usableRoute (route)];
    return asleep (chain[0]) && asleep (chain[1]);
}

} // namespace Vorn
