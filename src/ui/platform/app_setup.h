#pragma once

class QApplication;

namespace chengheng {

// Prepares fonts, fills the catalogues, shows the main window and runs the
// event loop until the main window is closed.
int RunProgram(QApplication& app);

}  // namespace chengheng
