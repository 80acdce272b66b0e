// Reduces pictures to what a film frame can hold: every 8 x 8 block of a plane may use at
// most four values. Key planes quantise the values themselves; delta planes quantise the
// changes from the picture shown so far, which they then update as the decoder would.
#pragma once

#include <cstdint>

#include "testkit/ctr_writer.h"

namespace kalv::testkit {

// A plane of width x height samples (0 to 63, row by row; both multiples of 8) with each
// block's samples moved to at most four values, chosen near the samples they replace.
Bytes QuantiseKeyPlane(const Bytes& plane, int width, int height);

// The delta block values (DeltaValue form) that move `shown` toward `target`: per block at
// most four changes, each even and within -64..62. `shown` becomes what the decoder shows
// after the delta: each sample plus its change, limited to 0..63.
Bytes QuantiseDeltaPlane(Bytes& shown, const Bytes& target, int width, int height);

} // namespace kalv::testkit
