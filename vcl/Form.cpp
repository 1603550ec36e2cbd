#include "Controls.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

namespace vcl {

QPalette DesignPalette() {
  const QColor buttonFace(240, 240, 240);
  QPalette palette(Qt::black, buttonFace, Qt::white, QColor(160, 160, 160),
                   QColor(160, 160, 160), Qt::black, Qt::white, Qt::white,
                   buttonFace);
  palette.setColor(QPalette::Midlight, QColor(227, 227, 227));
  palette.setColor(QPalette::Shadow, QColor(105, 105, 105));
  palette.setColor(QPalette::Highlight, QColor(0, 120, 215));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  palette.setColor(QPalette::PlaceholderText, QColor(109, 109, 109));
  for (const auto role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(109, 109, 109));
  return palette;
}

// --- TForm

TForm::TForm(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint),
      scroll_(new QScrollArea(this)), client_(new QWidget) {
  // The design's colours were chosen against these: a dark desktop palette
  // would put its fixed blue and red texts on dark grey. Message boxes,
  // which have no owner here, still follow the desktop.
  setPalette(DesignPalette());
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(client_);
  client_->setAutoFillBackground(true);
  client_->setBackgroundRole(QPalette::Button); // the button-face colour
  scroll_->hide(); // until the window is on its way to the screen
}

void TForm::AdoptDesign() {
  setWindowTitle(client_->windowTitle());
  outerSize_ = client_->size();
  const QRect controls = client_->childrenRect();
  client_->setMinimumSize(controls.right() + 1, controls.bottom() + 1);
  const QVariant left = client_->property("designLeft");
  const QVariant top = client_->property("designTop");
  if (left.isValid() && top.isValid())
    move(left.toInt(), top.toInt());
  resize(outerSize_);
}

void TForm::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (shown_)
    return;
  shown_ = true;
  // The controls follow the window once it has been asked onto the screen:
  // laying out their texts (fonts loaded, memos wrapped) no longer delays
  // the window, and is still done before its first paint.
  QTimer::singleShot(0, this, [this] {
    scroll_->show();
    if (!focusWidget())
      FocusFirstTabStop(); // no control is named to take the focus
    FitOuterSize(kFrameAttempts);
  });
}

void TForm::FocusFirstTabStop() {
  for (QWidget *w = client_->nextInFocusChain(); w != client_;
       w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) &&
        w->isEnabled() && client_->isAncestorOf(w)) {
      w->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

void TForm::FitOuterSize(int attempts) {
  // The design gives the outer size, frame included; the window manager
  // tells the frame only some time after the window is mapped. Without a
  // window manager there is no frame: after the last attempt the client
  // area takes the whole size.
  const QMargins frame =
      windowHandle() ? windowHandle()->frameMargins() : QMargins();
  if (frame.isNull() && attempts > 1) {
    QTimer::singleShot(kFrameRetryMs, this,
                       [this, attempts] { FitOuterSize(attempts - 1); });
    return;
  }
  resize(outerSize_.width() - frame.left() - frame.right(),
         outerSize_.height() - frame.top() - frame.bottom());
}

} // namespace vcl
