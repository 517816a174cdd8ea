#pragma once

// What every fuzz target demands of a workspace it has read: counts within
// the limits and only finite values.
#include <cmath>
#include <cstdlib>

#include "data/workspace.h"

inline void CheckWorkspace(const chengheng::Workspace& ws) {
  if (ws.RowCount < 0 || ws.RowCount > ws.RowLimit || ws.MaxColumnCount > ws.ColumnLimit ||
      ws.ValidColumnCount > ws.MaxColumnCount) {
    std::abort();
  }
  for (int r = 1; r <= ws.RowCount; ++r) {
    for (int c = 1; c <= ws.MaxColumnCount; ++c) {
      if (!std::isfinite(ws.ValueMatrix(r, c))) std::abort();
    }
  }
}
