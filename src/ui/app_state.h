#pragma once

#include <string>

#include "data/workspace.h"
#include "numeric/numeric_helpers.h"

namespace chengheng {

// What the windows share for the whole run: the workspace, the analysis
// selection handed to the one-variable and error windows, and the k% error
// baseline that every analysis reads.
struct AppState {
  Workspace workspace;
  AnalysisSelection selection;
  double error_baseline = 0.15;
  std::string error_baseline_text = "15％";

  // Sets the baseline from a k% list entry such as " 15 ％".
  void SetErrorBaseline(const std::string& entry) {
    const ErrorBaselineChoice c = ErrorBaselineFromEntry(entry);
    error_baseline = c.baseline;
    error_baseline_text = c.text;
  }
};

}  // namespace chengheng
