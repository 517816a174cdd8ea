#pragma once

class QApplication;

namespace chengheng {

// What the program sets up before its first window: 宋体 (substituted by
// SubstituteSongFont) as the default font; Qt's own texts, such as
// message-box buttons and the file dialog, in Simplified Chinese; and no user
// settings file, which Qt's file dialog would otherwise write (its history
// and last folder).
void SetUpApplication(QApplication& app);

}  // namespace chengheng
