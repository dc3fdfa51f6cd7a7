/*
 * Holds one shared instance over the shared wave bank, built on first use; tryGet returns null
 * when building throws.
 */
#include "Wavetables.h"

namespace Vorn
{

Wavetables::Wavetables() : waveBank (&WaveBank::get())
{
}

Wavetables::~Wavetables() = default;

const Wavetables& Wavetables::get()
{
    static const Wavetables instance;
    return instance;
}

const Wavetables* Wavetables::tryGet() noexcept
{
    try
    {
        return &get();
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace Vorn
