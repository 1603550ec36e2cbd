#include "Unit1.h"

#include "calculate/Calculate.h"
#include "engine/LinkBudget.h"
#include "rtl/Convert.h"
#include "vcl/Application.h"
#include "vcl/MessageBox.h"

#include <utility>

TForm1 *Form1 = nullptr;
std::uint8_t EnglishMode = 0;
std::uint8_t HintTicks = 0;

namespace {

QString Text(const std::string &utf8) { return QString::fromStdString(utf8); }

constexpr int kTickMs = 100; // Timer1's interval

// One of the window's handlers as an event of a control.
template <typename... Args>
auto Handler(TForm1 *form, void (TForm1::*handler)(Args...)) {
  return [form, handler](Args... args) {
    (form->*handler)(std::forward<Args>(args)...);
  };
}

} // namespace

TForm1::TForm1() : vcl::TForm(nullptr) {
  LoadDesign();
  EnglishMode = 0;
  // Intended: the stored design shows the English banner Image5 and hides
  // the Chinese Image4; the window starts in Chinese, so they swap here.
  Image2->setVisible(true);
  Image4->setVisible(true);
  Image5->setVisible(false);
}

void TForm1::LoadDesign() {
  setupUi(Client());
  Timer1 = new vcl::TTimer(this, kTickMs);

  Button2->OnClick = Handler(this, &TForm1::Button2Click);
  Button1->OnClick = Handler(this, &TForm1::Button1Click);
  Button3->OnClick = Handler(this, &TForm1::Button3Click);
  Button4->OnClick = Handler(this, &TForm1::Button4Click);
  Edit1->OnKeyPress = Handler(this, &TForm1::Edit1KeyPress);
  Edit2->OnKeyPress = Handler(this, &TForm1::Edit2KeyPress);
  Edit3->OnKeyPress = Handler(this, &TForm1::Edit3KeyPress);
  Edit4->OnKeyPress = Handler(this, &TForm1::Edit4KeyPress);
  Edit5->OnKeyPress = Handler(this, &TForm1::Edit5KeyPress);
  Edit6->OnKeyPress = Handler(this, &TForm1::Edit6KeyPress);
  Edit1->OnMouseUp = Handler(this, &TForm1::Edit1MouseUp);
  Edit2->OnMouseUp = Handler(this, &TForm1::Edit2MouseUp);
  Edit3->OnMouseUp = Handler(this, &TForm1::Edit3MouseUp);
  Edit4->OnMouseUp = Handler(this, &TForm1::Edit4MouseUp);
  Edit5->OnMouseUp = Handler(this, &TForm1::Edit5MouseUp);
  Edit6->OnMouseUp = Handler(this, &TForm1::Edit6MouseUp);
  Timer1->OnTimer = Handler(this, &TForm1::Timer1Timer);

  AdoptDesign();
}

// Exit: ends the program at once, asking nothing.
void TForm1::Button2Click(QObject *) { vcl::Application->Terminate(); }

void TForm1::Button1Click(QObject *) {
  const auto text = [](const vcl::TEdit *edit) {
    return edit->Text().toStdString();
  };
  const CalculateOutcome outcome =
      Calculate({text(Edit1), text(Edit2), text(Edit3), text(Edit4),
                 text(Edit5), text(Edit6)},
                EnglishMode != 0 ? Language::English : Language::Chinese);
  if (outcome.emptyField) {
    vcl::ShowMessageBox({Text(outcome.errorText), Text(outcome.errorCaption),
                         vcl::BoxIcon::None, vcl::BoxModality::Ownerless});
    return;
  }
  Label9->SetCaption(Text(outcome.freeSpaceDistance));
  Label10->SetCaption(Text(outcome.actualDistance));
}

namespace {

// A release over a field arms this many ticks: the hint then stays up for
// 30 ticks of kTickMs, three seconds, long enough to read its two lines.
constexpr std::uint8_t kHintTicksPerRelease = 31;
// The hint stands this far below and right of the released field's corner.
constexpr int kHintBelow = 10;
constexpr int kHintRight = 60;

// Lets through what a signed decimal number is typed with, and backspace.
void FilterNumberKey(unsigned char &key, bool allowTab) {
  const bool accepted = key == vcl::CharCode::Backspace || key == '-' ||
                        key == '.' || (key >= '0' && key <= '9') ||
                        (allowTab && key == vcl::CharCode::Tab);
  if (!accepted)
    key = 0;
}

} // namespace

void TForm1::Edit1KeyPress(QObject *, unsigned char &Key) {
  FilterNumberKey(Key, true);
}
void TForm1::Edit2KeyPress(QObject *, unsigned char &Key) {
  FilterNumberKey(Key, false);
}
void TForm1::Edit3KeyPress(QObject *, unsigned char &Key) {
  FilterNumberKey(Key, false);
}
void TForm1::Edit4KeyPress(QObject *, unsigned char &Key) {
  FilterNumberKey(Key, false);
}
void TForm1::Edit6KeyPress(QObject *, unsigned char &Key) {
  FilterNumberKey(Key, false);
}
void TForm1::Edit5KeyPress(QObject *, unsigned char &Key) {
  FilterNumberKey(Key, false);
}

void TForm1::ShowHintBeside(QWidget *field) {
  HintTicks = kHintTicksPerRelease;
  vcl::SetTop(Memo1, field->y() + kHintBelow);
  vcl::SetLeft(Memo1, field->x() + kHintRight);
}

void TForm1::Edit1MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {
  ShowHintBeside(Edit1);
}
void TForm1::Edit2MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {
  ShowHintBeside(Edit2);
}
void TForm1::Edit3MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {
  ShowHintBeside(Edit3);
}
void TForm1::Edit4MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {
  ShowHintBeside(Edit4);
}
void TForm1::Edit5MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {
  ShowHintBeside(Edit5);
}
void TForm1::Edit6MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {
  ShowHintBeside(Edit6);
}

void TForm1::Timer1Timer(QObject *) {
  if (HintTicks != 0)
    --HintTicks;
  Memo1->setVisible(HintTicks != 0);
}

// Clear: back to the empty calculator; language and hint stay as they are.
void TForm1::Button3Click(QObject *) {
  WorkingValues = {};
  for (vcl::TEdit *edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
    edit->SetText(QString());
  Label9->SetCaption(Text(rtl::IntToStr(0)));
  Label10->SetCaption(Text(rtl::IntToStr(0)));
}

// The language switch. Each language's texts are written whole. Intended:
// the Chinese set differs from the stored design for Label3 (发射频率, not
// 工作频率) and Label5 (理论, not 预测), so coming back from English does
// not restore the start-up captions.
void TForm1::Button4Click(QObject *) {
  EnglishMode = EnglishMode == 0 ? 1 : 0;
  const bool english = EnglishMode != 0;
  const auto text = [english](const char *chinese, const char *inEnglish) {
    return QString::fromUtf8(english ? inEnglish : chinese);
  };
  Button1->SetCaption(text("计算", "Calculator"));
  Button3->SetCaption(text("清零", "Clear"));
  Button2->SetCaption(text("退出", "Exit"));
  Label1->SetCaption(text("发射功率(dBm)", "TX Power(dBm)"));
  Label2->SetCaption(text("接收灵敏度(dBm)", "RX Sensitive(dBm)"));
  Label3->SetCaption(text("发射频率(MHz)", "TX Freq(MHz)"));
  Label4->SetCaption(text("环境损耗(dB)", "Environment Lose(dB)"));
  Label6->SetCaption(text("发射天线增益(dB)", "TX Antenna Gain(dB)"));
  Label7->SetCaption(text("接收天线增益(dB)", "RX Antenna Gain(dB)"));
  Label8->SetCaption(
      text("自由空间理论传输距离(米)", "Free Space Distance(M)"));
  Label5->SetCaption(
      text("实际环境理论传输距离(米)", "Estimated Actual Distance(M)"));
  Label11->SetCaption(text("无线通信距离计算工具", "Link Budget Calculator"));
  Image2->setVisible(!english);
  Image4->setVisible(!english);
  Image5->setVisible(english);
}
