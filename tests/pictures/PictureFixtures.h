// The patterns that make_fixtures.sh writes, pixel access to loaded bitmaps,
// and small file helpers for the pictures tests.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Patterns.h"
#include "vcl/Graphics.h"

namespace fixtures {

// The folder make_fixtures.sh filled, with a trailing backslash.
inline std::string Dir() {
  const char* b = std::getenv("QVLB_BINARY_DIR");
  return std::string(b ? b : ".") + "/tests/pictures_fixtures/";
}
inline std::string Path(const std::string& leaf) { return Dir() + leaf; }

inline std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
inline std::string TempPath(const std::string& leaf) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  return std::string(dir) + leaf;
}
inline void WriteFile(const std::string& name, const std::vector<uint8_t>& data) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// A stream holding Prefix and then the fixture's bytes, positioned after Prefix.
inline void FixtureAfterPrefix(vcl::TMemoryStream& s, const std::string& prefix, const std::string& fixture) {
  std::vector<uint8_t> data = ReadFile(Path(fixture));
  s.WriteBuffer(prefix.data(), static_cast<int32_t>(prefix.size()));
  s.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  s.SetPosition(static_cast<int64_t>(prefix.size()));
}

// Reads a pixel of any bitmap through GDI, so every pixel format reads alike.
inline TRGB PixelOf(vcl::TBitmap* b, int x, int y) {
  COLORREF c = GetPixel(b->Canvas()->Handle(), x, y);
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// A pf24bit bitmap filled by f(x, y).
template <class F>
void FillBitmap(vcl::TBitmap& b, int w, int h, F f) {
  b.SetPixelFormat(vcl::pf24bit);
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w; ++x, p += 3) {
      TRGB c = f(x, y);
      p[0] = static_cast<uint8_t>(c.B), p[1] = static_cast<uint8_t>(c.G), p[2] = static_cast<uint8_t>(c.R);
    }
  }
}

inline TRGB At24(vcl::TBitmap* b, int x, int y) {
  const uint8_t* p = b->ScanLine(y) + x * (b->BitCount() / 8);
  return {p[2], p[1], p[0]};
}

// An 8 x 6 Windows metafile: red left half, blue right half.
inline std::vector<uint8_t> HalvesMetafile() {
  HDC dc = CreateMetaFileA(nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, 8, 6, nullptr);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT l{0, 0, 4, 6}, r{4, 0, 8, 6};
  FillRect(dc, &l, red);
  FillRect(dc, &r, blue);
  HMETAFILE mf = CloseMetaFile(dc);
  DeleteObject(red);
  DeleteObject(blue);
  std::vector<uint8_t> bytes(GetMetaFileBitsEx(mf, 0, nullptr));
  GetMetaFileBitsEx(mf, static_cast<UINT>(bytes.size()), bytes.data());
  DeleteMetaFile(mf);
  return bytes;
}

}  // namespace fixtures
