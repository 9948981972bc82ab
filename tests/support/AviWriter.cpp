/*
 * Builds a small uncompressed AVI through Video for Windows: opens the file, creates and formats
 * the streams, writes the frames and then the sound. Once the file is open, a failed step only
 * clears ok and the code runs on, so the streams, the file and the library are released in that
 * order on failure as well as on success.
 */
#include "tests/support/AviWriter.h"

#include <windows.h>
#include <vfw.h>

#include <vector>

bool WriteTestAvi(const std::string& Name, int Width, int Height, int Frames,
                  const std::function<vcl::TColor(int, int, int)>& Pixel, bool Audio, int BitCount) {
  if (BitCount != 24 && BitCount != 32) return false;
  const int pixelBytes = BitCount / 8;
  // An existing file of that name goes first, so the new video does not start from old contents;
  // that there may be none is fine, as the result is ignored.
  DeleteFileA(Name.c_str());
  AVIFileInit();
  PAVIFILE f = nullptr;
  if (AVIFileOpenA(&f, Name.c_str(), OF_CREATE | OF_WRITE, nullptr) != 0) {
    AVIFileExit();
    return false;
  }
  bool ok = true;
  // DIB rows are padded to a multiple of four bytes: 5 pixels at 24 bits need 15 bytes and take
  // 16.
  const LONG rowBytes = (Width * pixelBytes + 3) & ~3;
  const LONG imageBytes = rowBytes * Height;
  // Every stream exists before any data is written: the writer takes no new
  // stream after that.
  PAVISTREAM vs = nullptr, as = nullptr;
  if (Frames > 0) {
    AVISTREAMINFOA si{};
    si.fccType = streamtypeVIDEO;
    si.dwScale = 1;
    si.dwRate = 10;
    si.dwSuggestedBufferSize = static_cast<DWORD>(imageBytes);
    SetRect(&si.rcFrame, 0, 0, Width, Height);
    ok &= AVIFileCreateStreamA(f, &vs, &si) == 0;
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof bih;
    bih.biWidth = Width;
    bih.biHeight = Height;
    bih.biPlanes = 1;
    bih.biBitCount = static_cast<WORD>(BitCount);
    bih.biSizeImage = static_cast<DWORD>(imageBytes);
    ok &= vs && AVIStreamSetFormat(vs, 0, &bih, sizeof bih) == 0;
  }
  if (Audio) {
    AVISTREAMINFOA si{};
    si.fccType = streamtypeAUDIO;
    si.dwScale = 1;
    si.dwRate = 8000;
    si.dwSampleSize = 1;
    ok &= AVIFileCreateStreamA(f, &as, &si) == 0;
    WAVEFORMATEX wf{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
    ok &= as && AVIStreamSetFormat(as, 0, &wf, sizeof wf) == 0;
  }
  for (int frame = 0; vs && frame < Frames; ++frame) {
    std::vector<uint8_t> bits(static_cast<size_t>(imageBytes));
    for (int y = 0; y < Height; ++y)
      for (int x = 0; x < Width; ++x) {
        vcl::TColor c = Pixel(frame, x, y);
        uint8_t* p = bits.data() + (Height - 1 - y) * rowBytes + x * pixelBytes;  // bottom-up rows
        // A TColor has red in its low byte, while a DIB pixel starts with blue: 0x332211 is stored
        // as 33 22 11. At 32 bits the fourth byte keeps the vector's initial 0.
        p[0] = static_cast<uint8_t>(c >> 16), p[1] = static_cast<uint8_t>(c >> 8), p[2] = static_cast<uint8_t>(c);
      }
    ok &= AVIStreamWrite(vs, frame, 1, bits.data(), imageBytes, AVIIF_KEYFRAME, nullptr, nullptr) == 0;
  }
  if (as) {
    // 128 is the zero level of unsigned 8-bit PCM, so this is 800 / 8000 = 0.1 seconds of silence.
    std::vector<uint8_t> samples(800, 128);
    ok &= AVIStreamWrite(as, 0, 800, samples.data(), 800, 0, nullptr, nullptr) == 0;
  }
  if (vs) AVIStreamRelease(vs);
  if (as) AVIStreamRelease(as);
  AVIFileRelease(f);
  AVIFileExit();
  return ok;
}
