#pragma once

#include <QString>

class QWidget;

namespace chengheng {

// The program's file dialog for its text data files: filter
// "文本文件( .txt)", default extension ".txt", starting in D:\ where such a
// folder exists and in the user's home folder otherwise. An empty result
// means the user cancelled. The save dialog does not ask about replacing a
// file itself: the caller asks in its own words.
// The open dialog offers a second filter, kSpreadsheetFilter, for workbooks
// and CSV files (a name typed without an extension then gets none); the
// text filter stays the first and the one chosen when it opens.
inline const QString kSpreadsheetFilter = QStringLiteral("电子表格 (*.xlsx *.xls *.ods *.csv *.tsv)");
QString AskOpenFileName(QWidget* parent, const QString& title);
QString AskSaveFileName(QWidget* parent, const QString& title);
// The same dialog for a CSV file ("CSV 文件( .csv)", default extension .csv).
QString AskSaveCsvFileName(QWidget* parent, const QString& title);

}  // namespace chengheng
