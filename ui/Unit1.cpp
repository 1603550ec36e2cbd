#include "Unit1.h"

#include "engine/LinkBudget.h"
#include "resources/Resources.h"
#include "ui/Calculate.h"
#include "vcl/Application.h"
#include "vcl/MessageBox.h"

#include <functional>

TForm1 *Form1 = nullptr;
std::uint8_t EnglishMode = 0;
std::uint8_t HintTicks = 0;

namespace {

QString Text(const std::string &utf8) { return QString::fromStdString(utf8); }

} // namespace

TForm1::TForm1(vcl::TApplication *owner) : vcl::TForm(nullptr) {
  (void)owner; // the application deletes its main window at the end
  LoadDesign();
  EnglishMode = 0;
  Image2->setVisible(true);
  Image4->setVisible(true);
  Image5->setVisible(false);
}

void TForm1::LoadDesign() {
  using namespace std::placeholders;
  InitResources();
  setupUi(Client());
  Timer1 = new TTimer(this, 100);

  Button2->OnClick = std::bind(&TForm1::Button2Click, this, _1);
  Button1->OnClick = std::bind(&TForm1::Button1Click, this, _1);
  Button3->OnClick = std::bind(&TForm1::Button3Click, this, _1);
  Button4->OnClick = std::bind(&TForm1::Button4Click, this, _1);
  Edit1->OnKeyPress = std::bind(&TForm1::Edit1KeyPress, this, _1, _2);
  Edit2->OnKeyPress = std::bind(&TForm1::Edit2KeyPress, this, _1, _2);
  Edit3->OnKeyPress = std::bind(&TForm1::Edit3KeyPress, this, _1, _2);
  Edit4->OnKeyPress = std::bind(&TForm1::Edit4KeyPress, this, _1, _2);
  Edit5->OnKeyPress = std::bind(&TForm1::Edit5KeyPress, this, _1, _2);
  Edit6->OnKeyPress = std::bind(&TForm1::Edit6KeyPress, this, _1, _2);
  Edit1->OnMouseUp = std::bind(&TForm1::Edit1MouseUp, this, _1, _2, _3, _4, _5);
  Edit2->OnMouseUp = std::bind(&TForm1::Edit2MouseUp, this, _1, _2, _3, _4, _5);
  Edit3->OnMouseUp = std::bind(&TForm1::Edit3MouseUp, this, _1, _2, _3, _4, _5);
  Edit4->OnMouseUp = std::bind(&TForm1::Edit4MouseUp, this, _1, _2, _3, _4, _5);
  Edit5->OnMouseUp = std::bind(&TForm1::Edit5MouseUp, this, _1, _2, _3, _4, _5);
  Edit6->OnMouseUp = std::bind(&TForm1::Edit6MouseUp, this, _1, _2, _3, _4, _5);
  Timer1->OnTimer = std::bind(&TForm1::Timer1Timer, this, _1);

  AdoptDesign();
}

// Exit: ends the program at once, asking nothing.
void TForm1::Button2Click(QObject *) { vcl::Application->Terminate(); }

void TForm1::Button1Click(QObject *) {
  const CalculateOutcome outcome =
      Calculate({Edit1->Text(), Edit2->Text(), Edit3->Text(), Edit4->Text(),
                 Edit5->Text(), Edit6->Text()},
                EnglishMode != 0);
  if (outcome.emptyField) {
    vcl::ShowMessageBox({Text(outcome.errorText), Text(outcome.errorCaption),
                         vcl::BoxIcon::None, vcl::BoxModality::Ownerless});
    return;
  }
  Label9->SetCaption(Text(outcome.freeSpaceDistance));
  Label10->SetCaption(Text(outcome.actualDistance));
}

void TForm1::Button4Click(QObject *) {}
void TForm1::Edit1KeyPress(QObject *, unsigned char &) {}
void TForm1::Edit2KeyPress(QObject *, unsigned char &) {}
void TForm1::Edit3KeyPress(QObject *, unsigned char &) {}
void TForm1::Edit4KeyPress(QObject *, unsigned char &) {}
void TForm1::Edit6KeyPress(QObject *, unsigned char &) {}
void TForm1::Edit5KeyPress(QObject *, unsigned char &) {}
void TForm1::Timer1Timer(QObject *) {}
void TForm1::Edit1MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {}
void TForm1::Edit2MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {}
void TForm1::Edit3MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {}
void TForm1::Edit4MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {}
void TForm1::Edit5MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {}
void TForm1::Edit6MouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers,
                          int, int) {}
void TForm1::Button3Click(QObject *) {}
