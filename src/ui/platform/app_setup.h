#pragma once

class QApplication;

namespace chengheng {

// Maps the font 宋体 the windows and pictures ask for to an installed CJK
// serif font (needs a Qt application object).
void SubstituteSongFont();

// Maps the font 宋体 the windows ask for to an installed CJK serif font, so
// Chinese text shows its glyphs on any desktop, and makes it the default.
void SetUpFonts(QApplication& app);

// The program: fills the catalogues, shows the main window and runs the event
// loop until the main window is closed.
int RunProgram(QApplication& app);

}  // namespace chengheng
