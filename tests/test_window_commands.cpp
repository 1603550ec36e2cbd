// The window's other commands headless: the key filter, the valid-character
// hint, Clear and the language switch.

#include "WindowFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace {

// A key event that the field turns into the character code `code`.
QKeyEvent KeyForCode(int code) {
  using namespace vcl::CharCode;
  if (code >= 1 && code <= 26 && code != Backspace && code != Return)
    return QKeyEvent(QEvent::KeyPress, Qt::Key_A + code - 1,
                     Qt::ControlModifier, QString(QChar(code)));
  const struct {
    unsigned char code;
    Qt::Key key;
  } named[] = {{Backspace, Qt::Key_Backspace},
               {Return, Qt::Key_Return},
               {Escape, Qt::Key_Escape}};
  for (const auto &entry : named)
    if (entry.code == code)
      return QKeyEvent(QEvent::KeyPress, entry.key, Qt::NoModifier,
                       QString(QChar(code)));
  // Printable ASCII as typed; beyond ASCII a letter whose low bits give
  // the code, as the field maps every non-ASCII character above 127.
  const QChar c = code < 128 ? QChar(code) : QChar(0x100 + code);
  return QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier,
                   QString(c));
}

std::set<int> NumberCodes(bool withTab) {
  std::set<int> codes = {vcl::CharCode::Backspace, '-', '.'};
  for (int d = '0'; d <= '9'; ++d)
    codes.insert(d);
  if (withTab)
    codes.insert(vcl::CharCode::Tab);
  return codes;
}

} // namespace

class WindowCommandsTest : public QObject, public WindowFixture {
  Q_OBJECT
private slots:
  void init() {
    CreateWindow();
    ShowWindow();
  }
  void cleanup() {
    EXPECT_NO_MORE_BOXES();
    DestroyWindow();
  }

  // Every code 0..255 through each field's real key path: what comes out of
  // the filter, and that a discarded code leaves text and selection alone.
  void filterTable() {
    for (vcl::TEdit *edit : Edits()) {
      const std::set<int> expected = NumberCodes(edit == Form1->Edit1);
      std::set<int> passed;
      const vcl::TKeyPressEvent filter = edit->OnKeyPress;
      int seen = -1;
      edit->OnKeyPress = [&](QObject *sender, unsigned char &key) {
        filter(sender, key);
        seen = key;
      };
      edit->setFocus();
      for (int code = 0; code < 256; ++code) {
        edit->setText("12");
        edit->setSelection(0, 1);
        seen = -1;
        QKeyEvent event = KeyForCode(code);
        QApplication::sendEvent(edit, &event);
        QVERIFY2(seen >= 0,
                 qPrintable(QString("code %1 not delivered").arg(code)));
        if (seen != 0) {
          QCOMPARE(seen, code);
          passed.insert(code);
        } else {
          QCOMPARE(edit->text(), QString("12"));
          QCOMPARE(edit->selectedText(), QString("1"));
        }
      }
      edit->OnKeyPress = filter;
      QCOMPARE(passed, expected);
    }
  }

  void typedTexts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("negative decimal") << "-12.5"
                                      << "-12.5";
    QTest::newRow("exponent letter") << "1e3"
                                     << "13";
    QTest::newRow("plus sign") << "+5"
                               << "5";
    QTest::newRow("comma") << "1,5"
                           << "15";
    QTest::newRow("letters and blank") << "a b"
                                       << "";
    QTest::newRow("anything numeric-looking") << "1-2..--"
                                              << "1-2..--";
  }

  void typedTexts() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    for (vcl::TEdit *edit : {Form1->Edit1, Form1->Edit4}) {
      edit->clear();
      edit->setFocus();
      QTest::keyClicks(edit, typed);
      QCOMPARE(edit->text(), shown);
    }
  }

  // Characters that draw nothing are still characters: each reaches the
  // filter as a code above 127 and is dropped.
  void invisibleCharactersAreFiltered_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("zero-width space") << QString(QChar(0x200B));
    QTest::newRow("emoji, a surrogate pair")
        << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("private use") << QString(QChar(0xE000));
    QTest::newRow("soft hyphen") << QString(QChar(0x00AD));
    QTest::newRow("right-to-left override") << QString(QChar(0x202E));
    QTest::newRow("Arabic-Indic digit three") << QString(QChar(0x0663));
  }

  void invisibleCharactersAreFiltered() {
    QFETCH(QString, text);
    vcl::TEdit *edit = Form1->Edit1;
    const vcl::TKeyPressEvent filter = edit->OnKeyPress;
    std::vector<int> seen;
    edit->OnKeyPress = [&](QObject *sender, unsigned char &key) {
      seen.push_back(key);
      filter(sender, key);
    };
    edit->setFocus();
    edit->setText("12");
    edit->setCursorPosition(1);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(edit, &key);
    edit->OnKeyPress = filter;
    QCOMPARE(edit->text(), QString("12"));
    QVERIFY(!seen.empty());
    for (const int code : seen)
      QVERIFY2(code > 127, qPrintable(QString::number(code)));
  }

  // Each unanswered empty-field box nests a loop; past 32 open at once a
  // further Calculate opens none, so the stack cannot run out.
  void openEmptyFieldBoxesAreBounded() {
    int open = 0, deepest = 0, calculates = 0;
    vcl::SetMessageBoxSeam([&](const vcl::BoxRequest &box) {
      QCOMPARE(box.text, QString("输入错误!"));
      deepest = std::max(deepest, ++open);
      // The user presses Calculate again while this box is open.
      if (++calculates < 100)
        QTest::mouseClick(Form1->Button1, Qt::LeftButton);
      --open;
    });
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(deepest, 32);
    // Once they are closed, the next Calculate shows its box again.
    deepest = 0;
    calculates = 99;
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(deepest, 1);
  }

  // No length limit of the field's own: only Qt's, the largest int.
  void fieldsTakeLongTexts() {
    const QString digits(100000, QChar('7'));
    for (vcl::TEdit *edit : Edits()) {
      QCOMPARE(edit->maxLength(), std::numeric_limits<int>::max());
      edit->setText(digits);
      QCOMPARE(edit->text().size(), digits.size());
    }
    Form1->Edit1->setFocus();
    Form1->Edit1->end(false);
    QTest::keyClicks(Form1->Edit1, "12");
    QCOMPARE(Form1->Edit1->text().size(), digits.size() + 2);
  }

  void composedTextIsFiltered() {
    Form1->Edit3->setFocus();
    QInputMethodEvent composed;
    composed.setCommitString("中1文.5");
    QApplication::sendEvent(Form1->Edit3, &composed);
    QCOMPARE(Form1->Edit3->text(), QString("1.5"));
  }

  void clipboardShortcutsDoNothing() {
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText("999");
    vcl::TEdit *edit = Form1->Edit2;
    edit->setFocus();
    QTest::keyClicks(edit, "12");
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), QString("12"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QString("999"));
    QCOMPARE(edit->text(), QString("12"));
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), QString("12"));
    // The context menu's paste is not a typed character: it goes in as is.
    edit->clear();
    edit->paste();
    QCOMPARE(edit->text(), QString("999"));
  }

  void editingKeysWork() {
    vcl::TEdit *edit = Form1->Edit5;
    edit->setFocus();
    QTest::keyClicks(edit, "1234");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QString("123"));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QString("23"));
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClicks(edit, "9");
    QCOMPARE(edit->text(), QString("293"));
    QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QString("3"));
  }

  void enterAndEscapeStartNothing() {
    Fill({"20", "-100", "2400", "-20", "0", "0"});
    Form1->Edit6->setFocus();
    QTest::keyClick(Form1->Edit6, Qt::Key_Return);
    QTest::keyClick(Form1->Edit6, Qt::Key_Escape);
    QCOMPARE(Form1->Edit6->text(), QString("0"));
    QCOMPARE(Form1->Label9->text(), QString("0"));
    QVERIFY(Form1->isVisible());
  }

  void tabMovesTheFocusAndKeepsTheText() {
    Fill({"1", "2", "3", "4", "5", "6"});
    Form1->Edit1->setFocus();
    QTest::keyClick(Form1->Edit1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Form1->Edit2);
    QTest::keyClick(Form1->Edit2, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), Form1->Edit1);
    QCOMPARE(Form1->Edit1->text(), QString("1"));
    QCOMPARE(Form1->Edit2->text(), QString("2"));
    // Entering a field by keyboard selects its text.
    QCOMPARE(Form1->Edit1->selectedText(), QString("1"));
  }

  void hintMovesBesideTheReleasedField_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("Edit1") << 0 << QPoint(215, 58);
    QTest::newRow("Edit2") << 1 << QPoint(215, 106);
    QTest::newRow("Edit3") << 2 << QPoint(215, 158);
    QTest::newRow("Edit4") << 3 << QPoint(215, 205);
    QTest::newRow("Edit5") << 4 << QPoint(396, 58);
    QTest::newRow("Edit6") << 5 << QPoint(396, 106);
  }

  void hintMovesBesideTheReleasedField() {
    QFETCH(int, field);
    QFETCH(QPoint, place);
    for (const Qt::MouseButton button :
         {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
      Form1->Memo1->move(496, 344);
      HintTicks = 0;
      QTest::mouseClick(Edits()[field], button);
      QCOMPARE(Form1->Memo1->pos(), place);
      QCOMPARE(HintTicks, 31);
    }
  }

  void keyboardFocusDoesNotMoveTheHint() {
    Form1->Edit3->setFocus(Qt::TabFocusReason);
    QCOMPARE(Form1->Memo1->pos(), QPoint(496, 344));
  }

  void hintCountsDownTickByTick() {
    const struct {
      int before, after;
      bool shown;
    } ticks[] = {{0, 0, false}, {1, 0, false}, {2, 1, true}, {255, 254, true}};
    for (const auto &t : ticks) {
      HintTicks = static_cast<std::uint8_t>(t.before);
      Form1->Timer1Timer(Form1->Timer1);
      QCOMPARE(int(HintTicks), t.after);
      QCOMPARE(Form1->Memo1->isVisible(), t.shown);
    }
    // A release shows the hint for 30 ticks, three seconds, then hides it.
    QTest::mouseClick(Form1->Edit2, Qt::LeftButton);
    for (int tick = 1; tick <= 31; ++tick) {
      Form1->Timer1Timer(Form1->Timer1);
      QCOMPARE(Form1->Memo1->isVisible(), tick < 31);
    }
    QCOMPARE(Form1->Memo1->pos(), QPoint(215, 106));
  }

  void hintShownAtStartUpUntilTheFirstTick() {
    QVERIFY(Form1->Memo1->isVisible());
    QCOMPARE(Form1->Memo1->pos(), QPoint(496, 344));
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->Memo1->isVisible(), 2000);
    QCOMPARE(int(HintTicks), 0);
  }

  void clearAfterCalculate() {
    Fill({"20", "-100", "2400", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Label9->text(), QString("9949"));
    HintTicks = 12;
    Form1->Memo1->move(215, 58);
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    for (vcl::TEdit *edit : Edits())
      QVERIFY(edit->text().isEmpty());
    QCOMPARE(Form1->Label9->text(), QString("0"));
    QCOMPARE(Form1->Label10->text(), QString("0"));
    QCOMPARE(AllWorkingValues(), (std::array<float, 9>{}));
    QCOMPARE(int(HintTicks), 12);
    QCOMPARE(Form1->Memo1->pos(), QPoint(215, 58));
    // Calculate now finds the fields empty.
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(TAKE_BOX().text, QString("输入错误!"));
    QCOMPARE(Form1->Label9->text(), QString("0"));
  }

  void clearKeepsTheLanguage() {
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QTest::mouseClick(Form1->Button3, Qt::LeftButton);
    QCOMPARE(Form1->Button1->text(), QString("Calculator"));
    QCOMPARE(Form1->Label11->text(), QString("Link Budget Calculator"));
    QVERIFY(Form1->Image5->isVisible());
    QVERIFY(!Form1->Image2->isVisible());
    QCOMPARE(Form1->Label9->text(), QString("0"));
  }

  void languageSwitch() {
    Fill({"20", "-100", "2400", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    HintTicks = 9;
    std::map<QString, QString> before;
    for (const WindowText &t : WindowTexts())
      before[t.control] = CaptionOf(Control(t.control));

    for (int press = 1; press <= 5; ++press) {
      QTest::mouseClick(Form1->Button4, Qt::LeftButton);
      const bool english = press % 2 == 1;
      QCOMPARE(EnglishMode, english ? 1 : 0);
      for (const WindowText &t : WindowTexts()) {
        const QString expected = english ? t.english : t.chinese;
        QCOMPARE(CaptionOf(Control(t.control)),
                 expected.isEmpty() ? before[t.control] : expected);
      }
      QCOMPARE(Form1->Image2->isVisible(), !english);
      QCOMPARE(Form1->Image4->isVisible(), !english);
      QCOMPARE(Form1->Image5->isVisible(), english);
      // Self-sizing captions keep their right edge.
      QCOMPARE(Form1->Label8->geometry().right() + 1, 416);
      // What the switch leaves alone.
      QCOMPARE(Form1->Button4->text(), QString("Chineses/English"));
      QCOMPARE(Form1->Label12->text(), QString("Ver 1.0"));
      QCOMPARE(Form1->windowTitle(), QString("RF Link Budget Calculator"));
      QCOMPARE(Form1->Label9->text(), QString("9949"));
      QCOMPARE(Form1->Label10->text(), QString("995"));
      QCOMPARE(Form1->Edit3->text(), QString("2400"));
      QCOMPARE(int(HintTicks), 9);
      QCOMPARE(Form1->Memo1->toPlainText(),
               QString("Valid character:\n. - 0 1 2 3 4 5 6 7 8 9 0 "));
    }
    // Any byte other than 0 counts as English and flips to Chinese.
    EnglishMode = 7;
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QCOMPARE(EnglishMode, 0);
  }

  void emptyFieldBoxFollowsTheSwitch() {
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(TAKE_BOX().text, QString("Input data out of range!"));
    QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(TAKE_BOX().text, QString("输入错误!"));
  }
};

int main(int, char **argv) {
  return RunWindowTests<WindowCommandsTest>(argv[0]);
}

#include "test_window_commands.moc"
