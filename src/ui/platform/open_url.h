#pragma once

#include <QString>

namespace chengheng {

// The addresses the program opens: its home page (the title label of the
// main window) and a web search for more knowledge (the knowledge page).
extern const QString kHomePageUrl;
extern const QString kKnowledgeSearchUrl;

// Asks the desktop to open the address in the user's browser; any failure is
// ignored silently.
void OpenUrl(const QString& target);

}  // namespace chengheng
