#pragma once

// What every fuzz target demands of a workspace it has read: counts within
// the limits and only finite values.
#include <cmath>
#include <cstdlib>
#include <string>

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

// Two readings of the same table hold the same labels, names and values.
inline void CheckSameTable(const chengheng::Workspace& a, const chengheng::Workspace& b) {
  if (a.RowCount != b.RowCount || a.MaxColumnCount != b.MaxColumnCount || a.ValidColumnCount != b.ValidColumnCount) {
    std::abort();
  }
  for (int c = 0; c <= a.MaxColumnCount; ++c) {
    if (a.ColumnNames[static_cast<std::size_t>(c)] != b.ColumnNames[static_cast<std::size_t>(c)]) std::abort();
  }
  for (int r = 1; r <= a.RowCount; ++r) {
    if (a.RowLabels[static_cast<std::size_t>(r)] != b.RowLabels[static_cast<std::size_t>(r)]) std::abort();
    if (a.RowValueCount[static_cast<std::size_t>(r)] != b.RowValueCount[static_cast<std::size_t>(r)]) std::abort();
    for (int c = 1; c <= a.RowValueCount[static_cast<std::size_t>(r)]; ++c) {
      if (a.ValueMatrix(r, c) != b.ValueMatrix(r, c)) std::abort();
    }
  }
}
