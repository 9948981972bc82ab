// The go-to-slide command's choice, through the dialog.
#include <memory>

#include "GoToSlide.h"
#include "SlidePrep.h"

// Lets the user pick a slide in a modal dialog; Index is written only after mrOk, so cancelling
// leaves it unchanged.
bool ChooseSlideToGoTo(TSlideShow* Show, int& Index) {
  auto dialog = std::make_unique<TGoToSlideForm>(vcl::Application);
  dialog->FSlideShow = Show;
  dialog->FSelectedIndex = Index;
  if (dialog->ShowModal() != vcl::mrOk) return false;
  Index = dialog->FSelectedIndex;
  return true;
}
