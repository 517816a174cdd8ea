/*
 * Holds the two search addresses and opens an address in the desktop's browser after strict
 * parsing; an address that fails to parse is dropped without a word.
 */
#include "ui/platform/open_url.h"

#include <QDesktopServices>
#include <QUrl>

namespace chengheng {

const QString kHomePageUrl = QStringLiteral("https://www.baidu.com/s?wd=%E6%BE%84%E8%A1%A1");
const QString kKnowledgeSearchUrl =
    QStringLiteral("https://www.baidu.com/s?wd=%E6%BE%84%E8%A1%A1%20%E5%9B%9E%E5%BD%92%E5%88%86%E6%9E%90");

void OpenUrl(const QString& target) {
  const QUrl url(target, QUrl::StrictMode);
  if (!url.isValid()) return;
  QDesktopServices::openUrl(url);
}

}  // namespace chengheng
