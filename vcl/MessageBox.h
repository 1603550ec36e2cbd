#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace vcl {

enum class BoxIcon { None, Stop };

// How the box holds the program while it is open.
enum class BoxModality {
  // No owner: the program's windows stay enabled and working, and the call
  // returns when the box is dismissed.
  Ownerless,
  // The program's windows take no input until the box is dismissed.
  AllWindows,
};

struct BoxRequest {
  QString text;
  QString caption;
  BoxIcon icon = BoxIcon::None;
  BoxModality modality = BoxModality::AllWindows;
  bool foreground = false;
};

// Every message box of the program goes through here: plain text, one OK
// button. Returns when the box is dismissed. While 32 ownerless boxes are
// open, a further one is not shown and the call returns at once.
void ShowMessageBox(const BoxRequest &request);

// Tests answer boxes through this seam instead of a real dialog; passing an
// empty function restores real boxes. Returns the previous seam.
using MessageBoxSeam = std::function<void(const BoxRequest &)>;
MessageBoxSeam SetMessageBoxSeam(MessageBoxSeam seam);

} // namespace vcl
