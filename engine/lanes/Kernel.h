// The voices' per-sample work on lanes of voices, written once over the lane types F, I, M, D
// and MD (lanes/Types.h, on Highway's vectors) and compiled once per instruction set and lane
// width: lanes/Kernels.cpp includes the lane types and this file inside a namespace of each width
// of each instruction set, so that each gets its own copy of every function and no inline
// function is shared between them.
//
// This file and the ones it includes are kernel fragments: they have no include guards and may
// be included several times, each time inside another namespace, after the lane types.
//
// The units, in the order a sample goes through them:
//   lanes/Types.h         (before this file) the lane types and their operations
//   math/VectorMath.h     exp2, sin, tan and tanh on lanes, with their error bounds
//   lanes/Common.h        held ranges, stores that skip the lanes of silent voices
//   lanes/Envelopes.h     steps 1 and 3: counters, stage steps and outputs
//   lanes/Oscillators.h   step 5: increments, sync, table reads, phases
//   lanes/Noise.h         step 6: pink noise, the sub square, sample-and-hold
//   lanes/Filters.h       step 8: ladder and state-variable filters
//   lanes/Group.h         a render call of one group: all steps in order, the mix
//   lanes/Entry.h         the vector math on whole lanes, for the tests of its bounds
//
// lanes/Solo.h, included beside two widths of this kernel, renders one voice alone with its
// samples in the lanes.

#include "math/VectorMath.h"
#include "lanes/Common.h"
#include "lanes/Envelopes.h"
#include "lanes/Oscillators.h"
#include "lanes/Noise.h"
#include "lanes/Filters.h"
#include "lanes/Group.h"
#include "lanes/Entry.h"
