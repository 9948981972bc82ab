// Playing a loaded show from the extraction window: the show's own Play,
// Preview and NumberSlides, and the stand-in window they open until the
// playback and preview windows exist.
#pragma once
#include <string>

#include "vcl/Forms.h"
#include "vcl/ImgList.h"
#include "zip/ZipMaster.h"

// An empty black full-screen window that ends on a key or a click, or on a
// mouse move of more than a few pixels (the platform sends one move by
// itself after a window appears).
class TBlankShowForm : public vcl::TForm {
  VCL_DECLARE_CLASS(TBlankShowForm)
 public:
  explicit TBlankShowForm(vcl::TComponent* AOwner);
  bool FLoop = false;
  bool FHideCursor = false;

 protected:
  void Dispatch(vcl::TMessage& Message) override;

 private:
  bool FHaveMousePos = false;
  POINT FMousePos{};
};

// Loads ShowFile into a new show and plays it full screen or as a preview;
// the show is freed also when that raises, and the error passes on.
// Play takes the ScreenSaver flag; the extraction window's other arguments
// are fixed (start at 0, loop, full screen).
void PlayOrPreviewShow(const std::string& ShowFile, vcl::TImageList* Thumbnails, bool Preview, bool ScreenSaver,
                       vcl::TZipMaster* Archive);
