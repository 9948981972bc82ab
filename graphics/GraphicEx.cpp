#include "GraphicEx.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "Resample.h"

namespace gfx {

VCL_IMPLEMENT_CLASS(TGraphicExGraphic, vcl::TBitmap)

void RawImageToBitmap(const TRawImage& Image, vcl::TBitmap& Bitmap) {
  // Emptying the bitmap first leaves no old pixels to convert when the format changes.
  Bitmap.SetSize(0, 0);
  Bitmap.SetPixelFormat(Image.HasAlpha ? vcl::pf32bit : vcl::pf24bit);
  Bitmap.SetSize(Image.Width, Image.Height);
  for (int y = 0; y < Image.Height; ++y) {
    const uint8_t* in = Image.Row(y);
    uint8_t* out = Bitmap.ScanLine(y);
    if (Image.HasAlpha) {
      std::memcpy(out, in, static_cast<size_t>(Image.Width) * 4);
      continue;
    }
    // Drops the fourth byte of each pixel, as the 24-bit format has no room for it.
    for (int x = 0; x < Image.Width; ++x, in += 4, out += 3) out[0] = in[0], out[1] = in[1], out[2] = in[2];
  }
}

namespace {

// One decode on a worker thread. The caller may stop waiting for it; the
// worker then drops what it made once it is done.
struct TDecodeJob {
  TDecodeJob() : Done(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~TDecodeJob() { CloseHandle(Done); }
  std::vector<uint8_t> Data;
  TRawImage Image;
  std::exception_ptr Error;
  std::atomic<bool> Abandoned{false};
  HANDLE Done;
};

// A decode given up on that may still be running.
std::shared_ptr<TDecodeJob> AbandonedJob;

// Waits for the job, asking whether to stop waiting; EAbort when so.
void WaitFor(const std::shared_ptr<TDecodeJob>& Job) {
  while (WaitForSingleObject(Job->Done, 20) == WAIT_TIMEOUT) {
    if (vcl::DecodeShouldStop()) {
      Job->Abandoned = true;
      AbandonedJob = Job;
      throw vcl::EAbort();
    }
  }
}

// The decoders hold the caller until the picture is done: a worker does the
// work when the caller wants to be able to stop waiting, so that input
// reaches it at once even in the middle of a huge picture.
void Decode(const TGraphicFormat* Format, std::vector<uint8_t>& Data, TRawImage& Image) {
  // One decode at a time: two could need twice the memory.
  if (AbandonedJob) {
    if (vcl::DecodeStopQuerySet())
      WaitFor(AbandonedJob);
    else
      WaitForSingleObject(AbandonedJob->Done, INFINITE);
    AbandonedJob.reset();
  }
  if (!vcl::DecodeStopQuerySet()) {
    Format->Decode(Data.data(), Data.size(), Image);
    return;
  }
  auto job = std::make_shared<TDecodeJob>();
  job->Data = std::move(Data);
  std::thread([job, Format] {
    try {
      Format->Decode(job->Data.data(), job->Data.size(), job->Image);
    } catch (...) {
      job->Error = std::current_exception();
    }
    job->Data = {};
    if (job->Abandoned) job->Image = TRawImage();
    SetEvent(job->Done);
  }).detach();
  WaitFor(job);
  if (job->Error) std::rethrow_exception(job->Error);
  Image = std::move(job->Image);
}

}  // namespace

void TGraphicExGraphic::LoadFromStream(vcl::TStream& Stream) {
  std::vector<uint8_t> data = ReadContent(Stream, FFormat->Name);
  TRawImage image;
  Decode(FFormat, data, image);
  data = {};
  RawImageToBitmap(image, *this);
}

namespace {

TPixelView View(vcl::TBitmap& b) {
  // Bottom-up DIB: each row below lies one padded row lower in memory.
  return {b.ScanLine(0), -static_cast<ptrdiff_t>(vcl::DibRowBytes(b.Width(), b.BitCount())), b.Width(), b.Height()};
}

}  // namespace

// Target must not be Source: the direct path empties Target before it reads Source. An empty
// source or a size of zero or less gives an empty Target, without copying the transparency.
void Stretch(int NewWidth, int NewHeight, TResamplingFilter Filter, double Radius, vcl::TBitmap* Source,
             vcl::TBitmap* Target) {
  (void)Filter;
  if (NewWidth <= 0 || NewHeight <= 0 || Source->Empty()) {
    Target->SetSize(0, 0);
    return;
  }
  int bits = Source->BitCount();
  bool direct = Source->PixelFormat() != vcl::pfCustom && (bits == 24 || bits == 32);
  if (direct) {
    Target->SetSize(0, 0);
    Target->SetPixelFormat(Source->PixelFormat());
    Target->SetSize(NewWidth, NewHeight);
    HermiteStretch(View(*Source), View(*Target), bits / 8, Radius);
  } else {
    // Filter in 24 bits; drawing the result into a bitmap of the source's
    // own format lets GDI map it to that format's colours.
    vcl::TBitmap in, out;
    in.Assign(Source);
    in.SetPixelFormat(vcl::pf24bit);
    out.SetPixelFormat(vcl::pf24bit);
    out.SetSize(NewWidth, NewHeight);
    HermiteStretch(View(in), View(out), 3, Radius);
    // Assign brings over the source's format and colour table; its pixels are then replaced by the
    // drawn result.
    Target->Assign(Source);
    Target->SetSize(NewWidth, NewHeight);
    Target->Canvas()->Draw(0, 0, &out);
  }
  Target->SetTransparent(Source->Transparent());
}

}  // namespace gfx
