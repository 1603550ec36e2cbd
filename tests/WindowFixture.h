#pragma once

// Shared by the window tests: a fresh TForm1 for each test, message boxes
// recorded instead of shown, and a failure for any box a test did not
// expect.

#include "engine/LinkBudget.h"
#include "resources/Resources.h"
#include "ui/Unit1.h"
#include "vcl/Application.h"
#include "vcl/MessageBox.h"

#include <QTest>
#include <array>
#include <memory>
#include <vector>

class WindowFixture {
public:
  std::vector<vcl::BoxRequest> boxes;

  void CreateWindow() {
    boxes.clear();
    vcl::SetMessageBoxSeam(
        [this](const vcl::BoxRequest &box) { boxes.push_back(box); });
    WorkingValues = {};
    HintTicks = 0;
    form_.reset(new TForm1(vcl::Application));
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

  // Fails the test when boxes opened that the test did not take.
  void ExpectNoMoreBoxes() {
    for (const auto &box : boxes)
      QTest::qFail(qPrintable("unexpected box: " + box.text), __FILE__,
                   __LINE__);
    boxes.clear();
  }

  vcl::BoxRequest TakeBox() {
    if (boxes.empty()) {
      QTest::qFail("no box was shown", __FILE__, __LINE__);
      return {};
    }
    const vcl::BoxRequest box = boxes.front();
    boxes.erase(boxes.begin());
    return box;
  }

  // The six fields in field order.
  static std::array<TEdit *, 6> Edits() {
    return {Form1->Edit1, Form1->Edit2, Form1->Edit3,
            Form1->Edit4, Form1->Edit5, Form1->Edit6};
  }

  void Fill(const QStringList &texts) {
    for (int i = 0; i < 6; ++i)
      Edits()[i]->setText(texts.value(i));
  }

private:
  std::unique_ptr<TForm1> form_;
};

// Runs a window test class headless, under the application object the
// window needs; Qt Test sees only the program's name.
template <class Test> int RunWindowTests(char *programPath) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  vcl::TApplication application(programPath);
  InitResources();
  Test test;
  char *args[] = {programPath, nullptr};
  return QTest::qExec(&test, 1, args);
}
