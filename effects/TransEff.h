// Transition effect framework: the effect base, the window laid over the
// target while an effect runs, the pass record, dirty rectangles, the plain
// cut, and the registry of effect classes. The frames path (ExecuteToFrames
// and the composition of frames) is in TransEffFrames.cpp.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "effects/TransEffTypes.h"
#include "effects/teChrono.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/SysUtils.h"

class TTransitionList;

// An effect's settings make the run impossible (a missing or unfit mask).
class ETransitionEffectError : public vcl::Exception {
  using vcl::Exception::Exception;
};

// The window over the target area. It never erases or paints by itself, so
// until an effect draws on it the screen keeps what was there.
class TTERenderWindow : public vcl::TCustomControl {
  VCL_DECLARE_CLASS(TTERenderWindow)
 public:
  explicit TTERenderWindow(vcl::TComponent* AOwner);
  // Shows the window without activating it and without a paint request.
  void ShowNoActivate();
  // The palette selected into its canvas for the current pass.
  HPALETTE Palette = nullptr;

 protected:
  void WndProc(vcl::TMessage& Message) override;
};

// The parameters of one animated pass.
class TTETransitionData : public vcl::TObject {
 public:
  TTETransitionData(int AWidth, int AHeight, vcl::TBitmap* AOldPicture, vcl::TBitmap* ANewPicture,
                    vcl::TBitmap* AWorkBitmap, vcl::TCanvas* ACanvas, vcl::TPixelFormat APixelFormat, bool ARealTime,
                    int AFramesPerSecond, TTEFrameEvent AOnFrame, vcl::TBitmap* AFrameBackground);
  // The canvas an effect draws its frames on.
  vcl::TCanvas* GetCanvas() const { return WorkBitmap ? WorkBitmap->Canvas() : Canvas; }

  vcl::TBitmap* WorkBitmap;
  vcl::TBitmap* OldPicture;
  vcl::TBitmap* NewPicture;
  // The target: the render window's canvas on screen, the stand-in frame
  // bitmap's canvas when frames are composed. The area is at its (0, 0).
  vcl::TCanvas* Canvas;
  int Width, Height;
  vcl::TPixelFormat PixelFormat;
  bool HighColor;
  bool RealTime;
  int FramesPerSecond;
  TTEFrameEvent OnFrame;
  int Frames = 0;
  vcl::TBitmap* FrameBackground;
};

// The rectangles a frame changed, painted one by one when there are two or
// more.
class TFCDirtyRects : public vcl::TObject {
 public:
  void AddRect(const vcl::TRect& R);
  int Count() const { return static_cast<int>(FList.size()); }
  vcl::TRect GetRect(int Index) const { return FList.at(static_cast<size_t>(Index)); }
  void SetRect(int Index, const vcl::TRect& R) { FList.at(static_cast<size_t>(Index)) = R; }
  void Clear() { FList.clear(); }

  bool ClipToBounds = false;
  bool AutoClear = true;
  vcl::TRect Bounds;

 private:
  std::vector<vcl::TRect> FList;
};

using TTEEffectDirections = uint16_t;  // bit n for direction n
constexpr TTEEffectDirections DirectionSet(std::initializer_list<TTEEffectDirection> ds) {
  TTEEffectDirections s = 0;
  for (auto d : ds) s = static_cast<TTEEffectDirections>(s | (1u << d));
  return s;
}

class TTransitionEffect : public vcl::TComponent {
  VCL_DECLARE_CLASS(TTransitionEffect)
 public:
  explicit TTransitionEffect(vcl::TComponent* AOwner = nullptr);
  ~TTransitionEffect() override;

  // Lays the render window over Rect (client coordinates of Control) and
  // takes the old picture; answers Prepared.
  bool Prepare(vcl::TControl* Control, const vcl::TRect& Rect);
  // Runs the prepared transition on screen and releases it.
  void Execute();
  void UnPrepare();
  // Runs the prepared transition as composed full-size frames (simulated
  // time), the area's pictures taken from OldFull and NewFull at TargetRect;
  // answers the number of frames.
  int ExecuteToFrames(vcl::TBitmap* OldFull, vcl::TBitmap* NewFull, TTEFrameEvent OnFrame, int FramesPerSecond);

  void Assign(const vcl::TPersistent* Source) override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  TTEEffectDirection Direction() const { return FDirection; }
  void SetDirection(TTEEffectDirection Value);
  TTEPass2OptionsType* Pass2Options() const { return FPass2Options.get(); }
  // Takes over Value; the options held before are freed.
  void SetPass2Options(TTEPass2OptionsType* Value);
  std::string Version() const;
  TTransitionList* TransitionList() const { return FTransitionList; }
  void SetTransitionList(TTransitionList* L);
  TTEEffectDirections AllowedDirections() const { return FAllowedDirections; }

  bool Prepared() const { return FPrepared; }
  bool Aborted() const { return FAborted; }
  const vcl::TRect& TargetRect() const { return FTargetRect; }
  const vcl::TRect& ControlRect() const { return FControlRect; }
  const vcl::TRect& ScreenRect() const { return FScreenRect; }
  vcl::TWinControl* Control() const { return FControl; }
  TTERenderWindow* RenderWindow() const { return FRenderWindow.get(); }
  vcl::TBitmap* OldPicture() const { return FOldPicture.get(); }

  virtual TTEEffectDirection GetReversedDirection() const;
  virtual int GetBitmapsWidth(int Width) const { return Width; }
  virtual vcl::TPixelFormat GetPixelFormat() const;
  virtual bool RenderOldWhenObscured() const { return true; }
  virtual std::string GetDescription() const { return ClassName(); }
  virtual std::string GetEditorClassName() const { return "TTransitionEffectEditor"; }
  virtual bool SupportsTwoPasses() const { return true; }
  virtual bool NeedNewPicture() const { return true; }
  virtual bool NeedOldPicture() const { return true; }
  virtual bool NeedWorkBitmap() const { return false; }
  virtual bool WorkOnOldPicture() const { return false; }

  // Set before Prepare when ExecuteToFrames follows: the old picture then
  // comes from the full old picture it is given, not from the screen.
  bool FramesFollow = false;
  bool AbortOnClick = false;
  bool AbortOnEscape = false;
  bool FlickerFreeWhenDisabled = false;
  TTEPassSettingType PassSetting = teOnePass;
  bool Reversed = false;
  int Milliseconds = 0;
  int AbortCheckInterval = 300;

  TTEAbortQueryEvent OnAbortQuery;
  vcl::TNotifyEvent OnAfterTransition;
  vcl::TNotifyEvent OnBeforeTransition;
  vcl::TNotifyEvent OnEndTransition;
  vcl::TNotifyEvent OnStartTransition;

  bool IsDisabled() const { return !FEnabled; }
  bool CanExecute() const { return FEnabled || FlickerFreeWhenDisabled; }
  int GetPasses() const;

 protected:
  // Animates one pass from Data's old to Data's new picture and leaves the
  // new picture on Data's target.
  virtual void DoExecute(TTETransitionData& Data) = 0;

  TTEEffectDirection GetDirectionToUse() const;
  bool IsReversed() const;
  bool IsObscured() const;
  // Copies the changed part of FrameBitmap to the pass's target and clears
  // the frame's rectangles.
  void PaintFrame();
  // Hands each frame drawn on the render window to the display before the
  // next one is drawn.
  void FrameOnScreen();
  void CheckAbort(bool RespectInterval);

  // Frames path: a full-size frame of the pass's background with the area,
  // taken from Source at the area's top-left, placed at TargetRect.
  void ComposeFrame(TTETransitionData& Data, vcl::TBitmap* Frame, vcl::TCanvas* Source);
  // A bitmap the size of the pass's background (of NewPicture without one).
  std::unique_ptr<vcl::TBitmap> NewFrameBitmap(const TTETransitionData& Data) const;
  // The canvas the pass's frames reach the target through (the render
  // window's on screen, the stand-in frame bitmap's otherwise).
  vcl::TCanvas* PassCanvas() const { return FPassCanvas; }
  // Selects the render window's palette into the pass's target.
  void SelectRenderPalette();
  // Frames path: the stand-in target starts empty; an effect that draws on
  // it or reads it back gives it its full size first.
  void SizeFramesTarget();

  // Seams for the frames path, in place of tests on effect classes.
  // The canvas a composed frame's area is read from.
  virtual vcl::TCanvas* FrameSourceCanvas(TTETransitionData& Data) { return Data.GetCanvas(); }
  // Whether the pass ends with a composed frame of the new picture.
  virtual bool ComposesFinalFrame() const { return true; }

  bool FAborted = false;
  bool FSecondPass = false;
  vcl::TBitmap* FrameBitmap = nullptr;
  vcl::TRect UnUpdateRect, UpdateRect;
  vcl::TRect PrevUpdateRect, PrevUnUpdateRect;
  TFCDirtyRects* DirtyRects = nullptr;
  TTEEffectDirections FAllowedDirections = DirectionSet({tedNone});
  bool BufferedPaint = true;
  // Frames path: the frames come from the work bitmap and nothing reads the
  // stand-in target, so PaintFrame leaves it alone.
  bool TargetUnread = false;
  std::unique_ptr<TTEChrono> AbortChrono;
  // The pass's target (Data.Canvas): what PaintFrame and the final frame reach.
  vcl::TCanvas* FPassCanvas = nullptr;

 private:
  friend class TTransitionList;
  // What ExecuteToFrames hands the run in place of the screen.
  struct FramesRun {
    vcl::TBitmap* OldFull;
    vcl::TBitmap* NewFull;
    TTEFrameEvent OnFrame;
    int FramesPerSecond;
    std::unique_ptr<vcl::TBitmap> Target;  // stands in for the render window
    int TargetWidth = 0, TargetHeight = 0;
    int Frames = 0;
  };
  FramesRun* FFrames = nullptr;  // the frames run under way
  // The work bitmap of a sequence: the effect's own, freed when the sequence
  // ends, or a picture of the run it works on.
  struct TWorkBitmap {
    std::unique_ptr<vcl::TBitmap> Own;
    vcl::TBitmap* Bitmap = nullptr;
  };
  bool PrepareWindow(vcl::TControl* Control, vcl::TRect Rect);
  void UnprepareWindow();
  void PreparePass2Picture();
  void Run(FramesRun* Frames);
  // The prepared run over the visible render window: the cut of a disabled
  // effect or the passes, then the window hidden.
  void RunPasses(FramesRun* Frames);
  void RunOnePass(FramesRun* Frames);
  void RunTwoPasses(FramesRun* Frames);
  TWorkBitmap SetupWorkBitmap(FramesRun* Frames);
  void RunPass(TTETransitionData& Data, FramesRun* Frames);
  std::unique_ptr<vcl::TBitmap> TakeOldPicture(FramesRun* Frames);
  std::unique_ptr<vcl::TBitmap> TakeNewPicture(FramesRun* Frames);
  std::unique_ptr<vcl::TBitmap> AreaOf(vcl::TBitmap* Full) const;
  // Fills Area with the area of Full in place when Area is the bitmap AreaOf
  // would make; false (and Area untouched) otherwise.
  bool RefillArea(vcl::TBitmap* Area, vcl::TBitmap* Full) const;
  std::unique_ptr<TTETransitionData> MakeRecord(vcl::TBitmap* Old, vcl::TBitmap* New, vcl::TBitmap* Work,
                                                FramesRun* Frames);
  void SelectPalette(vcl::TBitmap* Picture);
  void RestorePalette();
  vcl::TRect Widened(const vcl::TRect& R) const;
  void Fire(const vcl::TNotifyEvent& E) {
    if (E) E(this);
  }

  TTEEffectDirection FDirection = tedNone;
  bool FWindowPrepared = false;
  bool FPrepared = false;
  // Prepare left the old picture it would have taken to ExecuteToFrames.
  bool FOldPictureDue = false;
  bool FEnabled = true;
  TTransitionList* FTransitionList = nullptr;
  std::unique_ptr<vcl::TBitmap> FOldPicture;
  std::unique_ptr<vcl::TBitmap> FPass2Picture;
  std::unique_ptr<vcl::TBitmap> FNewPicture;
  vcl::TWinControl* FControl = nullptr;
  vcl::TRect FControlRect, FScreenRect, FTargetRect;
  std::unique_ptr<TTEPass2OptionsType> FPass2Options;
  uint32_t FSavedParentStyle = 0;
  std::unique_ptr<TTERenderWindow> FRenderWindow;
  HPALETTE FReplacedPalette = nullptr;
  bool FPaletteSelected = false;
};

extern bool TransitionInProgress;

// The plain cut: the new picture in one copy.
class TFlickerFreeTransition : public TTransitionEffect {
  VCL_DECLARE_CLASS(TFlickerFreeTransition)
 public:
  using TTransitionEffect::TTransitionEffect;
  vcl::TPixelFormat GetPixelFormat() const override { return vcl::pfDevice; }
  std::string GetDescription() const override { return "Flicker free cut"; }
  bool NeedOldPicture() const override { return false; }

 protected:
  void DoExecute(TTETransitionData& Data) override;
};

extern TFlickerFreeTransition* FlickerFreeInstance;

// ---- Registration and transition lists -------------------------------------

struct TTransitionEffectClass {
  const vcl::TClassInfo* Info;
  TTransitionEffect* (*Create)(vcl::TComponent* AOwner);
};

// Appends the class unless it is there already.
void RegisterTransitionEffect(const vcl::TClassInfo* Info, TTransitionEffect* (*Create)(vcl::TComponent*));
template <class T>
void RegisterTransitionEffect() {
  RegisterTransitionEffect(T::StaticClassInfo(), [](vcl::TComponent* o) -> TTransitionEffect* { return new T(o); });
}
const std::vector<TTransitionEffectClass>& TransitionEffectClasses();
// The registered class of that name (any case), or nullptr.
const TTransitionEffectClass* FindTransitionEffectClass(const std::string& Name);

class TTransitionList : public vcl::TComponent {
  VCL_DECLARE_CLASS(TTransitionList)
 public:
  explicit TTransitionList(vcl::TComponent* AOwner = nullptr);
  ~TTransitionList() override;
  void AddTransition(TTransitionEffect* E);
  void RemoveTransition(TTransitionEffect* E);
  // Calls Proc for each effect of the list whose owner is Root.
  void GetChildren(const std::function<void(vcl::TComponent*)>& Proc, vcl::TComponent* Root) const;
  std::string Version() const;
  int Count() const { return static_cast<int>(FTransitions.size()); }
  TTransitionEffect* Transitions(int i) const { return FTransitions.at(static_cast<size_t>(i)); }
  vcl::TControl* Editor = nullptr;

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  std::vector<TTransitionEffect*> FTransitions;
};

// The engine's start-up (display format, processor, painting registrations,
// effect classes, the shared cut) and shutdown; once each.
void InitTransitionEngine();
void DoneTransitionEngine();
