#pragma once

// Shared by the window tests: a fresh TForm1 for each test, message boxes
// recorded instead of shown, and a failure for any box a test did not
// expect. Failures name the test's line, not this file's.

#include "WorkedExamples.h"
#include "engine/LinkBudget.h"
#include "resources/Resources.h"
#include "ui/Unit1.h"
#include "vcl/Application.h"
#include "vcl/MessageBox.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <array>
#include <memory>
#include <vector>

// The next recorded box; fails the calling test when there is none.
#define TAKE_BOX() TakeBoxAt(__FILE__, __LINE__)
// Fails the calling test for every recorded box it has not taken.
#define EXPECT_NO_MORE_BOXES() ExpectNoMoreBoxesAt(__FILE__, __LINE__)

// A control's texts, from tests/window_texts.tsv (shared with the
// end-to-end test). An empty english or chinese: the language switch
// leaves the text as it was.
struct WindowText {
  QString control;
  QString startUp;
  QString english;
  QString chinese;
  QString field; // the field whose caption it is, or empty
};

inline const std::vector<WindowText> &WindowTexts() {
  static const std::vector<WindowText> texts = [] {
    std::vector<WindowText> rows;
    QFile file(QStringLiteral(LINKBUDGET_WINDOW_TEXTS));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
      qFatal("cannot read %s", LINKBUDGET_WINDOW_TEXTS);
    const auto given = [](const QString &cell) {
      return cell == "=" || cell == "-" ? QString() : cell;
    };
    for (const QString &line : QString::fromUtf8(file.readAll()).split('\n')) {
      const QStringList cells = line.split('\t');
      if (line.startsWith('#') || cells.size() != 5)
        continue;
      rows.push_back({cells[0], cells[1], given(cells[2]), given(cells[3]),
                      given(cells[4])});
    }
    return rows;
  }();
  return texts;
}

class WindowFixture {
public:
  std::vector<vcl::BoxRequest> boxes;

  void CreateWindow() {
    boxes.clear();
    vcl::SetMessageBoxSeam(
        [this](const vcl::BoxRequest &box) { boxes.push_back(box); });
    WorkingValues = {};
    HintTicks = 0;
    form_ = std::make_unique<TForm1>();
    Form1 = form_.get();
  }

  void ShowWindow() {
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
  }

  void DestroyWindow() {
    form_.reset();
    Form1 = nullptr;
    vcl::SetMessageBoxSeam(nullptr);
  }

  void ExpectNoMoreBoxesAt(const char *file, int line) {
    for (const auto &box : boxes)
      QTest::qFail(qPrintable("unexpected box: " + box.text), file, line);
    boxes.clear();
  }

  vcl::BoxRequest TakeBoxAt(const char *file, int line) {
    if (boxes.empty()) {
      QTest::qFail("no box was shown", file, line);
      return {};
    }
    const vcl::BoxRequest box = boxes.front();
    boxes.erase(boxes.begin());
    return box;
  }

  // The six fields in field order.
  static std::array<vcl::TEdit *, 6> Edits() {
    return {Form1->Edit1, Form1->Edit2, Form1->Edit3,
            Form1->Edit4, Form1->Edit5, Form1->Edit6};
  }

  void Fill(const QStringList &texts) {
    for (int i = 0; i < 6; ++i)
      Edits()[i]->setText(texts.value(i));
  }

  static QStringList Texts(const WorkedExample &example) {
    QStringList texts;
    for (const char *text : example.texts)
      texts << QString::fromUtf8(text);
    return texts;
  }

  // A control of the window by its name in the design.
  static QWidget *Control(const QString &name) {
    return Form1->Client()->findChild<QWidget *>(name);
  }

  // What a label or button shows.
  static QString CaptionOf(QWidget *control) {
    if (auto *label = qobject_cast<QLabel *>(control))
      return label->text();
    return qobject_cast<QPushButton *>(control)->text();
  }

  static std::array<float, 9> AllWorkingValues() {
    const TWorkingValues &v = WorkingValues;
    return {v.TxPower,       v.RxSensitivity,        v.Frequency,
            v.PowerMargin,   v.FreeSpaceLogDistance, v.ActualLogDistance,
            v.TxAntennaGain, v.RxAntennaGain,        v.EnvironmentLoss};
  }

private:
  std::unique_ptr<TForm1> form_;
};

// Answers real message boxes while it lives: every 20 ms it reads the
// boxes that are open and presses their OK, so a box that comes late is
// answered too and a test never waits on a dialog.
class BoxWatchdog {
public:
  struct Seen {
    Qt::TextFormat format;
    QString text;
    QMessageBox::Icon icon;
    bool windowBlocked; // a modal box held the program's windows
  };
  std::vector<Seen> seen;

  BoxWatchdog() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start(20);
  }

private:
  void Answer() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      auto *box = qobject_cast<QMessageBox *>(w);
      if (!box || !box->isVisible())
        continue;
      seen.push_back({box->textFormat(), box->text(), box->icon(),
                      QApplication::activeModalWidget() != nullptr});
      box->button(QMessageBox::Ok)->click();
    }
  }
  QTimer timer_;
};

// Runs a window test class under the application object the window needs,
// headless unless a platform is chosen (to watch a test on a display, set
// QT_QPA_PLATFORM=xcb); Qt Test sees only the program's name.
template <class Test> int RunWindowTests(char *programPath) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  vcl::TApplication application(programPath);
  InitResources();
  Test test;
  char *args[] = {programPath, nullptr};
  return QTest::qExec(&test, 1, args);
}
