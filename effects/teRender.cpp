/*
 * Renders windows and controls into device contexts and bitmaps, and keeps what the effects need
 * for that: the display's pixel format, the processor's abilities and a registry of how each
 * control class is painted. RenderWindowToBitmap prepares a bitmap and calls RenderWindowToDC,
 * which looks up the paint flags, clips to the window's shape and then paints client area, child
 * windows and frame; the children go back through RenderWindowToDC. Looking up the flags also
 * leaves a refresh code on the control, which RefreshAfterTransition later reads and clears.
 * InitTERender fills the format cache, the processor flags and the registry, and DoneTERender
 * frees the registry.
 */
#include "effects/teRender.h"

#include <cpuid.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/GdiObject.h"

using namespace vcl;

// ---- Display format -------------------------------------------------------

namespace {
// These hold 0 and pfDevice until a refreshing call or SetDeviceFormatCache fills them, so a query
// without Refresh before that answers 0 bits.
int CachedDeviceBits = 0;
TPixelFormat CachedDeviceFormat = pfDevice;
TTERegControls* Registry = nullptr;
}  // namespace

// Planes times bits per plane pixel, so a display of 4 planes with 1 bit each counts as 4. Without
// Refresh the last answer is returned and no DC is touched.
int DeviceBitsPerPixel(bool Refresh) {
  if (Refresh) {
    HDC dc = GetDC(nullptr);
    CachedDeviceBits = GetDeviceCaps(dc, PLANES) * GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(nullptr, dc);
  }
  return CachedDeviceBits;
}

// Tells 5 green bits from 6 by writing all 256 green levels to a screen-compatible bitmap and
// counting how often the value read back changes. Five bits can give at most 32 levels, six bits
// 64, so more than 32 changes means pf16bit.
TPixelFormat Detect15Or16Bit() {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 10, 10);
  HGDIOBJ old = SelectObject(mem, bmp);
  int changes = 0;
  // Starting at 255 makes the first level read back, 0, count as a change, so the count equals the
  // number of distinct levels.
  int previous = 255;
  for (int g = 0; g <= 255; ++g) {
    ::SetPixel(mem, 1, 1, RGB(0, g, 0));
    int green = GetGValue(GetPixel(mem, 1, 1));
    if (green != previous) ++changes;
    previous = green;
  }
  // The bitmap has to leave the DC before it is deleted; GDI does not delete a bitmap that is
  // still selected.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return changes > 32 ? pf16bit : pf15bit;
}

// Sixteen decides only the depth of 16, which the bit count alone cannot split into 5-5-5 and
// 5-6-5. A depth not listed is treated as 24 bits.
TPixelFormat PixelFormatForDepth(int Bits, TPixelFormat Sixteen) {
  switch (Bits) {
    case 1: return pf1bit;
    case 4: return pf4bit;
    case 8: return pf8bit;
    case 15: return pf15bit;
    case 16: return Sixteen;
    case 24: return pf24bit;
    case 32: return pf32bit;
    default: return pf24bit;
  }
}

// The probe runs only when a refresh finds 16 bits. Without Refresh the cached format is passed as
// Sixteen, so an earlier probe's answer survives being derived again.
TPixelFormat DevicePixelFormat(bool Refresh) {
  int bits = DeviceBitsPerPixel(Refresh);
  TPixelFormat sixteen = CachedDeviceFormat;
  if (bits == 16 && Refresh) sixteen = Detect15Or16Bit();
  CachedDeviceFormat = PixelFormatForDepth(bits, sixteen);
  return CachedDeviceFormat;
}

bool IsPaletteDevice(bool Refresh) { return DeviceBitsPerPixel(Refresh) == 8; }
bool IsHighColorDevice(bool Refresh) { return DeviceBitsPerPixel(Refresh) > 8; }

// Sets both halves of the cache together, without asking the display; DevicePixelFormat(false)
// then derives its answer from these values.
void SetDeviceFormatCache(int Bits, TPixelFormat Format) {
  CachedDeviceBits = Bits;
  CachedDeviceFormat = Format;
}

int PixelFormatBits(TPixelFormat PixelFormat) {
  switch (PixelFormat) {
    case pfDevice: return 0;
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf15bit:
    case pf16bit: return 16;
    case pf24bit: return 24;
    case pf32bit: return 32;
    // pfCustom stands for the cached display format here. The test for a cached pfCustom keeps the
    // call from recursing without end.
    case pfCustom: return CachedDeviceFormat == pfCustom ? 0 : PixelFormatBits(CachedDeviceFormat);
  }
  return 0;
}

// Rounds the row's bits up to a multiple of AlignmentBits, which must be a power of two for the
// mask to work. Ten pixels of 24 bits aligned to 32: 240 + 31 = 271, masked to 256, so 32 bytes.
// Device and custom formats have no fixed size and answer 0.
int BytesPerScanline(int Width, TPixelFormat PixelFormat, int AlignmentBits) {
  if (PixelFormat == pfDevice || PixelFormat == pfCustom) return 0;
  int32_t bits = Width * PixelFormatBits(PixelFormat) + AlignmentBits - 1;
  return (bits & ~(AlignmentBits - 1)) / 8;
}

int BytesPerScanline(const TBitmap* Bitmap, TPixelFormat PixelFormat, int AlignmentBits) {
  return BytesPerScanline(Bitmap->Width(), PixelFormat, AlignmentBits);
}

// ---- Bitmaps and the screen ----------------------------------------------

TBitmapRows::TBitmapRows(TBitmap* Bitmap) {
  // A null or empty bitmap has no row 0 to ask for, so the fields keep their initial values.
  if (!Bitmap || Bitmap->Width() <= 0 || Bitmap->Height() <= 0) return;
  FRow0 = Bitmap->ScanLine(0);  // the one flush
  FRowBytes = DibRowBytes(Bitmap->Width(), Bitmap->BitCount());
}

// The caller owns the palette returned. The buffer has room for 256 entries beyond the LOGPALETTE
// itself, and both branches read at most 256.
HPALETTE CreateSystemPalette() {
  HDC dc = GetDC(nullptr);
  int n = std::min(GetDeviceCaps(dc, SIZEPALETTE), 256);
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  if (n > 0) {
    lp->palNumEntries = static_cast<WORD>(GetSystemPaletteEntries(dc, 0, n, lp->palPalEntry));
  } else {
    // A display without a palette has no system palette: the stock colours
    // stand in.
    lp->palNumEntries = static_cast<WORD>(
        GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 0, 256, lp->palPalEntry));
  }
  ReleaseDC(nullptr, dc);
  return CreatePalette(lp);
}

// Takes ownership of Palette whatever the format, so a caller must not use or delete it
// afterwards. An 8-bit bitmap without a given palette gets the system palette. The format is set
// before the size, so a freshly made bitmap has no pixels to convert.
void SetupBitmap(TBitmap* Bitmap, HPALETTE Palette, int Width, int Height, TPixelFormat PixelFormat) {
  // Only an 8-bit bitmap keeps a palette; in any other format the one
  // handed over goes here.
  TGdiObject<HPALETTE> given(Palette);
  Bitmap->SetPixelFormat(PixelFormat);
  if (PixelFormat == pf1bit) Bitmap->SetMonochrome(true);
  if (PixelFormat == pf8bit) Bitmap->SetPalette(given ? given.Release() : CreateSystemPalette());
  Bitmap->SetWidth(Width);
  Bitmap->SetHeight(Height);
}

// The distance from the window's top-left corner to that of its client area, both taken in screen
// coordinates. A window at (100, 100) whose client area starts at (104, 123) gives (4, 23).
static TPoint NonClientOffsetOf(HWND wnd) {
  POINT p{0, 0};
  ClientToScreen(wnd, &p);
  RECT r;
  GetWindowRect(wnd, &r);
  return {p.x - r.left, p.y - r.top};
}

TPoint GetNonClientOffset(TControl* Control) {
  auto* wc = dynamic_cast<TWinControl*>(Control);
  if (!wc) return {0, 0};
  return NonClientOffsetOf(wc->Handle());
}

// CAPTUREBLT makes the copy include layered windows. It is added for the codes that
// WindowsVersionCodeOf gives NT 5.0 and later; the other codes get a plain copy.
DWORD CaptureRasterOp(int VersionCode) {
  return (VersionCode == 5 || VersionCode == 7 || VersionCode == 8) ? (SRCCOPY | CAPTUREBLT) : SRCCOPY;
}

std::unique_ptr<TBitmap> CaptureScreenRect(const TRect& ScreenRect, TPixelFormat PixelFormat) {
  auto bmp = std::make_unique<TBitmap>();
  SetupBitmap(bmp.get(), nullptr, ScreenRect.Width(), ScreenRect.Height(), PixelFormat);
  TCanvas* c = bmp->Canvas();
  // The canvas stays locked for as long as its raw handle is in use.
  c->Lock();
  HDC screen = GetDC(nullptr);
  BitBlt(c->Handle(), 0, 0, bmp->Width(), bmp->Height(), screen, ScreenRect.Left, ScreenRect.Top,
         CaptureRasterOp(GetWindowsVersionCode()));
  ReleaseDC(nullptr, screen);
  c->Unlock();
  return bmp;
}

// Palette passes to SetupBitmap and so is used up here. clNone asks for the control's own colour,
// or black when there is no control.
std::unique_ptr<TBitmap> CreateSolidBitmap(TControl* Control, int Width, int Height, TColor Color, HPALETTE Palette,
                                           TPixelFormat PixelFormat) {
  auto bmp = std::make_unique<TBitmap>();
  SetupBitmap(bmp.get(), Palette, Width, Height, PixelFormat);
  if (Color == clNone) Color = Control ? Control->Color() : clBlack;
  TCanvas* c = bmp->Canvas();
  c->Brush.Color = Color;
  c->Brush.Style = bsSolid;
  c->Lock();
  c->FillRect(Rect(0, 0, Width + 1, Height + 1));
  c->Unlock();
  return bmp;
}

// IntersectRect answers 0 for rectangles that only touch or are empty, so neighbours sharing an
// edge do not count as overlapping.
static bool Overlaps(const RECT& a, const TRect& b) {
  RECT r, bb = b;
  return IntersectRect(&r, &a, &bb) != 0;
}

// Climbs from Window to its top-level window. On each level it looks for a visible sibling higher
// in the Z order whose bounding rectangle meets ScreenRect, then checks that the parent does not
// cut the area. Window shapes are ignored, so a shaped window counts by its full rectangle. A null
// Window answers false.
bool IsWindowAreaObscured(HWND Window, HWND ExceptWindow, const TRect& ScreenRect) {
  bool result = false;
  RECT target = ScreenRect;
  while (!result && Window) {
    for (HWND w = GetWindow(Window, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
      if (w == ExceptWindow || !IsWindowVisible(w)) continue;
      RECT wr;
      GetWindowRect(w, &wr);
      if (Overlaps(wr, ScreenRect)) {
        result = true;
        break;
      }
    }
    if (result) break;
    // A top-level window's owner is no parent: the screen clips it.
    HWND parent = (GetWindowLongA(Window, GWL_STYLE) & WS_CHILD) ? GetParent(Window) : nullptr;
    Window = parent;
    RECT clip;
    if (parent)
      GetWindowRect(parent, &clip);
    else
      clip = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    RECT inter;
    // The area must lie wholly inside the parent or, for a top-level window, the primary screen.
    // With a target from x = 10 to 110 and a parent ending at 100, the intersection ends at 100,
    // differs from the target and counts as obscured. An empty target also ends here as obscured.
    if (!IntersectRect(&inter, &target, &clip) || !EqualRect(&inter, &target)) result = true;
  }
  return result;
}

// Walks the control and its visible children and realizes each palette found. Only the first may
// go to the foreground: Background turns true after it, so later palettes map to the colours
// already there instead of displacing them. Answers whether any palette was realized, and false at
// once unless the display has 8 bits.
bool RealizeControlPalettes(TControl* Control, bool Background) {
  if (!Control || !IsPaletteDevice()) return false;
  bool result = false;
  HPALETTE pal = Control->GetPalette();
  if (pal) {
    auto* wc = dynamic_cast<TWinControl*>(Control);
    // A control without a window of its own borrows its parent's.
    HWND wnd = wc ? wc->Handle() : (Control->Parent() ? Control->Parent()->Handle() : nullptr);
    HDC dc = GetDC(wnd);
    HPALETTE old = SelectPalette(dc, pal, Background);
    RealizePalette(dc);
    SelectPalette(dc, old, TRUE);
    ReleaseDC(wnd, dc);
    Background = true;
    result = true;
  }
  if (auto* wc = dynamic_cast<TWinControl*>(Control)) {
    for (int i = wc->ControlCount() - 1; i >= 0; --i) {
      TControl* child = wc->Controls(i);
      if (child->Visible() && RealizeControlPalettes(child, Background)) {
        Background = true;
        result = true;
      }
    }
  }
  return result;
}

// ---- Windows version and processor -------------------------------------

int WindowsVersionCodeOf(uint32_t PlatformId, uint32_t Major, uint32_t Minor, const char* CSDVersion) {
  switch (PlatformId) {
    case VER_PLATFORM_WIN32s: return 0;
    case VER_PLATFORM_WIN32_WINDOWS:
      if (Major == 4 && Minor == 0) return 1;
      if (Major == 4 && Minor == 10) return (CSDVersion && CSDVersion[0] == 'A') ? 3 : 2;
      if (Major == 4 && Minor == 90) return 6;
      return 9;
    case VER_PLATFORM_WIN32_NT:
      if (Major <= 4) return 4;
      if (Major == 5 && Minor == 0) return 5;
      if (Major == 5 && Minor == 1) return 7;
      return 8;
    default: return 9;
  }
}

// A failing query gives 9, the same code as an unknown system.
int GetWindowsVersionCode() {
  OSVERSIONINFOA vi{};
  vi.dwOSVersionInfoSize = sizeof(vi);
  if (!GetVersionExA(&vi)) return 9;
  return WindowsVersionCodeOf(vi.dwPlatformId, vi.dwMajorVersion, vi.dwMinorVersion, vi.szCSDVersion);
}

// The codes are labels, not an ascending scale: 9 means unknown and must not pass as a later
// system, so the two matching codes are tested one by one.
bool IsWindowsXPOrLater() {
  int code = GetWindowsVersionCode();
  return code == 7 || code == 8;
}

// All three stay false until InitCPUFeatures has run, so code that chooses by them earlier gets
// the plain variant.
bool HasMMX = false;
bool HasMMXExtensions = false;
bool HasSSE2 = false;

// Turns the raw answers into one flag word without touching the processor, so it can be fed any
// set of answers. The extended bits 30 and 22 are read only for the vendor AuthenticAMD, whereas
// bit 31 counts for every vendor. Flag 0x200 has two sources: bit 25 of leaf 1, or AMD's extended
// bit 22.
uint32_t CPUFeaturesFrom(const TCPUIDAnswers& A) {
  if (!A.Works) return 0;
  uint32_t f = 0x1;
  if (A.MaxStandardLeaf > 0) {
    f |= 0x2;
    if (A.Leaf1EDX & (1u << 4)) f |= 0x10;
    if (A.Leaf1EDX & (1u << 23)) f |= 0x20;
    if (A.Leaf1EDX & (1u << 15)) f |= 0x40;
    if (A.Leaf1EDX & (1u << 12)) f |= 0x1000;
    if (A.Leaf1EDX & (1u << 25)) f |= 0x200 | 0x400;
  }
  if (A.MaxExtendedLeaf > 0x80000000u) {
    f |= 0x4;
    if (A.Ext1EDX & (1u << 31)) f |= 0x80;
    // The comparison needs Vendor to end in a zero after the twelve characters that QueryCPUID
    // copies into it.
    if (std::strcmp(A.Vendor, "AuthenticAMD") == 0) {
      if (A.Ext1EDX & (1u << 30)) f |= 0x100;
      if ((A.Ext1EDX & (1u << 22)) && !(f & 0x200)) f |= 0x200;
      uint32_t signature = A.Leaf1EAX & 0xFFF;
      if (signature >= 0x588 && signature <= 0x5FF) f |= 0x800;
    }
  }
  return f;
}

TCPUIDAnswers QueryCPUID() {
  TCPUIDAnswers a;
  unsigned eax, ebx, ecx, edx;
  // Answers 0 on a processor without the instruction, instead of faulting.
  if (__get_cpuid_max(0, nullptr) == 0 && !__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return a;
  __cpuid(0, eax, ebx, ecx, edx);
  a.Works = true;
  a.MaxStandardLeaf = eax;
  // The processor spreads the vendor name over EBX, EDX and ECX in that order, not in register
  // order.
  std::memcpy(a.Vendor, &ebx, 4);
  std::memcpy(a.Vendor + 4, &edx, 4);
  std::memcpy(a.Vendor + 8, &ecx, 4);
  if (a.MaxStandardLeaf > 0) {
    __cpuid(1, eax, ebx, ecx, edx);
    a.Leaf1EAX = eax;
    a.Leaf1EDX = edx;
  }
  __cpuid(0x80000000u, eax, ebx, ecx, edx);
  a.MaxExtendedLeaf = eax;
  // Leaf 0x80000001 may be asked only when the highest extended leaf lies above 0x80000000;
  // otherwise the answer would mean nothing.
  if (a.MaxExtendedLeaf > 0x80000000u) {
    __cpuid(0x80000001u, eax, ebx, ecx, edx);
    a.Ext1EDX = edx;
  }
  return a;
}

uint32_t DetectCPUFeatures() { return CPUFeaturesFrom(QueryCPUID()); }

namespace {

// The 16-byte registers need the system to save them on a task switch too;
// older systems lack the question and count as not saving them.
bool SystemSavesSSE2() {
  using TFeatureQuery = BOOL(WINAPI*)(DWORD);
  // The function is looked up at run time, so the program still loads on a system whose kernel32
  // does not export it.
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  FARPROC found = kernel ? GetProcAddress(kernel, "IsProcessorFeaturePresent") : nullptr;
  auto query = reinterpret_cast<TFeatureQuery>(reinterpret_cast<void*>(found));
  return query && query(PF_XMMI64_INSTRUCTIONS_AVAILABLE);
}

}  // namespace

void InitCPUFeatures() {
  const TCPUIDAnswers a = QueryCPUID();
  const uint32_t f = CPUFeaturesFrom(a);
  HasMMX = (f & 0x20) != 0;
  HasMMXExtensions = (f & 0x200) != 0;
  // The flag word does not carry bit 26, so it is taken from the raw answer. HasSSE2 also requires
  // HasMMX and a system that saves the wide registers.
  HasSSE2 = HasMMX && a.MaxStandardLeaf > 0 && (a.Leaf1EDX & (1u << 26)) != 0 && SystemSavesSSE2();
}

// Answers 0 for every failure: no such file, no version resource or a block that is too short. The
// major number is the high word, so 0x00050001 gives 5. The info pointer points into buf and is
// valid only while buf lives.
int GetFileMajorVersion(const std::string& FileName) {
  DWORD dummy = 0;
  DWORD size = GetFileVersionInfoSizeA(FileName.c_str(), &dummy);
  if (size == 0) return 0;
  std::vector<uint8_t> buf(size);
  if (!GetFileVersionInfoA(FileName.c_str(), 0, size, buf.data())) return 0;
  VS_FIXEDFILEINFO* info = nullptr;
  UINT len = 0;
  if (!VerQueryValueA(buf.data(), "\\", reinterpret_cast<void**>(&info), &len) || !info || len < sizeof(*info))
    return 0;
  return static_cast<int>(info->dwFileVersionMS >> 16);
}

std::string GetTEVersion() { return "Version 3.4"; }

// ---- Registrations --------------------------------------------------------

void TTERegControl::AssignTo(TTERegControl* Target) const {
  Target->Flags = Flags;
  Target->NCProc = NCProc;
  Target->ClientProc = ClientProc;
}

TTERegControls::~TTERegControls() {
  // The list owns the registration objects stored beside the names.
  for (int i = 0; i < Count(); ++i) delete Registration(i);
}

// A new name goes to the front, and FindRegistration takes the first match, so a derived class has
// to be registered after its base to win. A name already present is updated in place and keeps its
// position.
void TTERegControls::RegisterControl(const std::string& Name, uint32_t Flags, TTEPaintProc NCProc,
                                     TTEPaintProc ClientProc) {
  int i = IndexOf(Name);
  if (i < 0) {
    Insert(0, Name);
    SetObject(0, new TTERegControl(Flags, NCProc, ClientProc));
    return;
  }
  TTERegControl(Flags, NCProc, ClientProc).AssignTo(Registration(i));
}

// Compares names up the chain of parents, ignoring case. The loop stops before a class without a
// parent, so the root class itself never matches.
bool ClassInheritsFromName(const TClassInfo* ClassType, const char* Name) {
  for (const TClassInfo* c = ClassType; c && c->Parent; c = c->Parent)
    if (SameText(c->Name, Name)) return true;
  return false;
}

// Reg is written only on a match; a caller has to fill it with defaults first, as RegisteredFlags
// and RenderWindowToDC do with flags of 0.
bool TTERegControls::FindRegistration(const TClassInfo* ClassType, TTERegControl* Reg) const {
  if (!ClassType) return false;
  for (int i = 0; i < Count(); ++i) {
    if (ClassInheritsFromName(ClassType, Strings(i).c_str())) {
      Registration(i)->AssignTo(Reg);
      return true;
    }
  }
  return false;
}

// The same mode number means different methods for frame and client: 3 is rfNCEmulated for the one
// and rfClientOle for the other. A number outside 1 to 5 gives no method bit, which leaves the
// choice to AdjustRenderFlags.
static uint32_t ModeMethodBit(uint32_t Mode, bool NonClient) {
  static const uint32_t nc[] = {0, rfNCPrintThenNCPaint, rfNCPrint, rfNCEmulated, rfNCProc, rfNCRedirected};
  static const uint32_t cl[] = {0, rfClientMessages, rfClientPrint, rfClientOle, rfClientProc, rfClientRedirected};
  if (Mode < 1 || Mode > 5) return 0;
  return NonClient ? nc[Mode] : cl[Mode];
}

// Strips the modifier bits so that the rest can be compared with rmNotPainted or used as a mode
// number.
static uint32_t BaseMode(uint32_t Mode, bool NonClient) {
  uint32_t modifiers = rmTempBitmap | rmRefreshIfFocused | rmPaintCopy | (NonClient ? uint32_t(rmNCAccepted) : 0u);
  return Mode & ~modifiers;
}

// Translates the two mode words into one set of flags. NCMode 2 with ClientMode 1 | rmTempBitmap
// becomes rfPaintNC, rfNCPrint, rfPaintClient, rfClientMessages and rfClientTempBitmap.
// rmPaintCopy also asks for a repaint of a focused control.
uint32_t RenderFlagsFor(uint32_t NCMode, uint32_t ClientMode, bool NCRepaintAfter, bool RedrawAfter) {
  uint32_t f = 0;
  if (NCMode & rmTempBitmap) f |= rfNCTempBitmap;
  if (NCMode & rmRefreshIfFocused) f |= rfNCRepaintIfFocused;
  if (NCMode & rmPaintCopy) f |= rfNCPaintCopy | rfNCRepaintIfFocused;
  if (ClientMode & rmTempBitmap) f |= rfClientTempBitmap;
  if (ClientMode & rmRefreshIfFocused) f |= rfRedrawIfFocused;
  if (ClientMode & rmPaintCopy) f |= rfClientPaintCopy | rfRedrawIfFocused;
  uint32_t nc = BaseMode(NCMode, true), cl = BaseMode(ClientMode, false);
  if (nc != rmNotPainted) f |= rfPaintNC | ModeMethodBit(nc, true);
  if (NCRepaintAfter) f |= rfNCRepaintAfter;
  if (cl != rmNotPainted) f |= rfPaintClient | ModeMethodBit(cl, false);
  if (RedrawAfter) f |= rfRedrawAfter;
  return f;
}

// Creates the registry on first use. A paint procedure is kept only when its mode is 4, the one
// that calls it; otherwise null is stored.
void RegisterTERenderControl(const std::string& Name, uint32_t NCMode, uint32_t ClientMode, bool NCRepaintAfter,
                             bool RedrawAfter, TTEPaintProc NCProc, TTEPaintProc ClientProc) {
  if (!Registry) Registry = new TTERegControls;
  Registry->RegisterControl(Name, RenderFlagsFor(NCMode, ClientMode, NCRepaintAfter, RedrawAfter),
                            BaseMode(NCMode, true) == 4 ? NCProc : nullptr,
                            BaseMode(ClientMode, false) == 4 ? ClientProc : nullptr);
}

void RegisterTERenderControlModes(const std::string& Name, uint32_t NCMode, uint32_t ClientMode, bool NCRepaintAfter,
                                  bool RedrawAfter) {
  RegisterTERenderControl(Name, NCMode, ClientMode, NCRepaintAfter, RedrawAfter, nullptr, nullptr);
}

// The painter is chosen once, at registration. A version that cannot be read counts as 0 and
// selects PaintRichEditByMessages.
void RegisterRichEditRendering() {
  TTEPaintProc proc = GetFileMajorVersion("RICHED32.DLL") >= 5 ? &PaintRichEditClient : &PaintRichEditByMessages;
  RegisterTERenderControl("TCustomRichEdit", 2, 4, false, false, nullptr, proc);
}

TTERegControls* TERegControls() { return Registry; }

// Answers the most derived class whose own message list holds Message. 0 is no message to look
// for, and from 0xC000 upwards lie the numbers Windows hands out at run time to registered
// messages.
const TClassInfo* FindMessageHandlerClass(const TClassInfo* ClassType, unsigned Message) {
  if (Message == 0 || Message >= 0xC000) return nullptr;
  for (const TClassInfo* c = ClassType; c; c = c->Parent)
    if (std::find(c->Messages.begin(), c->Messages.end(), Message) != c->Messages.end()) return c;
  return nullptr;
}

// Completes flags that ask for a part to be painted but name no method; a part with a method or a
// paint copy is left alone. The client area is printed if some class handles WM_PRINT and painted
// by messages if not.
uint32_t AdjustRenderFlags(const TClassInfo* ClassType, uint32_t Flags) {
  bool ncOpen = (Flags & rfPaintNC) && !(Flags & (rfNCMethods | rfNCPaintCopy));
  bool clOpen = (Flags & rfPaintClient) && !(Flags & (rfClientMethods | rfClientPaintCopy));
  if (!ncOpen && !clOpen) return Flags;
  const TClassInfo* printClass = FindMessageHandlerClass(ClassType, WM_PRINT);
  if (clOpen) Flags |= printClass ? rfClientPrint : rfClientMessages;
  if (ncOpen) {
    const TClassInfo* ncClass = FindMessageHandlerClass(ClassType, WM_NCPAINT);
    if (!ncClass)
      Flags |= rfNCPrint;
    else if (SameText(ncClass->Name, "TWinControl"))
      Flags |= rfNCEmulated;
    else if (!printClass || !printClass->InheritsFrom(ncClass))
      Flags |= rfNCPrint | rfNCRepaintAfter;
    else
      Flags |= rfNCPrint;
  }
  return Flags;
}

// ---- Refresh codes -------------------------------------------------------

int RefreshCodeFor(bool NC, bool RD) {
  if (NC && RD) return -65;
  if (NC) return -33;
  if (RD) return -49;
  return -17;
}

// Undoes RefreshCodeFor. The code -17 gives false for both, which still differs from an unmarked
// control: it records that nothing needs refreshing.
void RefreshCodeMeaning(int Code, bool& NC, bool& RD) {
  NC = Code == -65 || Code == -33;
  RD = Code == -65 || Code == -49;
}

// A control whose window does not exist yet counts as unfocused.
static bool ControlFocused(TControl* Control) {
  auto* wc = dynamic_cast<TWinControl*>(Control);
  return wc && wc->HandleAllocated() && wc->Focused();
}

static void RefreshWanted(TControl* Control, uint32_t Flags, bool& NC, bool& RD) {
  NC = (Flags & rfNCRepaintAfter) != 0;
  RD = (Flags & rfRedrawAfter) != 0;
  if (ControlFocused(Control)) {
    NC = NC || (Flags & rfNCRepaintIfFocused);
    RD = RD || (Flags & rfRedrawIfFocused);
  }
}

// Parks the refresh code in HelpContext if that is 0, else in Tag, so the focus state at rendering
// time decides. With HelpContext 120 and Tag 0 the code goes to Tag. If both are in use, or
// HelpContext already holds a code, nothing is written and RefreshAfterTransition works the need
// out anew.
void MarkControlForRefresh(TControl* Control, const TTERegControl* Reg) {
  if (!Control) return;
  if ((Control->HelpContext != 0 && Control->Tag != 0) || IsRefreshCode(Control->HelpContext)) return;
  bool nc, rd;
  RefreshWanted(Control, Reg->Flags, nc, rd);
  int code = RefreshCodeFor(nc, rd);
  if (Control->HelpContext == 0)
    Control->HelpContext = code;
  else
    Control->Tag = code;
}

static uint32_t RegisteredFlags(TControl* Control) {
  TTERegControl reg(0, nullptr, nullptr);
  if (Registry) Registry->FindRegistration(Control->ClassInfo(), &reg);
  return AdjustRenderFlags(Control->ClassInfo(), reg.Flags);
}

// A window without a control gets fixed flags and no mark. For a control the flags are adjusted
// before marking, because AdjustRenderFlags may add rfNCRepaintAfter, which the mark has to
// include.
void GetControlRenderFlags(HWND Window, TWinControl* Control, TTERegControl* Reg) {
  if (!Control) {
    Reg->Flags = rfPaintNC | rfPaintClient | rfNCPrint | rfClientMessages;
    return;
  }
  if (Registry) Registry->FindRegistration(Control->ClassInfo(), Reg);
  Reg->Flags = AdjustRenderFlags(Control->ClassInfo(), Reg->Flags);
  MarkControlForRefresh(Control, Reg);
}

// Sends the repaints a window was marked for, then does the same for its child windows. Reading a
// code also resets its field to 0, the value it had before MarkControlForRefresh used it. Without
// a code the need is computed from the registration.
void RefreshAfterTransition(HWND Window) {
  if (!Window || !IsWindowVisible(Window)) return;
  bool nc = false, rd = false;
  TWinControl* control = TWinControl::FindControl(Window);
  if (control) {
    if (IsRefreshCode(control->HelpContext)) {
      RefreshCodeMeaning(control->HelpContext, nc, rd);
      control->HelpContext = 0;
    } else if (IsRefreshCode(control->Tag)) {
      RefreshCodeMeaning(static_cast<int>(control->Tag), nc, rd);
      control->Tag = 0;
    } else {
      RefreshWanted(control, RegisteredFlags(control), nc, rd);
    }
  }
  if (nc) SendMessageA(Window, WM_NCPAINT, 0, 0);
  // rd can be true only when a control was found, so control is not null here. If the control has
  // children, only the window itself is invalidated, since the loop below visits the child windows
  // one by one.
  if (rd)
    RedrawWindow(Window, nullptr, nullptr,
                 RDW_INVALIDATE | (control->ControlCount() > 0 ? RDW_NOCHILDREN : RDW_ALLCHILDREN));
  for (HWND c = GetWindow(Window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) RefreshAfterTransition(c);
}

// ---- DC state helpers ----------------------------------------------------

namespace {

// Keeps a DC's clip region and puts it back when the scope ends.
class SavedClip {
 public:
  // GetClipRgn answers 1 only if the DC has a clip region; otherwise the destructor removes
  // clipping altogether. The region is a copy in device units, so origin shifts made in between do
  // not displace it.
  explicit SavedClip(HDC dc) : FDC(dc), FRgn(CreateRectRgn(0, 0, 0, 0)) { FHad = GetClipRgn(dc, FRgn) == 1; }
  ~SavedClip() {
    SelectClipRgn(FDC, FHad ? FRgn : nullptr);
    DeleteObject(FRgn);
  }
  SavedClip(const SavedClip&) = delete;
  SavedClip& operator=(const SavedClip&) = delete;

 private:
  HDC FDC;
  HRGN FRgn;
  bool FHad;
};

// Moves a DC's window origin by (dx, dy) for the scope.
class OriginShift {
 public:
  // The shift is relative, so shifts can be nested and are undone in reverse order. Moving the
  // window origin by (-4, -23) makes logical (0, 0) land 4 pixels right of and 23 below its former
  // place.
  OriginShift(HDC dc, int dx, int dy) : FDC(dc), FX(dx), FY(dy) { OffsetWindowOrgEx(dc, dx, dy, nullptr); }
  ~OriginShift() { OffsetWindowOrgEx(FDC, -FX, -FY, nullptr); }
  OriginShift(const OriginShift&) = delete;
  OriginShift& operator=(const OriginShift&) = delete;

 private:
  HDC FDC;
  int FX, FY;
};

// Restores the DC to the saved level by its number, which also drops levels that a message handler
// saved later and left behind.
class SavedDC {
 public:
  explicit SavedDC(HDC dc) : FDC(dc), FId(SaveDC(dc)) {}
  ~SavedDC() { RestoreDC(FDC, FId); }
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;

 private:
  HDC FDC;
  int FId;
};

POINT DeviceOrigin(HDC dc) {
  POINT p{0, 0};
  LPtoDP(dc, &p, 1);
  return p;
}

POINT WindowBrushOrigin(HWND wnd) {
  POINT p{0, 0};
  HDC dc = GetDC(wnd);
  GetBrushOrgEx(dc, &p);
  ReleaseDC(wnd, dc);
  return p;
}

// Paints through a temporary device bitmap of w x h, then copies it to (0, 0).
template <class F>
void PaintThroughBitmap(HDC DC, int w, int h, F paint) {
  // paint gets a DC with its own origin and no clipping inherited from DC. The copy covers all of
  // w x h, including pixels that paint left untouched, but still obeys DC's clip region.
  TBitmap tmp;
  SetupBitmap(&tmp, nullptr, w, h, pfDevice);
  HDC tdc = tmp.Canvas()->Handle();
  paint(tdc);
  BitBlt(DC, 0, 0, w, h, tdc, 0, 0, SRCCOPY);
}

// Paints with the DC's brush origin aligned to where the window's would be.
template <class F>
void PaintWithBrushOrigin(HDC DC, HWND Window, F paint) {
  POINT bo = WindowBrushOrigin(Window);
  POINT dp = DeviceOrigin(DC);
  // Brush origins are in device units, so the device position of logical (0, 0) is added. A window
  // brush origin of (0, 0) and a DC whose origin sits at (4, 23) give (4, 23), and patterns start
  // at the same point of the window as on screen.
  SetBrushOrgEx(DC, bo.x + dp.x, bo.y + dp.y, nullptr);
  struct Back {
    HDC dc;
    POINT bo;
    ~Back() { SetBrushOrgEx(dc, bo.x, bo.y, nullptr); }
  } back{DC, bo};
  paint(DC);
}

}  // namespace

// ---- MDI -------------------------------------------------------------------

static TCustomForm* MainFormOf() { return Application ? Application->MainForm() : nullptr; }

// Looks only at forms that Application owns directly.
static bool AnyMDIChildMaximized() {
  if (!Application) return false;
  for (int i = 0; i < Application->ComponentCount(); ++i) {
    auto* f = dynamic_cast<TCustomForm*>(Application->Components(i));
    if (f && f->FormStyle == fsMDIChild && f->WindowState() == wsMaximized) return true;
  }
  return false;
}

// One maximized child puts every MDI child into this mode, whatever its own WindowState says,
// provided the main form is an MDI form.
bool IsMDIChildInMaximizedMode(TControl* Control) {
  auto* f = dynamic_cast<TCustomForm*>(Control);
  TCustomForm* main = MainFormOf();
  if (!f || f->FormStyle != fsMDIChild || !main || main->FormStyle != fsMDIForm) return false;
  return f->WindowState() == wsMaximized || AnyMDIChildMaximized();
}

bool IsMDIClientWithMaximizedChild(const std::string& ClassName) {
  return SameText(ClassName, "MDICLIENT") && AnyMDIChildMaximized();
}

bool IsMDIFormWithMaximizedChild(TControl* Control) {
  auto* f = dynamic_cast<TCustomForm*>(Control);
  return f && f->FormStyle == fsMDIForm && IsMDIClientWithMaximizedChild("MDICLIENT");
}

// ---- Painting methods ------------------------------------------------------

void GetClientPlacement(TWinControl* Control, HWND Window, bool MaximizedMDIChild, int& ClientWidth, int& ClientHeight,
                        TPoint& ClientOrigin) {
  // The origin is relative to the window's top-left corner. A maximized MDI child is rendered
  // without its frame, so only its BorderWidth separates the two corners.
  RECT cr;
  GetClientRect(Window, &cr);
  ClientWidth = cr.right - cr.left;
  ClientHeight = cr.bottom - cr.top;
  if (MaximizedMDIChild && Control)
    ClientOrigin = {Control->BorderWidth, Control->BorderWidth};
  else
    ClientOrigin = NonClientOffsetOf(Window);
}

// An MDI child with a window region on the systems tested prints into a temporary bitmap first;
// other windows print straight into DC.
void PrintWindowNonClient(HDC DC, TWinControl* Control, HWND Window) {
  auto* f = dynamic_cast<TCustomForm*>(Control);
  if (f && f->FormStyle == fsMDIChild && IsWindowsXPOrLater() && HasWindowRegion(Window)) {
    PaintThroughBitmap(DC, Control->Width(), Control->Height(),
                       [&](HDC tdc) { SendMessageA(Window, WM_PRINT, reinterpret_cast<WPARAM>(tdc), PRF_NONCLIENT); });
    return;
  }
  SendMessageA(Window, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_NONCLIENT);
}

// Double buffering is off while the messages run, so the control paints directly into the DC
// passed in wParam; the guard turns it on again even if a handler throws.
void PaintByMessages(HDC DC, TWinControl* Control, HWND Window) {
  bool wasBuffered = Control && Control->DoubleBuffered;
  if (wasBuffered) Control->DoubleBuffered = false;
  struct Back {
    TWinControl* c;
    bool on;
    ~Back() {
      if (on) c->DoubleBuffered = true;
    }
  } back{Control, wasBuffered};
  {
    // The DC state is restored between the two messages, so nothing the erasing handler selects
    // reaches WM_PAINT.
    SavedDC saved(DC);
    SendMessageA(Window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
  }
  SendMessageA(Window, WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
}

void PaintCopy(HDC DC, TWinControl* Control) {
  if (!Control) return;
  // The state bit tells the control's paint code that it is drawing a copy; the guard clears it on
  // every way out.
  Control->ControlState |= csPaintCopy;
  struct Back {
    TWinControl* c;
    ~Back() { c->ControlState &= ~csPaintCopy; }
  } back{Control};
  SendMessageA(Control->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
}

// The component layer has no OLE container controls, so there is never an
// object to draw.
void PaintOleControl(HDC, TWinControl*) {}

void PaintEmulatedFrame(HDC DC, TWinControl* Control, HWND Window) {
  if (!Control) return;
  PaintBevelFrame(Control, DC);
}

void PaintBevelFrame(TWinControl* Control, HDC DC) {
  HWND wnd = Control->Handle();
  {
    // Everything up to the end of this block works in window coordinates with the client area
    // clipped out. Leaving the block lifts that clip before the window prints its own frame on
    // top.
    SavedDC saved(DC);
    if (Control->BevelKind != bkNone || Control->BorderWidth > 0) {
      int cw, ch;
      TPoint co;
      GetClientPlacement(Control, wnd, false, cw, ch, co);
      ExcludeClipRect(DC, co.X, co.Y, co.X + cw, co.Y + ch);
      RECT r{co.X - Control->BorderWidth, co.Y - Control->BorderWidth, co.X + cw + Control->BorderWidth,
             co.Y + ch + Control->BorderWidth};
      if (Control->BevelKind != bkNone) {
        static const UINT inner[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
        static const UINT outer[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
        static const UINT kind[] = {0, 0, BF_SOFT, BF_FLAT};
        // The bevel's thickness: one BevelWidth for each of the two bevels present. With
        // BevelWidth 1 and both set, e is 2 and the rectangle grows by 2 on each enabled edge.
        int e = (Control->BevelInner != bvNone ? Control->BevelWidth : 0) +
                (Control->BevelOuter != bvNone ? Control->BevelWidth : 0);
        UINT edges = 0;
        if (Control->BevelEdges & beLeft) r.left -= e, edges |= BF_LEFT;
        if (Control->BevelEdges & beTop) r.top -= e, edges |= BF_TOP;
        if (Control->BevelEdges & beRight) r.right += e, edges |= BF_RIGHT;
        if (Control->BevelEdges & beBottom) r.bottom += e, edges |= BF_BOTTOM;
        LONG style = GetWindowLongA(wnd, GWL_STYLE);
        if (style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CYVSCROLL);
        if (style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CXHSCROLL);
        // BF_ADJUST shrinks r to the inside of the edge just drawn. The clip below uses that
        // result, so the fill colours the border without painting over the bevel.
        DrawEdge(DC, &r, inner[Control->BevelInner] | outer[Control->BevelOuter],
                 edges | kind[Control->BevelKind] | (Control->Ctl3D ? 0 : BF_MONO) | BF_ADJUST);
      }
      IntersectClipRect(DC, r.left, r.top, r.right, r.bottom);
      RECT all{0, 0, Control->Width(), Control->Height()};
      HBRUSH brush = CreateSolidBrush(ColorToRGB(Control->Brush()->Color));
      FillRect(DC, &all, brush);
      DeleteObject(brush);
    }
  }
  SavedDC saved(DC);
  PrintWindowNonClient(DC, Control, wnd);
}

// Rewriting the program's own import table is not done: a window that
// fetches its own DC is asked to paint into ours instead.
void PaintWithRedirectedDC(HDC DC, TWinControl* Control) {
  if (Control) PaintByMessages(DC, Control, Control->Handle());
}

void PaintNonClientWithRedirectedDC(HDC DC, HWND Window) {
  SendMessageA(Window, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_NONCLIENT);
}

// The flags are tested in a fixed order and the first match paints. rfClientProc without a
// procedure draws nothing, and so does the last branch.
void PaintClientArea(HDC DC, TWinControl* Control, HWND Window, const TTERegControl* Reg) {
  SavedDC saved(DC);
  uint32_t f = Reg->Flags;
  if (f & rfClientPrint)
    SendMessageA(Window, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_ERASEBKGND);
  else if (f & rfClientMessages)
    PaintByMessages(DC, Control, Window);
  else if (f & rfClientProc) {
    if (Reg->ClientProc) Reg->ClientProc(Control, DC);
  } else if (f & rfClientRedirected)
    PaintWithRedirectedDC(DC, Control);
  else
    PaintOleControl(DC, Control);
}

// Same scheme for the frame. The paint-copy branch is reached only when no method bit is left,
// which PaintWindowToDC arranges beforehand; with no flag at all the frame is emulated.
void PaintNonClientArea(HDC DC, TWinControl* Control, HWND Window, const TTERegControl* Reg) {
  SavedDC saved(DC);
  uint32_t f = Reg->Flags;
  if (f & rfNCPrint)
    PrintWindowNonClient(DC, Control, Window);
  else if (f & rfNCPrintThenNCPaint) {
    PrintWindowNonClient(DC, Control, Window);
    SendMessageA(Window, WM_NCPAINT, 0, reinterpret_cast<LPARAM>(DC));
  } else if (f & rfNCProc) {
    if (Control && Reg->NCProc) Reg->NCProc(Control, DC);
  } else if (f & rfNCRedirected) {
    PrintWindowNonClient(DC, Control, Window);
    PaintNonClientWithRedirectedDC(DC, Window);
  } else if (f & (rfNCPaintCopy | rfClientPaintCopy))
    PaintCopy(DC, Control);
  else
    PaintEmulatedFrame(DC, Control, Window);
}

// An inch has 1440 twips, so 96 pixels at 96 per inch give 1440. The product needs 64 bits:
// 9999999 * 1440 is 14399998560, while the quotient by 96, 149999985, fits an int again. A
// resolution of 0 answers 0.
int PixelsToTwips(int Value, int PixelsPerInch) {
  if (PixelsPerInch == 0) return 0;
  int64_t t = static_cast<int64_t>(Value) * 1440 / PixelsPerInch;
  return static_cast<int>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

void PaintRichEdit(TWinControl* Control, HDC DC, bool EraseBackground) {
  HWND wnd = Control->Handle();
  if (EraseBackground) {
    SavedDC saved(DC);
    SendMessageA(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
  }
  int lx = GetDeviceCaps(DC, LOGPIXELSX), ly = GetDeviceCaps(DC, LOGPIXELSY);
  FORMATRANGE range{};
  range.hdc = DC;
  range.hdcTarget = DC;
  // The text runs from the first character visible at the top-left corner to the end; -1 stands
  // for the end of the text.
  range.chrg.cpMax = -1;
  POINTL at{1, 1};
  range.chrg.cpMin = static_cast<LONG>(SendMessageA(wnd, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at)));
  POINTL p{0, 0};
  SendMessageA(wnd, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), range.chrg.cpMin);
  RECT f{};
  SendMessageA(wnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&f));
  range.rcPage = RECT{PixelsToTwips(f.left, lx), PixelsToTwips(f.top, ly), PixelsToTwips(f.right - 1, lx),
                      PixelsToTwips(f.bottom, ly)};
  int cw = Control->ClientWidth();
  ExcludeClipRect(DC, cw - 1, 0, cw, Control->ClientHeight());
  // A control that scrolls sideways does not wrap at its visible edge, so the formatting width is
  // made huge to keep its line breaks.
  if (GetWindowLongA(wnd, GWL_STYLE) & (WS_HSCROLL | ES_AUTOHSCROLL)) f.right = 9999999;
  // The extra 100 pixels at the bottom let a line that the lower edge cuts through still be
  // formatted.
  range.rc = RECT{PixelsToTwips(f.left, lx), PixelsToTwips(f.top, ly), PixelsToTwips(f.right, lx),
                  PixelsToTwips(f.bottom + 100, ly)};
  // EM_FORMATRANGE with a null range drops the control's cached formatting data, once before the
  // run and once after it.
  SendMessageA(wnd, EM_FORMATRANGE, 0, 0);
  POINT old;
  // Moves the output to where the first visible line starts on screen. With p.y = 1 nothing moves;
  // with p.y = -5, a line partly scrolled out, everything goes up by 6.
  OffsetViewportOrgEx(DC, 0, p.y - 1, &old);
  struct Back {
    HDC dc;
    POINT o;
    ~Back() { SetViewportOrgEx(dc, o.x, o.y, nullptr); }
  } back{DC, old};
  SendMessageA(wnd, EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&range));
  SendMessageA(wnd, EM_FORMATRANGE, 0, 0);
}

void PaintRichEditClient(TWinControl* Control, HDC DC) { PaintRichEdit(Control, DC, true); }

void PaintRichEditByMessages(TWinControl* Control, HDC DC) {
  HWND wnd = Control->Handle();
  SendMessageA(wnd, WM_PAINT, 0, 0);
  SendMessageA(wnd, WM_PRINT, reinterpret_cast<WPARAM>(DC), PRF_CLIENT | PRF_ERASEBKGND);
}

// The component layer publishes no frame object, so the frame is copied only
// inside a grid.
void PaintFramedRichEdit(TWinControl* Control, HDC DC) {
  // InitTERender registers this procedure for frame and client alike, so PaintWindowToDC calls it
  // once, in window coordinates. It therefore paints the frame first and moves to client
  // coordinates itself.
  TWinControl* parent = Control->Parent();
  bool inGrid = parent &&
                (ClassInheritsFromName(parent->ClassInfo(), "TCustomGrid") ||
                 ClassInheritsFromName(parent->ClassInfo(), "TwwRecordViewPanel")) &&
                !ControlFocused(Control);
  {
    SavedDC saved(DC);
    if (inGrid)
      PaintCopy(DC, Control);
    else
      PrintWindowNonClient(DC, Control, Control->Handle());
  }
  int cw, ch;
  TPoint co;
  GetClientPlacement(Control, Control->Handle(), false, cw, ch, co);
  OriginShift shift(DC, -co.X, -co.Y);
  SavedDC saved(DC);
  IntersectClipRect(DC, 0, 0, cw, ch);
  PaintRichEdit(Control, DC, true);
}

bool HasWindowRegion(HWND Window) {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn answers ERROR for a window without a region. The region handed in is only a
  // receiver and is deleted here.
  bool has = GetWindowRgn(Window, rgn) != ERROR;
  DeleteObject(rgn);
  return has;
}

// ---- Rendering windows -----------------------------------------------------

static void PaintChildWindows(HDC DC, HWND Window, HWND StopWindow, bool MaximizedMDIClient, const TPoint& ClientOrigin,
                              const TRect& Rect) {
  HWND c = GetWindow(Window, GW_CHILD);
  if (!c) return;
  // Bottom of the Z order first, so each sibling paints over those below.
  if (!MaximizedMDIClient) c = GetWindow(c, GW_HWNDLAST);
  // Reaching StopWindow ends the walk among its siblings, so neither it nor those above it are
  // painted.
  while (c && c != StopWindow) {
    if (IsWindowVisible(c)) {
      TRect r;
      TPoint p;
      if (!MaximizedMDIClient) {
        RECT wr;
        GetWindowRect(c, &wr);
        // Screen to client coordinates of Window, then to its window coordinates; finally Rect is
        // cut to the child and made relative to it. A child at (10, 20) to (60, 70) with
        // ClientOrigin (4, 23) lies at (14, 43) to (64, 93). Rect (0, 0, 50, 100) leaves (14, 43)
        // to (50, 93), which the child receives as (0, 0) to (36, 50).
        MapWindowPoints(nullptr, Window, reinterpret_cast<POINT*>(&wr), 2);
        OffsetRect(&wr, ClientOrigin.X, ClientOrigin.Y);
        p = {wr.left, wr.top};
        RECT in = Rect, out;
        if (!IntersectRect(&out, &wr, &in)) out = RECT{0, 0, 0, 0};
        OffsetRect(&out, -p.X, -p.Y);
        r = out;
      } else {
        r = Rect;
        p = {0, 0};
      }
      if (!r.IsEmpty()) {
        OriginShift shift(DC, -p.X, -p.Y);
        RenderWindowToDC(c, StopWindow, nullptr, DC, r, true, true);
      }
    }
    // With a maximized child only the topmost MDI child is drawn, since it covers the others.
    if (MaximizedMDIClient) break;
    c = GetWindow(c, GW_HWNDPREV);
  }
}

static void PaintWindowToDC(HDC DC, TWinControl* Control, HWND Window, TTERegControl* Reg, const TRect& Rect, int Width,
                            int Height, bool MaximizedMDIChild, bool MaximizedMDIClient, HWND StopWindow) {
  // A reference, so the choices made here reach PaintClientArea and PaintNonClientArea through
  // Reg.
  uint32_t& f = Reg->Flags;
  // A paint copy and the ordinary methods exclude each other. A focused control that has methods
  // for both parts uses them; in every other case the paint copy wins and the method bits go.
  if (f & (rfNCPaintCopy | rfClientPaintCopy)) {
    if ((f & rfNCMethods) && (f & rfClientMethods) && ControlFocused(Control))
      f &= ~(rfNCPaintCopy | rfClientPaintCopy);
    else
      f &= ~(rfNCMethods | rfClientMethods);
  }
  // One pass paints frame and client together, either because both use the same procedure or
  // because a paint copy draws the whole control.
  bool onePass =
      ((f & rfPaintNC) && (f & rfPaintClient) && Reg->NCProc && Reg->ClientProc && Reg->NCProc == Reg->ClientProc) ||
      (f & (rfNCPaintCopy | rfClientPaintCopy));
  int cw, ch;
  TPoint co;
  GetClientPlacement(Control, Window, MaximizedMDIChild, cw, ch, co);
  // Logical coordinates are client coordinates until the client pass has
  // run; without one they stay so for the rest of this window.
  struct OriginGuard {
    HDC dc;
    TPoint co;
    bool shifted = false;
    ~OriginGuard() {
      if (shifted) OffsetWindowOrgEx(dc, co.X, co.Y, nullptr);
    }
  } origin{DC, co};
  {
    SavedClip clip(DC);
    OffsetWindowOrgEx(DC, -co.X, -co.Y, nullptr);
    origin.shifted = true;
    if (!onePass && (f & rfPaintClient)) {
      IntersectClipRect(DC, 0, 0, cw, ch);
      if (f & rfClientTempBitmap)
        PaintThroughBitmap(DC, cw, ch, [&](HDC tdc) { PaintClientArea(tdc, Control, Window, Reg); });
      else
        PaintWithBrushOrigin(DC, Window, [&](HDC dc) { PaintClientArea(dc, Control, Window, Reg); });
      // Back to window coordinates, which the children's positions are based on. The clip to the
      // client area stays in force until the block ends, so children cannot paint over the frame.
      OffsetWindowOrgEx(DC, co.X, co.Y, nullptr);
      origin.shifted = false;
    }
    if (!(Control && ClassInheritsFromName(Control->ClassInfo(), "TOleControl")))
      PaintChildWindows(DC, Window, StopWindow, MaximizedMDIClient, co, Rect);
  }
  // Measured again because the messages sent during the client pass may have changed the window's
  // layout. A client area as large as the window means there is no frame to paint.
  int cw2, ch2;
  TPoint co2;
  GetClientPlacement(Control, Window, MaximizedMDIChild, cw2, ch2, co2);
  bool hasFrame = cw2 != Width || ch2 != Height;
  // A maximized MDI child sits at a negative position with its frame outside the parent. With Left
  // = -4 the origin moves by 4, so the frame's first column lands at -4, outside the picture.
  int mdx = MaximizedMDIChild && Control ? -Control->Left() : 0;
  int mdy = MaximizedMDIChild && Control ? -Control->Top() : 0;
  auto paintNC = [&](bool viaBitmap) {
    OriginShift mdi(DC, mdx, mdy);
    if (viaBitmap)
      PaintThroughBitmap(DC, Width, Height, [&](HDC tdc) { PaintNonClientArea(tdc, Control, Window, Reg); });
    else
      PaintWithBrushOrigin(DC, Window, [&](HDC dc) { PaintNonClientArea(dc, Control, Window, Reg); });
  };
  if (onePass) {
    paintNC((f & (rfNCTempBitmap | rfClientTempBitmap)) != 0);
  } else if ((f & rfPaintNC) && hasFrame) {
    SavedClip clip(DC);
    // Keeps the frame pass from overwriting the client area and the children already painted.
    ExcludeClipRect(DC, co2.X, co2.Y, co2.X + cw2, co2.Y + ch2);
    paintNC((f & rfNCTempBitmap) != 0);
  }
}

// DC's logical (0, 0) must be the window's top-left corner on entry, and Rect is in the same
// coordinates. The caller's clip region is put back at the end.
void RenderWindowToDC(HWND Window, HWND StopWindow, TWinControl* Control, HDC DC, const TRect& Rect, bool CheckVisible,
                      bool UseWindowRegion) {
  if (!Control) Control = TWinControl::FindControl(Window);
  std::string className;
  if (Control) {
    className = Control->ClassName();
  } else {
    char buf[64] = {};
    GetClassNameA(Window, buf, 64);
    className = buf;
  }
  // The engine's own window never shows in a rendering, nor what is on it.
  if (SameText(className, "TTERenderWindow")) return;
  bool maxMDIChild = false, maxMDIClient = false;
  if (Control) {
    maxMDIChild = IsMDIChildInMaximizedMode(Control);
    if (IsMDIFormWithMaximizedChild(Control)) {
      HWND client = FindWindowExA(Control->Handle(), nullptr, "MDICLIENT", nullptr);
      if (client) {
        // Takes the sunken edge off the live MDI client window while a child is maximized;
        // SWP_FRAMECHANGED makes the window recompute its frame at once.
        SetWindowLongA(client, GWL_EXSTYLE, GetWindowLongA(client, GWL_EXSTYLE) & ~WS_EX_CLIENTEDGE);
        SetWindowPos(client, nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
      }
    }
  } else {
    maxMDIClient = IsMDIClientWithMaximizedChild(className);
  }
  TTERegControl reg(0, nullptr, nullptr);
  GetControlRenderFlags(Window, Control, &reg);
  if (CheckVisible && !IsWindowVisible(Window)) return;
  SavedClip clip(DC);
  int w, h;
  RECT wr;
  // A maximized MDI child is measured by the client area it fills, not by its own larger
  // rectangle.
  if (maxMDIChild && GetParent(Window)) {
    GetClientRect(GetParent(Window), &wr);
  } else {
    GetWindowRect(Window, &wr);
  }
  w = wr.right - wr.left;
  h = wr.bottom - wr.top;
  // Clip to the window's shape.
  HRGN shape = CreateRectRgn(0, 0, w, h);
  if (UseWindowRegion && !maxMDIChild) {
    HRGN own = CreateRectRgn(0, 0, 0, 0);
    if (GetWindowRgn(Window, own) != ERROR) {
      DeleteObject(shape);
      shape = own;
    } else {
      DeleteObject(own);
    }
  }
  POINT dp = DeviceOrigin(DC);
  // Clip regions are in device units, so the shape is moved from window coordinates to where the
  // window lies in the DC.
  OffsetRgn(shape, dp.x, dp.y);
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  // Intersecting with the clip already set confines a child to what its parent may paint.
  if (GetClipRgn(DC, current) == 1) CombineRgn(shape, shape, current, RGN_AND);
  DeleteObject(current);
  // The DC takes a copy of the region, so the handle can be deleted right after.
  SelectClipRgn(DC, shape);
  DeleteObject(shape);
  if (!Rect.IsEmpty()) PaintWindowToDC(DC, Control, Window, &reg, Rect, w, h, maxMDIChild, maxMDIClient, StopWindow);
}

std::unique_ptr<TBitmap> RenderWindowToBitmap(HWND Window, HWND StopWindow, TWinControl* Control, TRect Rect,
                                              bool ClientCoordinates, bool UseWindowRegion, TPixelFormat PixelFormat) {
  auto bmp = std::make_unique<TBitmap>();
  SetupBitmap(bmp.get(), nullptr, Rect.Width(), Rect.Height(), PixelFormat);
  TCanvas* canvas = bmp->Canvas();
  canvas->Lock();
  HDC dc = canvas->Handle();
  struct Back {
    TCanvas* c;
    HDC dc;
    ~Back() {
      SelectClipRgn(dc, nullptr);
      SetWindowOrgEx(dc, 0, 0, nullptr);
      c->Unlock();
    }
  } back{canvas, dc};
  // Maps Rect's corner to pixel (0, 0) of the bitmap.
  SetWindowOrgEx(dc, Rect.Left, Rect.Top, nullptr);
  HRGN clip = CreateRectRgn(0, 0, Rect.Width(), Rect.Height());
  SelectClipRgn(dc, clip);
  DeleteObject(clip);
  // A hidden window, or one that is itself the stop window, leaves the bitmap as SetupBitmap made
  // it.
  if (Window != StopWindow && IsWindowVisible(Window)) {
    TPoint o{0, 0};
    if (ClientCoordinates && !IsMDIChildInMaximizedMode(Control))
      o = Control ? GetNonClientOffset(Control) : NonClientOffsetOf(Window);
    // Turns client coordinates into window coordinates and moves the origin by the same amount, so
    // the picture keeps its place. Rect at (10, 10) with an offset of (4, 23) becomes (14, 33),
    // and so does the origin; pixel (0, 0) still shows client point (10, 10).
    Rect = Bounds(Rect.Left + o.X, Rect.Top + o.Y, Rect.Width(), Rect.Height());
    OriginShift shift(dc, o.X, o.Y);
    RenderWindowToDC(Window, StopWindow, Control, dc, Rect, false, UseWindowRegion);
  }
  return bmp;
}

std::unique_ptr<TBitmap> RenderControlToBitmap(TControl* Control, const TRect& Rect, bool ClientCoordinates,
                                               bool UseWindowRegion, TPixelFormat PixelFormat) {
  auto* wc = dynamic_cast<TWinControl*>(Control);
  // Only a control with a window can be rendered; any other one gives a null pointer, which
  // callers have to expect.
  if (!wc) return nullptr;
  return RenderWindowToBitmap(wc->Handle(), nullptr, wc, Rect, ClientCoordinates, UseWindowRegion, PixelFormat);
}

// ---- Start-up ----------------------------------------------------------

void InitTERender() {
  DevicePixelFormat(true);
  InitCPUFeatures();
  // Starts from an empty registry, so registrations made before this call are lost and a program's
  // own must follow it.
  delete Registry;
  Registry = new TTERegControls;
  const uint32_t N = rmNotPainted, T = rmTempBitmap, F = rmRefreshIfFocused, C = rmPaintCopy;
  // General classes come first, because later entries are found first: a TCheckListBox has to meet
  // its own entry before that of TCustomListBox.
  RegisterTERenderControlModes("TControl", 2, 1, false, false);
  RegisterTERenderControlModes("TWinControl", 2, 1, false, false);
  RegisterTERenderControlModes("TCustomListBox", 2, 2, false, false);
  RegisterTERenderControlModes("TCheckListBox", 2, 2, false, true);
  RegisterTERenderControlModes("TAnimate", 2, 2, false, false);
  RegisterTERenderControlModes("TOleControl", N, 3 | T, true, true);
  RegisterRichEditRendering();
  RegisterTERenderControlModes("TdxInplaceEdit", 0 | C, 0 | C, false, false);
  RegisterTERenderControlModes("TCustomdxBarControl", 5, 1 | T, true, false);
  RegisterTERenderControlModes("TCustomdxTreeList", 5, 1 | T, true, false);
  RegisterTERenderControlModes("TcxGridSite", 2, 1 | T, false, false);
  RegisterTERenderControlModes("TwwDBGrid", 2, 1, false, false);
  RegisterTERenderControlModes("TwwCustomMaskEdit", 2, 1 | F, false, false);
  RegisterTERenderControl("TwwCustomRichEdit", 4, 4, false, false, &PaintFramedRichEdit, &PaintFramedRichEdit);
  RegisterTERenderControlModes("TWPRichText", 2, 0 | T, false, false);
  RegisterTERenderControlModes("TVirtualStringTree", 5, 2, false, false);
}

void DoneTERender() {
  delete Registry;
  // Null lets lookups skip the registry and a later registration create a new one.
  Registry = nullptr;
}
