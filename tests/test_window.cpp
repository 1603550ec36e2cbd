// The window headless: start-up, Calculate, the boxes, failures and exit.

#include "WindowFixture.h"
#include "app/Startup.h"
#include "rtl/Exceptions.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

class WindowTest : public QObject, public WindowFixture {
  Q_OBJECT
private slots:
  void init() { CreateWindow(); }
  void cleanup() {
    EXPECT_NO_MORE_BOXES();
    DestroyWindow();
  }

  void startUpState() {
    ShowWindow();
    QCOMPARE(Form1->windowTitle(), QString("RF Link Budget Calculator"));
    QCOMPARE(EnglishMode, 0);
    const struct {
      QWidget *control;
      QString text;
    } captions[] = {
        {Form1->Label1, "发射功率(dBm)"},
        {Form1->Label2, "接收灵敏度(dBm)"},
        {Form1->Label3, "工作频率(MHz)"},
        {Form1->Label4, "环境损耗(dB)"},
        {Form1->Label5, "实际环境预测传输距离(米)"},
        {Form1->Label6, "发射天线增益(dB)"},
        {Form1->Label7, "接收天线增益(dB)"},
        {Form1->Label8, "自由空间理论传输距离(米)"},
        {Form1->Label9, "0"},
        {Form1->Label10, "0"},
        {Form1->Label11, "无线通信距离计算工具"},
        {Form1->Label12, "Ver 1.0"},
        {Form1->Button1, "计算"},
        {Form1->Button2, "退出"},
        {Form1->Button3, "清零"},
        {Form1->Button4, "Chineses/English"},
    };
    for (const auto &c : captions)
      QCOMPARE(CaptionOf(c.control), c.text);
    for (vcl::TEdit *edit : Edits())
      QVERIFY(edit->text().isEmpty());
    QVERIFY(Form1->Image2->isVisible());
    QVERIFY(Form1->Image4->isVisible());
    QVERIFY(!Form1->Image5->isVisible());
    QVERIFY(Form1->Memo1->isVisible());
    QCOMPARE(Form1->Memo1->toPlainText(),
             QString("Valid character:\n. - 0 1 2 3 4 5 6 7 8 9 0 "));
    QCOMPARE(Form1->Timer1->Interval(), 100);
    QCOMPARE(Form1->focusWidget(), Form1->Button2);

    const struct {
      QWidget *control;
      QRect place;
    } places[] = {
        {Form1->Edit1, {155, 48, 65, 21}},
        {Form1->Edit2, {155, 96, 65, 21}},
        {Form1->Edit3, {155, 148, 65, 21}},
        {Form1->Edit4, {155, 195, 65, 21}},
        {Form1->Edit5, {336, 48, 65, 21}},
        {Form1->Edit6, {336, 96, 65, 21}},
        {Form1->Button1, {496, 104, 113, 41}},
        {Form1->Button2, {496, 248, 113, 41}},
        {Form1->Button3, {496, 168, 113, 41}},
        {Form1->Button4, {352, 248, 121, 41}},
        {Form1->Memo1, {496, 344, 169, 49}},
        {Form1->Memo2, {128, 264, 161, 33}},
        {Form1->Image1, {568, 48, 41, 41}},
        {Form1->Image2, {48, 304, 273, 33}},
        {Form1->Image4, {48, 336, 393, 33}},
        {Form1->Label1, {16, 48, 137, 21}},
        {Form1->Label3, {8, 148, 145, 18}},
    };
    for (const auto &p : places)
      QCOMPARE(p.control->geometry(), p.place);
    // Self-sizing labels keep their anchored edge.
    QCOMPARE(Form1->Label8->geometry().right() + 1, 416);
    QCOMPARE(Form1->Label5->geometry().right() + 1, 416);
    QCOMPARE(Form1->Label9->x(), 420);
    QCOMPARE(Form1->Label11->x(), 424);
    // Colours, in the role each kind of control draws its text with.
    QCOMPARE(Form1->Label9->palette().color(QPalette::WindowText),
             QColor(Qt::red));
    QCOMPARE(Form1->Label8->palette().color(QPalette::WindowText),
             QColor(Qt::blue));
    QCOMPARE(Form1->Button2->palette().color(QPalette::ButtonText),
             QColor(Qt::blue));
    QCOMPARE(Form1->Memo1->palette().color(QPalette::Text), QColor(Qt::red));
    QCOMPARE(Form1->Memo2->palette().color(QPalette::Text), QColor(Qt::blue));
    // The bitmaps have the design's sizes and depths.
    QCOMPARE(Form1->Image1->pixmap().size(), QSize(38, 40));
    QCOMPARE(Form1->Image5->pixmap().size(), QSize(391, 27));
  }

  void tabOrderFollowsTheDesign() {
    ShowWindow();
    QWidget *const expected[] = {
        Form1->Button1, Form1->Button3, Form1->Memo2, Form1->Button4,
        Form1->Edit1,   Form1->Edit2,   Form1->Edit3, Form1->Edit4,
        Form1->Edit5,   Form1->Edit6,   Form1->Memo1, Form1->Button2};
    QWidget *w = Form1->Button2;
    for (QWidget *next : expected) {
      do
        w = w->nextInFocusChain();
      while (!(w->focusPolicy() & Qt::TabFocus));
      QCOMPARE(w, next);
    }
  }

  void smallWindowScrollsAndControlsKeepTheirPlaces() {
    ShowWindow();
    auto *scroll = Form1->findChild<QScrollArea *>();
    QVERIFY(scroll);
    Form1->resize(300, 200);
    QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    QCOMPARE(Form1->Memo1->geometry(), QRect(496, 344, 169, 49));
    Form1->resize(900, 600);
    QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
    QCOMPARE(Form1->Button1->geometry(), QRect(496, 104, 113, 41));
  }

  void calculate_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("freeSpace");
    QTest::addColumn<QString>("actual");
    for (const WorkedExample &example : kWorkedExamples)
      QTest::newRow(example.name)
          << Texts(example) << example.label9 << example.label10;
  }

  void calculate() {
    QFETCH(QStringList, texts);
    QFETCH(QString, freeSpace);
    QFETCH(QString, actual);
    ShowWindow();
    Fill(texts);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Label9->text(), freeSpace);
    QCOMPARE(Form1->Label10->text(), actual);
    // The result labels show their whole text, growing to the right of
    // their fixed left edge.
    QCOMPARE(Form1->Label9->x(), 420);
    QVERIFY(Form1->Label9->width() >=
            Form1->Label9->fontMetrics().horizontalAdvance(freeSpace));
  }

  void emptyFieldBoxSpeaksTheWindowLanguage() {
    ShowWindow();
    Fill({"20", "-100", "2400", "-20", "0", ""});
    for (const std::uint8_t mode : {std::uint8_t(0), std::uint8_t(1)}) {
      EnglishMode = mode;
      QTest::mouseClick(Form1->Button1, Qt::LeftButton);
      const vcl::BoxRequest box = TAKE_BOX();
      QCOMPARE(box.text,
               QString(mode ? "Input data out of range!" : "输入错误!"));
      QCOMPARE(box.caption, QString("Error"));
      QCOMPARE(box.icon, vcl::BoxIcon::None);
      QCOMPARE(box.modality, vcl::BoxModality::Ownerless);
    }
    // The empty test comes before any conversion.
    Fill({"abc", "", "", "", "", ""});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(TAKE_BOX().caption, QString("Error"));
    QCOMPARE(Form1->Label9->text(), QString("0"));
  }

  void conversionFailureGoesToTheExceptionDisplay() {
    ShowWindow();
    Fill({"20", "-100", "2400", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    Fill({"20", "-100", "2,5", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    const vcl::BoxRequest box = TAKE_BOX();
    QCOMPARE(box.text, QString("'2,5' is not a valid floating point value."));
    QCOMPARE(box.caption, vcl::Application->Title());
    QCOMPARE(box.icon, vcl::BoxIcon::Stop);
    QCOMPARE(box.modality, vcl::BoxModality::Application);
    QCOMPARE(Form1->Label9->text(), QString("9949"));
    QCOMPARE(Form1->Label10->text(), QString("995"));
    QCOMPARE(WorkingValues.RxSensitivity, -100.0f);

    // The window goes on working.
    Fill({"20", "-100", "433", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Label9->text(), QString("55145"));
  }

  void log10BoxesComeBeforeTheResults() {
    ShowWindow();
    Fill({"20", "-100", "0", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    vcl::BoxRequest box = TAKE_BOX();
    QCOMPARE(box.text, QString("log10: SING error"));
    QCOMPARE(box.caption, vcl::Application->ExecutableFileName());
    QCOMPARE(box.icon, vcl::BoxIcon::Stop);
    QCOMPARE(box.modality, vcl::BoxModality::Application);
    QCOMPARE(Form1->Label9->text(), QString("100000"));
    QCOMPARE(Form1->Label10->text(), QString("100000"));

    Fill({"20", "-100", "-5", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(TAKE_BOX().text, QString("log10: DOMAIN error"));
    box = TAKE_BOX();
    QCOMPARE(box.text, QString("Invalid floating point operation."));
    QCOMPARE(box.caption, vcl::Application->Title());
    QCOMPARE(Form1->Label9->text(), QString("100000"));
  }

  void overflowGoesToTheExceptionDisplay() {
    ShowWindow();
    Fill({"20", "-100", "2400", "-20", "3e38", "3e38"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(TAKE_BOX().text, QString("Floating point overflow."));
    QCOMPARE(Form1->Label9->text(), QString("0"));
  }

  void periodRule_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Floating point overflow"
                            << "Floating point overflow.";
    QTest::newRow("digit") << "code 7"
                           << "code 7.";
    QTest::newRow("colon") << "see:"
                           << "see:.";
    QTest::newRow("question") << "why?"
                              << "why?.";
    QTest::newRow("non-ASCII") << "输入错误"
                               << "输入错误.";
    QTest::newRow("period") << "done."
                            << "done.";
    QTest::newRow("bang") << "stop!"
                          << "stop!";
    QTest::newRow("bracket") << "(x)"
                             << "(x)";
    QTest::newRow("quote") << "'x'"
                           << "'x'";
    QTest::newRow("blank") << "x "
                           << "x ";
    QTest::newRow("comma") << "x,"
                           << "x,";
    QTest::newRow("minus") << "x-"
                           << "x-";
    QTest::newRow("empty") << ""
                           << "";
  }

  void periodRule() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(vcl::WithClosingPeriod(message), shown);
  }

  void titleRule_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/linkbudget"
                           << "linkbudget";
    QTest::newRow("capital") << "/usr/bin/LinkBudget"
                             << "Linkbudget";
    QTest::newRow("upper case") << "/opt/CALC.EXE"
                                << "Calc";
    QTest::newRow("several dots") << "/tmp/rf.link.exe"
                                  << "rf";
    QTest::newRow("mixed") << "MyApp"
                           << "Myapp";
  }

  void titleRule() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(vcl::TitleFromExecutablePath(path), title);
  }

  void enterAndSpaceOnTheFocusedExitButtonExit() {
    ShowWindow();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
      const int before = vcl::Application->TerminateRequests();
      QCOMPARE(Form1->focusWidget(), Form1->Button2);
      QTest::keyClick(Form1->Button2, key);
      QCOMPARE(vcl::Application->TerminateRequests(), before + 1);
    }
  }

  void startUpFailureIsShownAndExitsNonZero() {
    bool asked = false;
    const auto visibleWindows = [] {
      int count = 0;
      for (QWidget *w : QApplication::topLevelWidgets())
        count += w->isVisible() ? 1 : 0;
      return count;
    };
    const int before = visibleWindows();
    // Were the loop entered, the test would hang here.
    const int code = RunStartup(*vcl::Application, [&]() -> QWidget * {
      asked = true;
      throw rtl::EConvertError("Not enough timers available");
    });
    QCOMPARE(code, 1);
    QVERIFY(asked);
    QCOMPARE(visibleWindows(), before); // no window appeared
    const vcl::BoxRequest box = TAKE_BOX();
    QCOMPARE(box.text, QString("Not enough timers available."));
    QCOMPARE(box.caption, vcl::Application->Title());
  }

  // A field can hold a NUL (pasted); its message is shown whole.
  void messageKeepsANulCharacter() {
    Fill({"20", "-100", "2400", "-20", "0", "0"});
    const QString text = QString("24") + QChar(0) + QString("00");
    Form1->Edit1->setText(text);
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(TAKE_BOX().text,
             "'" + text + "' is not a valid floating point value.");
  }

  // A handler that throws something other than a std::exception is caught
  // at the dispatch, before Qt's signal code, and shown.
  void anyFailureOfAHandlerIsShown() {
    bool caught = false;
    try {
      QVERIFY(!vcl::Dispatch([] { throw 42; }));
      caught = true;
    } catch (...) {
    }
    QVERIFY2(caught, "the failure left the dispatch");
    const vcl::BoxRequest box = TAKE_BOX();
    QCOMPARE(box.text, QString("Unknown failure."));
    QCOMPARE(box.caption, vcl::Application->Title());
  }

  void fieldsAreNamedByTheirCaptions() {
    const struct {
      QWidget *edit;
      QString name;
    } fields[] = {
        {Form1->Edit1, "发射功率(dBm)"},    {Form1->Edit2, "接收灵敏度(dBm)"},
        {Form1->Edit3, "工作频率(MHz)"},    {Form1->Edit4, "环境损耗(dB)"},
        {Form1->Edit5, "发射天线增益(dB)"}, {Form1->Edit6, "接收天线增益(dB)"},
    };
    for (const auto &f : fields) {
      QAccessibleInterface *a = QAccessible::queryAccessibleInterface(f.edit);
      QVERIFY(a);
      QCOMPARE(a->text(QAccessible::Name), f.name);
    }
  }

  // The real boxes, not the seam: plain text, and the empty-field box
  // leaves the window working while it is open.
  void realBoxesShowPlainText() {
    vcl::SetMessageBoxSeam(nullptr);
    ShowWindow();
    BoxWatchdog watchdog;

    Fill({"<b>1</b>", "-100", "2400", "-20", "0", ""});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(watchdog.seen.size(), std::size_t(1));
    const BoxWatchdog::Seen empty = watchdog.seen.back();
    QCOMPARE(empty.format, Qt::PlainText);
    QCOMPARE(empty.text, QString("输入错误!"));
    QCOMPARE(empty.icon, QMessageBox::NoIcon);
    QVERIFY(!empty.windowBlocked); // no owner: the window keeps working

    Form1->Edit6->setText("0");
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(watchdog.seen.size(), std::size_t(2));
    const BoxWatchdog::Seen failure = watchdog.seen.back();
    QCOMPARE(failure.format, Qt::PlainText);
    QCOMPARE(failure.text,
             QString("'<b>1</b>' is not a valid floating point value."));
    QCOMPARE(failure.icon, QMessageBox::Critical);
    QVERIFY(failure.windowBlocked);

    for (QLabel *label : Form1->Client()->findChildren<QLabel *>())
      QCOMPARE(label->textFormat(), Qt::PlainText);
  }
};

int main(int, char **argv) { return RunWindowTests<WindowTest>(argv[0]); }

#include "test_window.moc"
