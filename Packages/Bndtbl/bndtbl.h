// Automatic bands: equal-width bands with rounded bounds over the range of a numeric field, for a
// field banded without bands drawn up by hand.
//
// The band count aimed at grows with the logarithm of the value count (2 ln n / ln 3: 8 for 100
// values, 12 for 1,000); the width is rounded up to 1.5, 2, 2.5, 5, 7.5 or 10 times a power of ten,
// the start down to a multiple of the width. The last band has no upper bound, so it always holds
// the maximum.
#pragma once

#include <cstdint>

#include "Log/status.h"
// The band table of the containers (Include/bndtbl.h), not this header.
#include <band.h>
#include <bndtbl.h>

// The range of the automatic bands: start, step and band count. Minimum equal to maximum gives
// one band from the minimum with step 0; a maximum below the minimum gives 5000. Without
// fractional steps the step is at least 1.
[[nodiscard]] Status GBndtbl_ComputeRange(bool fractionalSteps, std::uint32_t valueCount, double minimum,
                                          double maximum, double* start, double* step, std::uint32_t* bandCount);

// Appends the automatic bands to the table: band i from start + i x step (closed) to
// start + (i + 1) x step (open), the last one unbounded above, labelled i ("0", "1", ...). The
// first failure stops the appending and is returned.
[[nodiscard]] Status GBndtbl_AddAutomaticBands(BandTable<Band>* table, bool fractionalSteps,
                                               std::uint32_t valueCount, double minimum, double maximum);
