// The playback window's load worker: one slide ahead, it extracts the files
// the next slide needs that are missing from the temporary folder and reads
// the picture file's bytes into the window's stream. It decodes nothing: the
// picture is decoded, with the slide rendered, on the GUI thread once the
// window has joined the worker. It touches no window and no drawing object.
#pragma once
#include <string>

#include "player/SlideShow.h"
#include "vcl/Classes.h"

namespace vcl {
class TZipMaster;
}

class TImageLoadThread : public vcl::TThread {
 public:
  // Starts at once. Slide is the show's own slide; Stream (the window's)
  // receives the picture's bytes; ZipMaster may be nil (nothing extracted).
  TImageLoadThread(TSlideShow* Show, TSlide* Slide, vcl::TMemoryStream* Stream, vcl::TNotifyEvent OnTerminate,
                   vcl::TZipMaster* ZipMaster);

 protected:
  void Execute() override;

 private:
  // None of them owned.
  TSlide* FSlide;
  TSlideShow* FShow;
  vcl::TMemoryStream* FStream;
  vcl::TZipMaster* FZipMaster;
};

// Reads the picture file at Path into Stream, without the "QVLB Encrypted"
// marker when the file starts with it. A file shorter than the marker is not
// read; a read error keeps what was copied so far.
void ReadPictureFile(const std::string& Path, vcl::TMemoryStream& Stream);
