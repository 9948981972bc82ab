/*
 * Fills the window's stream with the next slide's picture bytes on a worker thread, so the GUI
 * thread finds them in memory. Execute resolves the slide's file names on a styled work copy,
 * extracts the missing ones from the archive in one call and hands the picture's path to
 * ReadPictureFile. The stream and the archive object are borrowed without a lock, so the GUI
 * thread must leave both alone until it has joined the worker. Failures end silently, leaving an
 * empty or partial stream.
 */
#include "player/SlidePrepLoadThread.h"

#include <memory>

#include "player/App_Common.h"
#include "player/SlidePrep.h"
#include "vcl/SysUtils.h"
#include "zip/ZipMaster.h"

using namespace vcl;

namespace {

const char kEncryptedMarker[] = "QVLB Encrypted";
constexpr int kMarkerLength = 14;

// An empty name, which is also PlainFileName's refusal, is never asked of the archive.
bool NeedsExtracting(const std::string& Name, const std::string& Path) { return !Name.empty() && !FileExists(Path); }

}  // namespace

TImageLoadThread::TImageLoadThread(TSlideShow* Show, TSlide* Slide, TMemoryStream* Stream, TNotifyEvent OnTerminate,
                                   TZipMaster* ZipMaster)
    : FSlide(Slide), FShow(Show), FStream(Stream), FZipMaster(ZipMaster) {
  this->OnTerminate = std::move(OnTerminate);
  // Must stay last: Execute can run at once and reads the fields set above.
  Start();
}

void TImageLoadThread::Execute() {
  try {
    // The style sheet is applied to a private copy, so the show's own slide stays unchanged.
    std::unique_ptr<TSlide> w = TSlide::CreateWorkCopy();
    w->ApplyStyleSheet(FSlide, FShow->FStyleSheet.get(), false);
    std::string name = PlainFileName(w->FileNamePart());
    std::string path = name.empty() ? "" : w->FFileName;
    if (FZipMaster) {
      try {
        TStringList* specs = FZipMaster->FSpecArgs();
        specs->Clear();
        if (NeedsExtracting(name, w->FFileName)) specs->Add(name);
        if (w->FBackground->Use_Texture) {
          std::string texture = Trim(w->FBackground->Texture);
          std::string t = PlainFileName(ExtractFileName(texture));
          if (NeedsExtracting(t, texture)) specs->Add(t);
        }
        for (TSlideSound* s : {w->FForeSound.get(), w->FBackSound.get()}) {
          if (!s->Play_Sound) continue;
          std::string n = PlainFileName(Trim(s->FileNamePart()));
          if (NeedsExtracting(n, s->FFileName)) specs->Add(n);
        }
        if (specs->Count() > 0) {
          // The extraction window's progress display is not ours to touch
          // from this thread; the GUI thread leaves the archive alone while
          // a worker runs.
          TProgressEvent progress = std::move(FZipMaster->OnProgress);
          FZipMaster->OnProgress = nullptr;
          try {
            FZipMaster->Extract();
          } catch (...) {
            FZipMaster->OnProgress = std::move(progress);
            throw;
          }
          FZipMaster->OnProgress = std::move(progress);
        }
        path = name.empty() ? "" : FZipMaster->ExtrBaseDir + "\\" + name;
      } catch (...) {
        // With no path, nothing is read after a failed extraction.
        path.clear();
      }
    }
    // A video plays from its file; only pictures are read ahead.
    uint8_t index = 0xFF;
    bool video = IsPictureFile(path, index) && index == VideoExtensionIndex;
    if (!path.empty() && !video) ReadPictureFile(path, *FStream);
  } catch (...) {
  }
}

void ReadPictureFile(const std::string& Path, TMemoryStream& Stream) {
  try {
    TFileStream f(Path, fmOpenRead | fmShareDenyNone);
    char head[kMarkerLength + 1] = {};
    f.ReadBuffer(head, kMarkerLength);
    // The read has already moved past the 14 marker bytes; a file without them goes back to 0 so
    // its beginning is copied too.
    if (std::string(head) != kEncryptedMarker) f.SetPosition(0);
    int64_t rest = f.Size() - f.Position();
    if (rest > 0) {
      // One allocation for the whole photo, not one each time it outgrows
      // the last; a read that fails keeps what came before it.
      const int64_t at = Stream.Position();
      Stream.SetSize(at + rest);
      Stream.SetPosition(at);
      try {
        Stream.CopyFrom(f, rest, 1 << 20);
      } catch (...) {
        // Cuts off the part of the preallocated size that was never filled.
        Stream.SetSize(Stream.Position());
        throw;
      }
    }
  } catch (...) {
  }
  // Runs after a failure as well, so the decoder starts at the first byte.
  Stream.SetPosition(0);
}
