#pragma once

// The sound engine in one include: settings record, wave tables, voices, voice allocation and effects.
#include "Settings.h"
#include "tables/Wavetables.h"
#include "synth/Voice.h"
#include "synth/Synth.h"
#include "effects/EffectSettings.h"
#include "effects/FxChain.h"
