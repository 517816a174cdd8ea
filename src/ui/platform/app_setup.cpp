#include "ui/platform/app_setup.h"

#include <QApplication>
#include <QFont>

#include "fitting/function_catalogue.h"
#include "fitting/transform_catalogue.h"
#include "ui/app_state.h"
#include "ui/form_xg_chu_li.h"
#include "ui/platform/ui_helpers.h"

namespace chengheng {

void SubstituteSongFont() {
  QFont::insertSubstitutions(QStringLiteral("宋体"),
                             {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                              QStringLiteral("Noto Sans CJK SC")});
}

void SetUpFonts(QApplication& app) {
  SubstituteSongFont();
  app.setFont(SongFont(9));
}

int RunProgram(QApplication& app) {
  SetUpFonts(app);
  FillFunctionCatalogue();
  FillTransformCatalogue();
  AppState state;
  FormXgChuLi window(state);
  window.show();
  CentreOnScreen(&window);
  return app.exec();
}

}  // namespace chengheng
