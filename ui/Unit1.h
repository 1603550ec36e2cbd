#pragma once

#include "ui_Unit1.h"
#include "vcl/Controls.h"

#include <cstdint>

// The calculator window. Its controls come from the stored design
// (Unit1.ui); its handlers are the window's commands.
class TForm1 : public vcl::TForm, public Ui::TForm1 {
  Q_OBJECT
public:
  // Whoever creates the window owns it.
  TForm1();

  vcl::TTimer *Timer1;

  void Button2Click(QObject *Sender);
  void Button1Click(QObject *Sender);
  void Button4Click(QObject *Sender);
  void Edit1KeyPress(QObject *Sender, unsigned char &Key);
  void Edit2KeyPress(QObject *Sender, unsigned char &Key);
  void Edit3KeyPress(QObject *Sender, unsigned char &Key);
  void Edit4KeyPress(QObject *Sender, unsigned char &Key);
  void Edit6KeyPress(QObject *Sender, unsigned char &Key);
  void Edit5KeyPress(QObject *Sender, unsigned char &Key);
  void Timer1Timer(QObject *Sender);
  void Edit1MouseUp(QObject *Sender, Qt::MouseButton Button,
                    Qt::KeyboardModifiers Shift, int X, int Y);
  void Edit2MouseUp(QObject *Sender, Qt::MouseButton Button,
                    Qt::KeyboardModifiers Shift, int X, int Y);
  void Edit3MouseUp(QObject *Sender, Qt::MouseButton Button,
                    Qt::KeyboardModifiers Shift, int X, int Y);
  void Edit4MouseUp(QObject *Sender, Qt::MouseButton Button,
                    Qt::KeyboardModifiers Shift, int X, int Y);
  void Edit5MouseUp(QObject *Sender, Qt::MouseButton Button,
                    Qt::KeyboardModifiers Shift, int X, int Y);
  void Edit6MouseUp(QObject *Sender, Qt::MouseButton Button,
                    Qt::KeyboardModifiers Shift, int X, int Y);
  void Button3Click(QObject *Sender);

private:
  void LoadDesign();
  void ShowHintBeside(QWidget *field);
};

extern TForm1 *Form1;

// Window-level state shared by the handlers.
extern std::uint8_t EnglishMode; // 0 Chinese, otherwise English
extern std::uint8_t HintTicks;   // ticks left to show the hint
