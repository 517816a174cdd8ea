// The program's start-up set-up, seen through Qt's own dialogs: they speak
// Chinese and keep no settings file.
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ui/app_state.h"
#include "ui/form_xg_chu_li.h"
#include "ui/platform/ui_helpers.h"
#include "ui_test_support.h"

using chengheng::AppState;
using chengheng::FormXgChuLi;
using testing_support::Find;
using testing_support::OnNextModal;

class StartUpTest : public QObject {
  Q_OBJECT

 public:
  explicit StartUpTest(QString config) : config_(std::move(config)) {}

 private slots:
  void dialogsSpeakChineseAndKeepNoSettings() {
    AppState state;
    FormXgChuLi w(state);
    QStringList dialog_buttons;
    for (const char* command : {"dcButTiQu", "dcButBaoCun"}) {
      OnNextModal<QFileDialog>([&dialog_buttons](QFileDialog* dialog) {
        for (const QPushButton* b : dialog->findChildren<QPushButton*>()) dialog_buttons << b->text();
        dialog->reject();
      });
      Find<QPushButton>(&w, command)->click();
    }
    QVERIFY(dialog_buttons.contains(QStringLiteral("取消")));
    QVERIFY2(QDir(config_).isEmpty(), qPrintable(QDir(config_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));

    QStringList box_buttons;
    OnNextModal<QMessageBox>([&box_buttons](QMessageBox* box) {
      for (const QAbstractButton* b : box->buttons()) box_buttons << b->text();
      box->button(QMessageBox::No)->click();
    });
    chengheng::AskYesNo(&w, QStringLiteral("？"));
    QCOMPARE(box_buttons, (QStringList{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}));
  }

 private:
  QString config_;
};

// Qt finds the user's settings folder once, so it is set before Qt starts.
int main(int argc, char* argv[]) {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  testing_support::SetUpProgram();
  StartUpTest test(config.path());
  return QTest::qExec(&test, argc, argv);
}

#include "start_up_test.moc"
