#pragma once

#include <string>

#include "data/workspace.h"
#include "numeric/matrix.h"

namespace chengheng {

// The points of the graph window, indexed 1..PointCount (element 0 unused).
struct PlotData {
  std::string YAxisName = "Y";
  std::string XAxisName = "X";
  Vector YValues = Vector(1, 0.0);
  Vector XValues = Vector(1, 0.0);
  int PointCount = 0;
  double YMin = 0;
  double YMax = 0;
  double XMin = 0;
  double XMax = 0;
};

// The plot's points from the analysis selection: in normal order Y = YData,
// X = XData, names YName and XName; swapped, Y = XData, X = YData and the
// names swap too. Extremes are taken before sorting; then the pairs are
// sorted by X ascending with SortPairs (equal X values end where that sort
// leaves them). A negative count gives 0 points and the names "Y" and "X"; a
// count beyond the selection's lists is cut to what they hold.
PlotData LoadPlotData(const AnalysisSelection& selection, bool swapped);

}  // namespace chengheng
