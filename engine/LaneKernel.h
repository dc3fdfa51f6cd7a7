// The voices' per-sample work on lanes of voices, written once over the lane types F, I, M, D
// and MD and compiled once per instruction set. Each Lanes*.cpp defines the lane types inside a
// namespace of its own (in LanesAvx2.cpp, within code compiled for AVX2 and FMA) and includes
// this file there, so that each instruction set gets its own copy of every function and no
// inline function is shared between them.
//
// This file and the ones it includes are kernel fragments: they have no include guards and may
// be included several times, each time inside another namespace, after the lane types.
//
// The units, in the order a sample goes through them:
//   VectorMath.h      exp2, sin, tan and tanh on lanes, with their error bounds
//   LaneCommon.h      held ranges, stores that skip the lanes of silent voices
//   LaneEnvelopes.h   steps 1 and 3: counters, stage steps and outputs
//   LaneOscillators.h step 5: increments, sync, table reads, phases
//   LaneNoise.h       step 6: pink noise, the sub square, sample-and-hold
//   LaneFilters.h     step 8: ladder and state-variable filters
//   LaneGroup.h       a render call of one group: all steps in order, the mix
//   LaneEntry.h       the entry points the voice set calls
//
// LaneSolo.h, included beside two copies of this kernel, renders one voice alone with its
// samples in the lanes.

#include "VectorMath.h"
#include "LaneCommon.h"
#include "LaneEnvelopes.h"
#include "LaneOscillators.h"
#include "LaneNoise.h"
#include "LaneFilters.h"
#include "LaneGroup.h"
#include "LaneEntry.h"
