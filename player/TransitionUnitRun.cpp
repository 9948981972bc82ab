// The effect factory and the runner of one slide change: the part of the
// transition unit that reaches into the effects engine.
#include <cstdint>
#include <memory>

#include "effects/TransEff.h"
#include "effects/teBlend.h"
#include "effects/teBlock.h"
#include "effects/teCircle.h"
#include "effects/teDiagon.h"
#include "effects/teDrip.h"
#include "effects/teFloat.h"
#include "effects/teFuse.h"
#include "effects/teIntrlc.h"
#include "effects/tePan.h"
#include "effects/tePush.h"
#include "effects/teRadial.h"
#include "effects/teRects.h"
#include "effects/teRoll.h"
#include "effects/teSlide.h"
#include "effects/teWFall.h"
#include "effects/teWipe.h"
#include "player/SlideShow.h"
#include "player/TransitionUnit.h"
#include "vcl/ExtCtrls.h"

using namespace vcl;

TTransition::TEffectFactory TTransition::EffectFactory = &TTransition::CreateEffect;

// The masked kinds that take the smoothing level, the row's style and
// sub-style, and (all but interlaced) Reversed.
template <class E>
static E* NewSmoothMasked(const TTransition& Settings, const TTransitionTableRow& Row, bool TakesReversed) {
  auto* e = new E(nullptr);
  if (TakesReversed) e->Reversed = Settings.Reversed;
  e->SetSmoothingLevel(Settings.Smoothing);
  e->SetStyle(static_cast<uint16_t>(Row.Style));
  e->SetSubStyle(static_cast<uint16_t>(Row.SubStyle));
  return e;
}

TTransitionEffect* TTransition::CreateEffect(const TTransition& Settings, TBitmap* PanPicture) {
  const TTransitionTableRow& row = TransitionRow(Settings.TransitionNumber);
  TTransitionEffect* e = nullptr;
  switch (row.Kind) {
    case ttBlend:
      e = new TBlendTransition(nullptr);
      break;
    case ttFuse: {
      auto* fuse = new TFuseTransition(nullptr);
      fuse->SetStyle(static_cast<uint16_t>(row.Style));
      fuse->Reversed = Settings.Reversed;
      e = fuse;
      break;
    }
    case ttPush:
      e = new TPushTransition(nullptr);
      e->Reversed = Settings.Reversed;
      e->SetDirection(Settings.Direction);
      break;
    case ttSlide: {
      auto* slide = new TSlideTransition(nullptr);
      slide->Reversed = Settings.Reversed;
      slide->SetDirection(Settings.Direction);
      slide->ElasticSrc = Settings.ElasticSrc;
      slide->ElasticDst = Settings.ElasticDst;
      slide->SlideOut = Settings.SlideOut;
      e = slide;
      break;
    }
    case ttWipe: {
      auto* wipe = new TWipeTransition(nullptr);
      wipe->Reversed = Settings.Reversed;
      wipe->SetDirection(Settings.Direction);
      wipe->SetBandWidth(Settings.BandWidth);
      e = wipe;
      break;
    }
    case ttBlock: {
      auto* block = new TBlockTransition(nullptr);
      block->SetBlockHeight(Settings.BlockHeight);
      block->SetBlockWidth(Settings.BlockWidth);
      block->Puzzle = Settings.Puzzle;
      block->Reversed = Settings.Reversed;
      block->Dual = Settings.Dual;
      block->SetStyle(static_cast<uint16_t>(row.Style));
      block->SetSubStyle(static_cast<uint16_t>(row.SubStyle));
      e = block;
      break;
    }
    case ttDrip:
      e = new TDripTransition(nullptr);
      e->Reversed = Settings.Reversed;
      e->SetDirection(Settings.Direction);
      break;
    case ttRoll: {
      auto* roll = new TRollTransition(nullptr);
      roll->SetDirection(Settings.Direction);
      roll->Size = Settings.BandWidth;
      roll->Use3D = Settings.ThreeD;
      roll->Unroll = Settings.Unroll;
      e = roll;
      break;
    }
    case ttDiagonal:
      e = NewSmoothMasked<TDiagonalTransition>(Settings, row, true);
      break;
    case ttCircle:
      e = NewSmoothMasked<TCircleTransition>(Settings, row, true);
      break;
    case ttInterlaced:
      e = NewSmoothMasked<TInterlacedTransition>(Settings, row, false);
      break;
    case ttRadial:
      e = NewSmoothMasked<TRadialTransition>(Settings, row, true);
      break;
    case ttWaterfall:
      e = new TWaterfallTransition(nullptr);
      e->SetDirection(Settings.Direction);
      break;
    case ttPan: {
      auto* pan = new TPanTransition(PanPicture, nullptr);
      pan->SetDirection(Settings.Direction);
      pan->Style = static_cast<uint8_t>(row.Style);
      e = pan;
      break;
    }
    case ttFloat: {
      auto* flt = new TFloatTransition;
      flt->SetDirection(Settings.Direction);
      flt->FloatRegion = Settings.Region;
      flt->Style = static_cast<uint8_t>(row.Style);
      e = flt;
      break;
    }
    case ttFlickerFree:
    default:
      e = new TFlickerFreeTransition(nullptr);
      break;
  }
  e->Milliseconds = Settings.Milliseconds;
  e->PassSetting = Settings.PassSetting;
  if (Settings.PassSetting != teOnePass) {
    TTEPass2OptionsType* o = e->Pass2Options();
    o->DistributedTime = Settings.Pass2DistributedTime;
    o->Reversed = Settings.Pass2Reversed;
    o->SolidColor = Settings.Pass2SolidColor;
    o->UseSolidColor = Settings.Pass2UseSolidColor;
  }
  return e;
}

// Overlapping the image and at most twice its width and height: at a screen's
// size still far below what GDI can make.
static bool WithinReach(const TRect& R, const TRect& Image) {
  const int64_t w = int64_t(R.Right) - R.Left, h = int64_t(R.Bottom) - R.Top;
  return !Intersection(R, Image).IsEmpty() && w <= 2 * int64_t(Image.Width()) && h <= 2 * int64_t(Image.Height());
}

static bool IsEffectClass(const TTransitionEffect* e, const char* name) {
  return e->ClassInfo()->InheritsFromName(name);
}

// Where R of the image comes from in NewPicture: the same place, except for
// a pan, whose wider or taller picture starts at the side it pans from.
TRect TTransition::PanSource(const TRect& R, TBitmap* NewPicture, TImage* Image) const {
  TRect q = R;
  if (TransitionType() != ttPan) return q;
  switch (Direction) {
    case tedRight:
    case tedDown:
      break;
    case tedUp:
      q.Top += NewPicture->Height() - Image->Height();
      q.Bottom += NewPicture->Height() - Image->Height();
      break;
    default:
      q.Left += NewPicture->Width() - Image->Width();
      q.Right += NewPicture->Width() - Image->Width();
      break;
  }
  return q;
}

int TTransition::Run(TBitmap* NewPicture, TImage* Image, const TSlide* Slide, TTEAbortQueryEvent OnAbortQuery,
                     const std::vector<uint8_t>& RandomList, int CheckInterval, TTEFrameEvent OnFrame,
                     TBitmap* OldPicture, bool ReleaseNewPicture) const {
  TTransition w;
  w.Assign(this);
  if (w.BlockHeight < 8) w.BlockHeight = 8;
  if (w.BlockWidth < 8) w.BlockWidth = 8;
  if (w.BandWidth < 8) w.BandWidth = 8;
  if (TransitionNumber == RandomTransitionNumber) w.TransitionNumber = DrawRandomTransition(RandomList);

  std::unique_ptr<TTransitionEffect> e(EffectFactory(w, NewPicture));
  e->OnAbortQuery = OnAbortQuery;
  if (CheckInterval > 0) e->AbortCheckInterval = CheckInterval;
  if (!e->SupportsTwoPasses() || IsEffectClass(e.get(), "TFlickerFreeTransition")) e->PassSetting = teOnePass;

  auto* flt = dynamic_cast<TFloatTransition*>(e.get());
  TRect r = Image->ClientRect();
  if (Slide && Slide->FRunTransitionRect.Right != 0 && !flt) r = Slide->FRunTransitionRect;
  // The show's rectangle is untrusted. One within reach of the image keeps
  // its geometry, so a picture or caption hanging off the slide animates as
  // drawn; beyond that only the image's part animates, since the rest would
  // reach GDI at any size.
  const TRect whole{0, 0, Image->Width(), Image->Height()};
  if (!WithinReach(r, whole)) r = Intersection(r, whole);
  if (r.IsEmpty()) {
    // Nothing to animate: the change is a cut to the whole new picture.
    Image->Canvas()->CopyRect(whole, NewPicture->Canvas(), PanSource(whole, NewPicture, Image));
    return 0;
  }

  // A float of style 1 passes through and ends on the picture it started
  // from, which goes back on the image afterwards.
  std::unique_ptr<TBitmap> saved;
  if (TransitionType() == ttFloat && flt && flt->Style == 1) {
    saved = std::make_unique<TBitmap>();
    if (OldPicture) saved->Assign(OldPicture);
    else saved->Assign(Image->Picture()->Bitmap());
  }

  const TRect q = PanSource(r, NewPicture, Image);
  // Composed frames take the old picture from OldPicture: no screen grab.
  e->FramesFollow = OldPicture != nullptr;
  if (TransitionType() == ttPan) {
    if (auto* pan = dynamic_cast<TPanTransition*>(e.get())) pan->ClipRect = r;
    e->Prepare(Image, whole);
  } else {
    e->Prepare(Image, r);
  }

  int frames = 0;
  auto release = [&] {
    e->UnPrepare();
    e.reset();
    if (saved) Image->Picture()->SetGraphic(saved.get());
  };
  try {
    Image->Canvas()->CopyRect(r, NewPicture->Canvas(), q);
    if (ReleaseNewPicture && !OldPicture && !dynamic_cast<TPanTransition*>(e.get())) NewPicture->SetSize(0, 0);
    if (e->Prepared()) {
      if (OldPicture) frames = e->ExecuteToFrames(OldPicture, NewPicture, OnFrame, CheckInterval);
      else e->Execute();
    }
  } catch (const EAbort&) {
    // A pass without steps ends with the silent abort; the new picture is in
    // place already, so the slide change goes on.
    release();
    return frames;
  } catch (...) {
    release();
    throw;
  }
  release();
  return frames;
}
