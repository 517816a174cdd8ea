#pragma once

class QApplication;

namespace chengheng {

// Maps the font 宋体 the windows and pictures ask for to an installed CJK
// serif font (needs a Qt application object).
void SubstituteSongFont();

// What the program sets up before its first window: 宋体 (substituted as
// above) as the default font; Qt's own texts, such as message-box buttons and
// the file dialog, in Simplified Chinese; and no user settings file, which
// Qt's file dialog would otherwise write (its history and last folder).
void SetUpApplication(QApplication& app);

}  // namespace chengheng
