/*
 * Checks the device helpers for row sizes, pixel formats, version codes, CPU features, refresh
 * codes and unit conversion, largely through tables of literal cases whose input is printed when a
 * row fails. Functions that take their facts as arguments get made-up machines, while those that
 * ask the system are held to what the test display and Wine report. The device format cache and
 * the MMX flags are global, so the cache test ends with a refresh that puts the real format back.
 */
#include <gtest/gtest.h>

#include "effects/teRender.h"

using namespace vcl;

// Alignment counts bits: 10 pixels of 24 bits are 240 bits, rounded up to 256, so 32 bytes. With
// an alignment of 8 the ten 8-bit pixels stay 10 bytes. pf15bit takes 16 bits a pixel, and
// pfDevice gives 0.
TEST(Device, BytesPerScanline) {
  struct Case {
    int Width;
    TPixelFormat Format;
    int Alignment;
    int Bytes;
  } cases[] = {
      {10, pf24bit, 32, 32}, {10, pf32bit, 32, 40}, {10, pf1bit, 32, 4},  {10, pfDevice, 32, 0},
      {10, pf8bit, 32, 12},  {10, pf4bit, 32, 8},   {10, pf15bit, 32, 20}, {10, pf16bit, 32, 20},
      {1, pf24bit, 32, 4},   {33, pf1bit, 32, 8},   {0, pf24bit, 32, 0},   {10, pf8bit, 8, 10},
  };
  for (const Case& c : cases)
    EXPECT_EQ(BytesPerScanline(c.Width, c.Format, c.Alignment), c.Bytes) << c.Width << " px, format " << c.Format;
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(10, 2);
  // This overload takes the width, 10, from the bitmap; pfCustom gives 0 here.
  EXPECT_EQ(BytesPerScanline(&b, pf24bit, 32), 32);
  EXPECT_EQ(BytesPerScanline(&b, pfCustom, 32), 0);
}

TEST(Device, BitmapRowsReachEveryRowAfterQueuedDrawing) {
  // Odd widths in every format, so that rows carry fill bytes; the drawing
  // queued by GDI just before is in the bits the rows show.
  for (vcl::TPixelFormat f : {vcl::pf1bit, vcl::pf8bit, vcl::pf16bit, vcl::pf24bit, vcl::pf32bit})
    for (int w : {1, 67, 97}) {
      SCOPED_TRACE(testing::Message() << "format " << int(f) << " width " << w);
      vcl::TBitmap b;
      SetupBitmap(&b, nullptr, w, 13, f);
      PatBlt(b.Canvas()->Handle(), 0, 5, w, 1, BLACKNESS);
      PatBlt(b.Canvas()->Handle(), 0, 6, w, 7, WHITENESS);
      // Nothing here flushes GDI, so the two fills above must be complete by the time the rows are
      // read.
      TBitmapRows rows(&b);
      EXPECT_EQ(rows.RowBytes(), BytesPerScanline(w, f, 32));
      const uint8_t* row5 = rows.Row(5);
      EXPECT_EQ(row5[0], 0) << "the black row, drawn but not flushed";
      // Not compared with 0xFF: at one pixel of 1 bit only the top bit of this byte belongs to the
      // picture.
      EXPECT_NE(rows.Row(6)[0], 0);
      // Compares addresses, not contents, and comes last so that ScanLine plays no part in the
      // checks above.
      for (int y = 0; y < 13; ++y) EXPECT_EQ(rows.Row(y), b.ScanLine(y)) << "row " << y;
    }
  vcl::TBitmap empty;
  TBitmapRows none(&empty);
  EXPECT_EQ(none.RowBytes(), 0);
}

// The palette handed over is the bitmap's in 8 bits and of no use in any
// other format: either way the caller no longer holds it.
TEST(Device, SetupBitmapTakesThePaletteItIsGiven) {
  for (vcl::TPixelFormat f : {vcl::pf1bit, vcl::pf8bit, vcl::pf16bit, vcl::pf24bit, vcl::pf32bit}) {
    HPALETTE pal = CreateSystemPalette();
    // A null handle would pass the check after the scope without proving anything, since
    // GetObjectType gives 0 for it too.
    ASSERT_NE(pal, nullptr);
    {
      // The inner scope destroys the bitmap, and in 8 bits its palette with it, before the handle
      // is tested.
      vcl::TBitmap b;
      SetupBitmap(&b, pal, 8, 4, f);
      if (f == vcl::pf8bit) EXPECT_EQ(b.Palette(), pal);
    }
    EXPECT_EQ(GetObjectType(pal), 0u) << "format " << int(f) << ": the palette outlived its bitmap";
  }
}

// The second argument settles only depth 16, which may mean 15 or 16 used bits. Depths without a
// format of their own, such as 2 or 48, come out as pf24bit.
TEST(Device, FormatForDepth) {
  struct Case {
    int Bits;
    TPixelFormat Format;
  } cases[] = {{1, pf1bit}, {4, pf4bit}, {8, pf8bit},   {15, pf15bit}, {24, pf24bit},
               {32, pf32bit}, {2, pf24bit}, {0, pf24bit}, {48, pf24bit}};
  for (const Case& c : cases) EXPECT_EQ(PixelFormatForDepth(c.Bits, pf16bit), c.Format) << c.Bits;
  EXPECT_EQ(PixelFormatForDepth(16, pf15bit), pf15bit);
  EXPECT_EQ(PixelFormatForDepth(16, pf16bit), pf16bit);
}

TEST(Device, CachedFormatHoldsUntilRefreshed) {
  int bits = DeviceBitsPerPixel();
  TPixelFormat format = DevicePixelFormat();
  EXPECT_EQ(bits, 32);  // the test display: Xvfb at depth 24
  EXPECT_EQ(format, pf32bit);
  // Plants a display that is not there; the EXPECT checks let the test run on to the refresh even
  // when one fails.
  SetDeviceFormatCache(16, pf15bit);
  EXPECT_EQ(DevicePixelFormat(), pf15bit);  // 16 bits without refresh keep the cached format
  EXPECT_FALSE(IsPaletteDevice());
  EXPECT_TRUE(IsHighColorDevice());
  SetDeviceFormatCache(8, pf8bit);
  EXPECT_TRUE(IsPaletteDevice());
  EXPECT_FALSE(IsHighColorDevice());
  // Passing true reads the display again, which also replaces the planted 8 bits.
  EXPECT_EQ(DevicePixelFormat(true), format);
  EXPECT_EQ(DeviceBitsPerPixel(), bits);
}

// Codes do not rise with the platform: 6 is 4.90 of the older line, between 5 and 7 of NT. NT
// versions past 5.2 share its 8, while an unlisted minor such as 4.20 gives 9.
TEST(Device, VersionCodes) {
  struct Case {
    uint32_t Platform, Major, Minor;
    // Matched as it stands, without trimming: "A" turns 4.10 from 2 into 3, but " A " does not.
    const char* CSD;
    int Code;
  } cases[] = {
      {VER_PLATFORM_WIN32s, 3, 10, "", 0},       {VER_PLATFORM_WIN32_WINDOWS, 4, 0, "", 1},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "", 2}, {VER_PLATFORM_WIN32_WINDOWS, 4, 10, " A ", 2},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, "A", 3}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, "", 6},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 20, "", 9}, {VER_PLATFORM_WIN32_NT, 3, 51, "", 4},
      {VER_PLATFORM_WIN32_NT, 4, 0, "", 4},       {VER_PLATFORM_WIN32_NT, 5, 0, "", 5},
      {VER_PLATFORM_WIN32_NT, 5, 1, "", 7},       {VER_PLATFORM_WIN32_NT, 5, 2, "", 8},
      {VER_PLATFORM_WIN32_NT, 6, 1, "", 8},       {VER_PLATFORM_WIN32_NT, 10, 0, "", 8},
      {7, 1, 0, "", 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowsVersionCodeOf(c.Platform, c.Major, c.Minor, c.CSD), c.Code)
        << c.Platform << " " << c.Major << "." << c.Minor << " '" << c.CSD << "'";
  EXPECT_EQ(GetWindowsVersionCode(), 8);  // this Wine reports 6.1
  EXPECT_TRUE(IsWindowsXPOrLater());
}

TEST(Device, CaptureAddsCaptureBltOnNewerNTOnly) {
  for (int code = 0; code <= 9; ++code) {
    // No plain comparison would do, as 6 and 9 lie above 5 but are not newer NT. The extra bit
    // 0x40000000 is CAPTUREBLT, added to SRCCOPY.
    bool newer = code == 5 || code == 7 || code == 8;
    EXPECT_EQ(CaptureRasterOp(code), newer ? 0x40CC0020u : 0x00CC0020u) << code;
  }
}

TEST(Device, CPUFeatureWord) {
  auto answers = [](const char* vendor, uint32_t maxStd, uint32_t edx1, uint32_t eax1, uint32_t maxExt,
                    uint32_t extEdx) {
    TCPUIDAnswers a;
    a.Works = true;
    std::snprintf(a.Vendor, sizeof a.Vendor, "%s", vendor);
    a.MaxStandardLeaf = maxStd;
    a.Leaf1EDX = edx1;
    a.Leaf1EAX = eax1;
    a.MaxExtendedLeaf = maxExt;
    a.Ext1EDX = extEdx;
    return a;
  };
  // Bits of leaf 1's EDX. In the words expected below, tsc gives 0x10 and mmx 0x20, while 0x4
  // appears once the extended leaves go past 0x80000000.
  const uint32_t tsc = 1u << 4, mmx = 1u << 23, cmov = 1u << 15, mtrr = 1u << 12, sse = 1u << 25;
  struct Case {
    const char* Name;
    TCPUIDAnswers A;
    uint32_t Word;
  } cases[] = {
      {"no cpuid", TCPUIDAnswers{}, 0},
      {"leaf 0 only", answers("GenuineIntel", 0, 0, 0, 0, 0), 0x1},
      {"pentium mmx", answers("GenuineIntel", 1, tsc | mmx, 0x543, 0, 0), 0x1 | 0x2 | 0x10 | 0x20},
      {"pentium iii", answers("GenuineIntel", 2, tsc | mmx | cmov | mtrr | sse, 0x673, 0x80000000u, 0),
       0x1 | 0x2 | 0x10 | 0x20 | 0x40 | 0x1000 | 0x200 | 0x400},
      {"intel ignores amd bits", answers("GenuineIntel", 1, mmx, 0x6F0, 0x80000004u, (1u << 31) | (1u << 30) | (1u << 22)),
       0x1 | 0x2 | 0x4 | 0x20 | 0x80},
      {"athlon", answers("AuthenticAMD", 1, mmx, 0x621, 0x80000008u, (1u << 31) | (1u << 30) | (1u << 22)),
       0x1 | 0x2 | 0x4 | 0x20 | 0x80 | 0x100 | 0x200},
      {"k6-2 signature", answers("AuthenticAMD", 1, mmx, 0x58C, 0x80000005u, 1u << 31),
       0x1 | 0x2 | 0x4 | 0x20 | 0x80 | 0x800},
      {"k6 outside range", answers("AuthenticAMD", 1, mmx, 0x570, 0x80000005u, 0), 0x1 | 0x2 | 0x4 | 0x20},
  };
  for (const Case& c : cases) EXPECT_EQ(CPUFeaturesFrom(c.A), c.Word) << c.Name;
  // Sets the global flags, so it must run before they are read. They are compared with a fresh
  // detection because the processor running the test can differ.
  InitCPUFeatures();
  uint32_t here = DetectCPUFeatures();
  EXPECT_EQ(HasMMX, (here & 0x20) != 0);
  EXPECT_EQ(HasMMXExtensions, (here & 0x200) != 0);
  EXPECT_TRUE(here & 0x1);
}

// Accepted codes lie one below a multiple of -16. From -17 the first flag takes off 16 and the
// second 32, so both give -65.
TEST(Device, RefreshCodes) {
  for (int code : {-17, -33, -49, -65, -1, -241}) EXPECT_TRUE(IsRefreshCode(code)) << code;
  for (int code : {0, 1, 17, -2, -256, -18}) EXPECT_FALSE(IsRefreshCode(code)) << code;
  EXPECT_EQ(RefreshCodeFor(false, false), -17);
  EXPECT_EQ(RefreshCodeFor(true, false), -33);
  EXPECT_EQ(RefreshCodeFor(false, true), -49);
  EXPECT_EQ(RefreshCodeFor(true, true), -65);
  for (bool nc : {false, true})
    for (bool rd : {false, true}) {
      // Neither has a value yet, so the call must write both.
      bool n, r;
      RefreshCodeMeaning(RefreshCodeFor(nc, rd), n, r);
      EXPECT_EQ(n, nc);
      EXPECT_EQ(r, rd);
    }
  // Starting from true shows that the call clears them; -1 passes IsRefreshCode yet carries
  // neither flag.
  bool n = true, r = true;
  RefreshCodeMeaning(-1, n, r);  // any other code means neither
  EXPECT_FALSE(n);
  EXPECT_FALSE(r);
}

// 9999999 * 1440 is 14399998560, too large for 32 bits, although the result after dividing by 96
// fits.
TEST(Device, PixelsToTwipsDoesNotOverflow) {
  EXPECT_EQ(PixelsToTwips(96, 96), 1440);
  EXPECT_EQ(PixelsToTwips(-5, 96), -75);
  EXPECT_EQ(PixelsToTwips(9999999, 96), 149999985);
  EXPECT_EQ(PixelsToTwips(9999999, 120), 119999988);
}

TEST(Device, FileMajorVersion) {
  EXPECT_GT(GetFileMajorVersion("user32.dll"), 0);
  EXPECT_EQ(GetFileMajorVersion("no-such-module-here.dll"), 0);
  EXPECT_EQ(GetTEVersion(), "Version 3.4");
}
