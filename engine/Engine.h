#pragma once

// The sound engine in one include: settings record, wave tables, voices, voice allocation and effects.
#include "Settings.h"
#include "Wavetables.h"
#include "Voice.h"
#include "Synth.h"
#include "EffectSettings.h"
#include "FxChain.h"
