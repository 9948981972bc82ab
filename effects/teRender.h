// The engine's device, bitmap and screen services, and the rendering of
// windows into bitmaps by per-class painting methods.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

// ---- Display format -------------------------------------------------------

// Planes x bits per pixel of the screen; with Refresh read anew into the
// cache, else the cached value.
int DeviceBitsPerPixel(bool Refresh = false);
// pf15bit or pf16bit, by writing every green level to a compatible bitmap
// and counting the distinct levels read back.
vcl::TPixelFormat Detect15Or16Bit();
// The format for a depth; Sixteen is what a 16-bit display is taken to be.
vcl::TPixelFormat PixelFormatForDepth(int Bits, vcl::TPixelFormat Sixteen);
vcl::TPixelFormat DevicePixelFormat(bool Refresh = false);
bool IsPaletteDevice(bool Refresh = false);
bool IsHighColorDevice(bool Refresh = false);
// Replaces both caches (tests stand in for displays they do not have).
void SetDeviceFormatCache(int Bits, vcl::TPixelFormat Format);

int PixelFormatBits(vcl::TPixelFormat PixelFormat);
// Bytes of one row of Width pixels, padded to AlignmentBits (a power of two);
// 0 for pfDevice and pfCustom.
int BytesPerScanline(int Width, vcl::TPixelFormat PixelFormat, int AlignmentBits);
int BytesPerScanline(const vcl::TBitmap* Bitmap, vcl::TPixelFormat PixelFormat, int AlignmentBits);

// ---- Bitmaps and the screen ----------------------------------------------

// A logical palette of the system palette's entries; the caller owns it.
HPALETTE CreateSystemPalette();
// Format first (pf1bit monochrome; pf8bit takes Palette or a copy of the
// system palette), then width, then height. Palette is handed over in every
// format: another format deletes it.
void SetupBitmap(vcl::TBitmap* Bitmap, HPALETTE Palette, int Width, int Height, vcl::TPixelFormat PixelFormat);
// Row addressing of a bottom-up bitmap: made after one GDI flush, so that
// what GDI queued has reached the bits, then any row without another. Holds
// while nothing draws on the bitmap through GDI and its size stays. An
// empty bitmap has no rows.
class TBitmapRows {
 public:
  explicit TBitmapRows(vcl::TBitmap* Bitmap);
  uint8_t* Row(int Y) const { return FRow0 - static_cast<ptrdiff_t>(Y) * FRowBytes; }
  // Bytes of one row, padded to 32 bits; the row below lies that much lower.
  ptrdiff_t RowBytes() const { return FRowBytes; }

 private:
  uint8_t* FRow0 = nullptr;
  ptrdiff_t FRowBytes = 0;
};
// Where a windowed control's client area begins inside its window.
vcl::TPoint GetNonClientOffset(vcl::TControl* Control);
// SRCCOPY, with CAPTUREBLT where the version code says layered windows exist.
DWORD CaptureRasterOp(int VersionCode);
// A new bitmap holding what the screen shows in ScreenRect.
std::unique_ptr<vcl::TBitmap> CaptureScreenRect(const vcl::TRect& ScreenRect, vcl::TPixelFormat PixelFormat);
// A new bitmap filled with Color; clNone stands for the control's Color.
std::unique_ptr<vcl::TBitmap> CreateSolidBitmap(vcl::TControl* Control, int Width, int Height, vcl::TColor Color,
                                                HPALETTE Palette, vcl::TPixelFormat PixelFormat);
// Whether a visible window above Window (other than ExceptWindow) overlaps
// ScreenRect, or a parent window or the screen cuts part of it off.
bool IsWindowAreaObscured(HWND Window, HWND ExceptWindow, const vcl::TRect& ScreenRect);
// Realizes the palettes of Control and its visible children on a palette
// display: the first in the foreground, the rest in the background.
bool RealizeControlPalettes(vcl::TControl* Control, bool Background);

// ---- Windows version and processor -------------------------------------

// 0 Win32s, 1 Windows 95, 2 Windows 98, 3 Windows 98 SE, 4 NT 4, 5 Windows
// 2000, 6 Windows ME, 7 Windows XP, 8 Server 2003 and later, 9 other.
int WindowsVersionCodeOf(uint32_t PlatformId, uint32_t Major, uint32_t Minor, const char* CSDVersion);
int GetWindowsVersionCode();
bool IsWindowsXPOrLater();

// What the CPUID instruction answered; Works is false when it raised.
struct TCPUIDAnswers {
  bool Works = false;
  uint32_t MaxStandardLeaf = 0;
  char Vendor[13] = {};
  uint32_t Leaf1EAX = 0, Leaf1EDX = 0;
  uint32_t MaxExtendedLeaf = 0;
  uint32_t Ext1EDX = 0;
};
uint32_t CPUFeaturesFrom(const TCPUIDAnswers& A);
TCPUIDAnswers QueryCPUID();
uint32_t DetectCPUFeatures();
void InitCPUFeatures();
extern bool HasMMX;
extern bool HasMMXExtensions;
// Not part of the feature word: only the 16-byte pixel loops ask for it.
extern bool HasSSE2;

int GetFileMajorVersion(const std::string& FileName);
std::string GetTEVersion();

// ---- Painting methods and their registrations ----------------------------

using TTEPaintProc = void (*)(vcl::TWinControl* Control, HDC DC);

// Flag word bits of a registration.
enum : uint32_t {
  rfNCPrint = 0x1,
  rfNCPrintThenNCPaint = 0x2,
  rfNCEmulated = 0x4,
  rfNCProc = 0x8,
  rfNCRedirected = 0x10,
  rfClientPrint = 0x20,
  rfClientMessages = 0x40,
  rfClientOle = 0x80,
  rfClientProc = 0x100,
  rfClientRedirected = 0x200,
  rfNCMethods = 0x1F,
  rfClientMethods = 0x3E0,
  rfNCPaintCopy = 0x00400000,
  rfClientPaintCopy = 0x00800000,
  rfNCTempBitmap = 0x01000000,
  rfClientTempBitmap = 0x02000000,
  rfPaintNC = 0x04000000,
  rfPaintClient = 0x08000000,
  rfNCRepaintIfFocused = 0x10000000,
  rfRedrawIfFocused = 0x20000000,
  rfNCRepaintAfter = 0x40000000,
  rfRedrawAfter = 0x80000000,
};
// Mode modifiers of a registration.
enum : uint32_t {
  rmNotPainted = 0x80000000,
  rmTempBitmap = 0x40000000,
  rmRefreshIfFocused = 0x20000000,
  rmPaintCopy = 0x10000000,
  rmNCAccepted = 0x08000000,
};

class TTERegControl : public vcl::TObject {
 public:
  TTERegControl(uint32_t AFlags, TTEPaintProc ANCProc, TTEPaintProc AClientProc)
      : Flags(AFlags), NCProc(ANCProc), ClientProc(AClientProc) {}
  void AssignTo(TTERegControl* Target) const;
  uint32_t Flags;
  TTEPaintProc NCProc;
  TTEPaintProc ClientProc;
};

// Class name -> registration, newest first; owns the registrations.
class TTERegControls : public vcl::TStringList {
 public:
  ~TTERegControls() override;
  void RegisterControl(const std::string& Name, uint32_t Flags, TTEPaintProc NCProc, TTEPaintProc ClientProc);
  // The newest registration of ClassType or any of its ancestors; false and
  // Reg unchanged when there is none.
  bool FindRegistration(const vcl::TClassInfo* ClassType, TTERegControl* Reg) const;
  TTERegControl* Registration(int i) const { return static_cast<TTERegControl*>(Objects(i)); }
};

// The flag word of a registration.
uint32_t RenderFlagsFor(uint32_t NCMode, uint32_t ClientMode, bool NCRepaintAfter, bool RedrawAfter);
void RegisterTERenderControl(const std::string& Name, uint32_t NCMode, uint32_t ClientMode, bool NCRepaintAfter,
                             bool RedrawAfter, TTEPaintProc NCProc, TTEPaintProc ClientProc);
void RegisterTERenderControlModes(const std::string& Name, uint32_t NCMode, uint32_t ClientMode, bool NCRepaintAfter,
                                  bool RedrawAfter);
void RegisterRichEditRendering();
// The registry made by InitTERender (nullptr before).
TTERegControls* TERegControls();

// Nearest class of the ancestry, own class first, declaring a handler for
// Message.
const vcl::TClassInfo* FindMessageHandlerClass(const vcl::TClassInfo* ClassType, unsigned Message);
// Decides the methods a registration left open, by the handlers the class
// declares.
uint32_t AdjustRenderFlags(const vcl::TClassInfo* ClassType, uint32_t Flags);

// ---- Refresh codes -------------------------------------------------------

// A value whose bits other than 4..7 are all set.
inline bool IsRefreshCode(intptr_t V) { return (static_cast<int32_t>(V) | 0xF0) == -1; }
int RefreshCodeFor(bool NC, bool RD);  // -65, -33, -49 or -17
void RefreshCodeMeaning(int Code, bool& NC, bool& RD);

void GetControlRenderFlags(HWND Window, vcl::TWinControl* Control, TTERegControl* Reg);
void MarkControlForRefresh(vcl::TControl* Control, const TTERegControl* Reg);
// Repaints what asked for it after a transition and removes the codes,
// through Window and every child window.
void RefreshAfterTransition(HWND Window);

// ---- Rendering windows -----------------------------------------------------

// A new bitmap of Rect painted off-screen by the control and its child
// windows; nil for a control without a window.
std::unique_ptr<vcl::TBitmap> RenderControlToBitmap(vcl::TControl* Control, const vcl::TRect& Rect,
                                                    bool ClientCoordinates = true, bool UseWindowRegion = false,
                                                    vcl::TPixelFormat PixelFormat = vcl::pfDevice);
// StopWindow and the siblings above it are left out.
std::unique_ptr<vcl::TBitmap> RenderWindowToBitmap(HWND Window, HWND StopWindow, vcl::TWinControl* Control,
                                                   vcl::TRect Rect, bool ClientCoordinates, bool UseWindowRegion,
                                                   vcl::TPixelFormat PixelFormat);
void RenderWindowToDC(HWND Window, HWND StopWindow, vcl::TWinControl* Control, HDC DC, const vcl::TRect& Rect,
                      bool CheckVisible, bool UseWindowRegion);

bool IsMDIChildInMaximizedMode(vcl::TControl* Control);
bool IsMDIClientWithMaximizedChild(const std::string& ClassName);
bool IsMDIFormWithMaximizedChild(vcl::TControl* Control);

void GetClientPlacement(vcl::TWinControl* Control, HWND Window, bool MaximizedMDIChild, int& ClientWidth,
                        int& ClientHeight, vcl::TPoint& ClientOrigin);
void PaintClientArea(HDC DC, vcl::TWinControl* Control, HWND Window, const TTERegControl* Reg);
void PaintNonClientArea(HDC DC, vcl::TWinControl* Control, HWND Window, const TTERegControl* Reg);
void PrintWindowNonClient(HDC DC, vcl::TWinControl* Control, HWND Window);
void PaintByMessages(HDC DC, vcl::TWinControl* Control, HWND Window);
void PaintCopy(HDC DC, vcl::TWinControl* Control);
void PaintOleControl(HDC DC, vcl::TWinControl* Control);
void PaintEmulatedFrame(HDC DC, vcl::TWinControl* Control, HWND Window);
void PaintBevelFrame(vcl::TWinControl* Control, HDC DC);
void PaintWithRedirectedDC(HDC DC, vcl::TWinControl* Control);
void PaintNonClientWithRedirectedDC(HDC DC, HWND Window);

void PaintRichEdit(vcl::TWinControl* Control, HDC DC, bool EraseBackground);
void PaintRichEditClient(vcl::TWinControl* Control, HDC DC);
void PaintRichEditByMessages(vcl::TWinControl* Control, HDC DC);
void PaintFramedRichEdit(vcl::TWinControl* Control, HDC DC);
// Value x 1440 div PixelsPerInch, without overflow.
int PixelsToTwips(int Value, int PixelsPerInch);

bool HasWindowRegion(HWND Window);
bool ClassInheritsFromName(const vcl::TClassInfo* ClassType, const char* Name);

// ---- Start-up ----------------------------------------------------------

// The display format, the processor flags and the sixteen registrations, in
// that order; once, before any effect runs.
void InitTERender();
void DoneTERender();
