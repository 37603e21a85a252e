// What the fuzz targets over table files check of the engine after each input.
#pragma once

#include "Orbis/orbis.h"
#include "Orbis/orbisctx_p.h"

namespace fuzz {

// The table slots in use: none may stay in use once an input's tables are closed.
inline int SlotsInUse() {
  int n = 0;
  for (int i = 0; i < ORBIS_MAX_TABLES; ++i) n += GOrbis_ContextAt(i) != nullptr ? 1 : 0;
  return n;
}

}  // namespace fuzz
