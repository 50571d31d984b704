// The listing writers and their field helpers, shared with the CalculiX
// import, under the generator's own names.
#pragma once

#include "fe_listings/fields.h"
#include "fe_listings/listings.h"
#include "fe_listings/printout.h"
#include "fe_listings/rng.h"

namespace genjob {
using namespace listings;
}  // namespace genjob
