#include "MessageBox.h"

#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <utility>

namespace vcl {

namespace {

MessageBoxSeam &Seam() {
  static MessageBoxSeam seam;
  return seam;
}

} // namespace

MessageBoxSeam SetMessageBoxSeam(MessageBoxSeam seam) {
  return std::exchange(Seam(), std::move(seam));
}

void ShowMessageBox(const BoxRequest &request) {
  // An ownerless box leaves the window working, so its command can open
  // another on top, each a nested loop on the stack. Past this many open at
  // once a further one is not opened: the program must not die of it.
  constexpr int kMaxOpenOwnerless = 32;
  static int openOwnerless = 0;
  const bool ownerless = request.modality == BoxModality::Ownerless;
  if (ownerless && openOwnerless >= kMaxOpenOwnerless)
    return;
  struct Count {
    int &open;
    bool counted;
    ~Count() { open -= counted ? 1 : 0; }
  } count{openOwnerless, ownerless};
  openOwnerless += ownerless ? 1 : 0;

  if (Seam()) {
    Seam()(request);
    return;
  }
  QPointer<QMessageBox> box = new QMessageBox();
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setTextFormat(Qt::PlainText);
  box->setText(request.text);
  box->setWindowTitle(request.caption);
  box->setIcon(request.icon == BoxIcon::Stop ? QMessageBox::Critical
                                             : QMessageBox::NoIcon);
  box->setStandardButtons(QMessageBox::Ok);
  if (request.modality == BoxModality::AllWindows) {
    box->setWindowModality(Qt::ApplicationModal);
    if (request.foreground) {
      box->show();
      box->raise();
      box->activateWindow();
    }
    box->exec();
    return;
  }
  // Ownerless: the box runs its own loop but leaves the window usable, so
  // commands can run while it is open.
  box->setWindowModality(Qt::NonModal);
  QEventLoop loop;
  QObject::connect(box.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
  box->show();
  loop.exec();
}

} // namespace vcl
