// The window headless: start-up, Calculate, the boxes, failures and exit.

#include "WindowFixture.h"
#include "app/Display.h"
#include "app/Startup.h"
#include "rtl/Exceptions.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QMessageBox>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <cmath>

namespace {

double Luminance(QColor c) {
  const auto channel = [](double v) {
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
         0.0722 * channel(c.blueF());
}

double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a widget is drawn on: its own where it fills its background,
// else that of the nearest ancestor that does.
QColor BackgroundOf(QWidget *w) {
  while (w->parentWidget() && !w->autoFillBackground())
    w = w->parentWidget();
  return w->palette().color(w->backgroundRole());
}

// Each label's, button's and memo's text against what it is drawn on, in
// a fixed order.
std::vector<double> TextContrasts() {
  std::vector<double> contrasts;
  for (QWidget *w : Form1->Client()->findChildren<QWidget *>()) {
    const QPalette p = w->palette();
    if (qobject_cast<vcl::TLabel *>(w))
      contrasts.push_back(
          Contrast(p.color(QPalette::WindowText), BackgroundOf(w)));
    else if (qobject_cast<QPushButton *>(w))
      contrasts.push_back(
          Contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)));
    else if (qobject_cast<vcl::TMemo *>(w) || qobject_cast<vcl::TEdit *>(w))
      contrasts.push_back(
          Contrast(p.color(QPalette::Text), p.color(QPalette::Base)));
  }
  return contrasts;
}

} // namespace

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
    for (const WindowText &t : WindowTexts())
      QCOMPARE(CaptionOf(Control(t.control)), t.startUp);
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
    QCOMPARE(box.modality, vcl::BoxModality::AllWindows);
    QCOMPARE(Form1->Label9->text(), QString("9949"));
    QCOMPARE(Form1->Label10->text(), QString("995"));
    QCOMPARE(WorkingValues.RxSensitivity, -100.0f);

    // The window goes on working.
    Fill({"20", "-100", "433", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(Form1->Label9->text(), QString("55145"));
  }

  void log10BoxesComeBeforeTheResults() {
    // What Label9 shows while each box is up.
    std::vector<QString> label9;
    vcl::SetMessageBoxSeam([&](const vcl::BoxRequest &shown) {
      boxes.push_back(shown);
      label9.push_back(Form1->Label9->text());
    });
    ShowWindow();
    Fill({"20", "-100", "0", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(label9, std::vector<QString>{"0"});
    vcl::BoxRequest box = TAKE_BOX();
    QCOMPARE(box.text, QString("log10: SING error"));
    QCOMPARE(box.caption, vcl::Application->ExecutableFileName());
    QCOMPARE(box.icon, vcl::BoxIcon::Stop);
    QCOMPARE(box.modality, vcl::BoxModality::AllWindows);
    QCOMPARE(Form1->Label9->text(), QString("100000"));
    QCOMPARE(Form1->Label10->text(), QString("100000"));

    Fill({"20", "-100", "-5", "-20", "0", "0"});
    QTest::mouseClick(Form1->Button1, Qt::LeftButton);
    QCOMPARE(TAKE_BOX().text, QString("log10: DOMAIN error"));
    box = TAKE_BOX();
    QCOMPARE(box.text, QString("Invalid floating point operation."));
    QCOMPARE(box.caption, vcl::Application->Title());
    QCOMPARE(Form1->Label9->text(), QString("100000"));
    QCOMPARE(label9, (std::vector<QString>{"0", "100000", "100000"}));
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
    const int code =
        RunStartup(*vcl::Application, [&]() -> std::unique_ptr<QWidget> {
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

  // Docks and task bars match the window to its menu entry by these two.
  void programIsNamedAfterItsMenuEntry() {
    NameTheProgram();
    QFile entry(QStringLiteral(LINKBUDGET_DESKTOP_ENTRY));
    QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
    QString windowClass;
    for (const QString &line : QString::fromUtf8(entry.readAll()).split('\n'))
      if (line.startsWith(QStringLiteral("StartupWMClass=")))
        windowClass = line.section('=', 1);
    QCOMPARE(QGuiApplication::desktopFileName() + ".desktop",
             QFileInfo(entry).fileName());
    // Qt gives X windows the application name as their class.
    QCOMPARE(QCoreApplication::applicationName(), windowClass);
  }

  void displayChoice_data() {
    QTest::addColumn<QString>("requested");
    QTest::addColumn<bool>("x");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("waylandPlugin");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("problem");
    QTest::newRow("the user's request wins")
        << "wayland" << true << false << false << "wayland"
        << "";
    QTest::newRow("X before Wayland") << "" << true << true << true << "xcb"
                                      << "";
    QTest::newRow("Wayland alone") << "" << false << true << true << "wayland"
                                   << "";
    QTest::newRow("Wayland without Qt's plugin")
        << "" << false << true << false << ""
        << "only a Wayland display is reachable";
    QTest::newRow("no display") << "" << false << false << true << ""
                                << "no display: ";
  }
  void displayChoice() {
    QFETCH(QString, requested);
    QFETCH(bool, x);
    QFETCH(bool, wayland);
    QFETCH(bool, waylandPlugin);
    QFETCH(QString, platform);
    QFETCH(QString, problem);
    const DisplayChoice choice =
        ChooseDisplay({requested.toStdString(), x, wayland, waylandPlugin});
    QCOMPARE(QString::fromStdString(choice.platform), platform);
    QVERIFY(QString::fromStdString(choice.problem).startsWith(problem));
    QCOMPARE(choice.problem.empty(), problem.isEmpty());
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

  // Every text of the program, both languages, has a glyph in the built-in
  // Song face: re-cut it (resources/subset_font.py) when a text changes.
  void builtInSongFaceCoversEveryText() {
    QFile file(":/fonts/LinkBudgetSerifSC-Regular.otf");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRawFont face(file.readAll(), 16);
    QVERIFY(face.isValid());
    QCOMPARE(face.familyName(), QString("LinkBudget Serif SC"));
    QString texts = "0123456789.-";
    for (int language = 0; language < 2; ++language) {
      for (QWidget *w : Form1->Client()->findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<QPushButton *>(w))
          texts += CaptionOf(w);
        else if (auto *memo = qobject_cast<vcl::TMemo *>(w))
          texts += memo->Lines();
      }
      QTest::mouseClick(Form1->Button1, Qt::LeftButton); // fields empty
      const vcl::BoxRequest box = TAKE_BOX();
      texts += box.text + box.caption;
      QTest::mouseClick(Form1->Button4, Qt::LeftButton);
    }
    for (const QChar c : texts)
      if (c >= ' ')
        QVERIFY2(face.supportsCharacter(c), qPrintable(QString(c)));
  }

  // The Chinese of the start-up captions comes from the built-in face, not
  // from whatever the system would fall back to.
  void chineseCaptionsRenderWithTheBuiltInFace() {
    int checked = 0;
    for (QWidget *w : Form1->Client()->findChildren<QWidget *>()) {
      if (!qobject_cast<QLabel *>(w) && !qobject_cast<QPushButton *>(w))
        continue;
      const QString text = CaptionOf(w);
      QTextLayout layout(text, w->font());
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      for (int i = 0; i < text.size(); ++i) {
        if (text[i].unicode() < 0x2E80)
          continue; // Latin takes the narrow serif face
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
        QVERIFY(!runs.isEmpty());
        QCOMPARE(runs.first().rawFont().familyName(),
                 QString("LinkBudget Serif SC"));
        ++checked;
      }
    }
    QVERIFY(checked > 50);
  }

  // Under a dark desktop palette every text keeps at least the contrast
  // with what it is drawn on that it has under the default light one.
  void darkDesktopKeepsTheDesignContrast() {
    const std::vector<double> light = TextContrasts();
    const QPalette desktop = QApplication::palette();
    struct Restore {
      QPalette palette;
      ~Restore() { QApplication::setPalette(palette); }
    } restore{desktop};
    QPalette dark(QColor(53, 53, 53));
    for (const auto role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      dark.setColor(role, Qt::white);
    dark.setColor(QPalette::Base, QColor(25, 25, 25));
    QApplication::setPalette(dark);
    DestroyWindow();
    CreateWindow();
    const std::vector<double> darkened = TextContrasts();
    QCOMPARE(darkened.size(), light.size());
    for (std::size_t i = 0; i < light.size(); ++i)
      QVERIFY2(darkened[i] >= light[i] - 1e-9,
               qPrintable(QString("text %1: %2 against %3")
                              .arg(i)
                              .arg(darkened[i])
                              .arg(light[i])));
  }

  void fieldsAreNamedByTheirCaptions() {
    int named = 0;
    for (const WindowText &t : WindowTexts()) {
      if (t.field.isEmpty())
        continue;
      QAccessibleInterface *a =
          QAccessible::queryAccessibleInterface(Control(t.field));
      QVERIFY(a);
      QCOMPARE(a->text(QAccessible::Name), t.startUp);
      ++named;
    }
    QCOMPARE(named, int(Edits().size()));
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
