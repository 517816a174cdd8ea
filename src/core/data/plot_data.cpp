/*
 * Builds the graph's points from the analysis selection. The count is capped to what both lists
 * hold, the Y and X lists are copied (exchanged when swapped), the extremes are taken, the names
 * are copied and the pairs are sorted by X.
 */
#include "data/plot_data.h"

#include <algorithm>

#include "numeric/numeric_helpers.h"
#include "numeric/statistics.h"

namespace chengheng {

PlotData LoadPlotData(const AnalysisSelection& selection, bool swapped) {
  PlotData d;
  int n = std::max(selection.PointCount, 0);
  // Element 0 is unused, so each list holds one fewer point than its size. With PointCount 10 and
  // lists of size 8, n becomes 7. Empty lists give -1, which is clamped to 0.
  const int held = static_cast<int>(std::min(selection.YData.size(), selection.XData.size())) - 1;
  n = std::min(n, std::max(held, 0));
  d.PointCount = n;
  d.YValues.assign(static_cast<std::size_t>(n) + 1, 0.0);
  d.XValues.assign(static_cast<std::size_t>(n) + 1, 0.0);
  // With no points, the two vectors hold only element 0 and the names stay "Y" and "X".
  if (n < 1) return d;

  const Vector& y_source = swapped ? selection.XData : selection.YData;
  const Vector& x_source = swapped ? selection.YData : selection.XData;
  std::copy_n(y_source.begin() + 1, n, d.YValues.begin() + 1);
  std::copy_n(x_source.begin() + 1, n, d.XValues.begin() + 1);

  d.YMin = MinOf(n, d.YValues);
  d.YMax = MaxOf(n, d.YValues);
  d.XMin = MinOf(n, d.XValues);
  d.XMax = MaxOf(n, d.XValues);

  d.YAxisName = swapped ? selection.XName : selection.YName;
  d.XAxisName = swapped ? selection.YName : selection.XName;

  // The sort runs last so the extremes and names above come from the copied values in selection
  // order.
  SortPairs(d.XValues, d.YValues, 1, n);
  return d;
}

}  // namespace chengheng
