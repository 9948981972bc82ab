/*
 * Builds the slide picker in code and paints its cells. The constructor creates the controls and
 * hooks the events; showing the form fills the list from FSlideShow, selects FSelectedIndex and
 * lays everything out for the show's thumbnail size. The list then asks for each cell through
 * ImageListBoxDrawItem, which hands the slide to PaintSlideCell. Go writes the selection back to
 * FSelectedIndex. The list entries point at the show's slides, so the show must outlive their use
 * here.
 */
#include "GoToSlide.h"

#include <windows.h>

#include <algorithm>
#include <memory>

#include "vcl/SysUtils.h"

using namespace vcl;

VCL_IMPLEMENT_CLASS(TGoToSlideForm, TForm)

namespace {

// Starting size of the client area; FormResize later derives the height from the font and the
// thumbnails.
constexpr int DesignedClientWidth = 592;
constexpr int DesignedClientHeight = 191;
constexpr int ListLeft = 10;
constexpr int ListTop = 8;

void SetCellFont(TCanvas* Canvas) {
  Canvas->Font.Name = "Arial";
  Canvas->Font.SetSize(8);
}

// A one-pixel frame on the lines x1, y1 (in TopLeft) and x2, y2 (in
// BottomRight), both ends included.
void DrawFrame(TCanvas* Canvas, int x1, int y1, int x2, int y2, TColor TopLeft, TColor BottomRight) {
  // LineTo leaves out its end point, so each corner is painted by the line that starts there. The
  // top-right pixel thus takes the second colour, and the bottom-left one keeps the first, painted
  // at the start.
  Canvas->Pen.Color = TopLeft;
  Canvas->MoveTo(x1, y2);
  Canvas->LineTo(x1, y1);
  Canvas->LineTo(x2, y1);
  Canvas->Pen.Color = BottomRight;
  Canvas->LineTo(x2, y2);
  Canvas->LineTo(x1, y2);
}

}  // namespace

TGoToSlideForm::TGoToSlideForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "GoToSlideForm";
  SetCaption("Go To Slide...");
  BorderStyle = bsSingle;
  BorderIcons = biSystemMenu;
  FormStyle = fsStayOnTop;
  // The dialog opens over a full-screen show.
  Position = poScreenCenter;
  SetClientWidth(DesignedClientWidth);
  SetClientHeight(DesignedClientHeight);

  ImageListBox = new TListBox(this);
  ImageListBox->Name = "ImageListBox";
  ImageListBox->Style = lbOwnerDrawFixed;
  ImageListBox->ExtendedSelect = false;
  ImageListBox->SetColor(clBtnFace);
  ImageListBox->SetBounds(ListLeft, ListTop, DesignedClientWidth - 12, 131);
  // A provisional height, replaced in FormResize once the font can be measured.
  ImageListBox->SetItemHeight(114);
  // Created with columns already, so the first layout does not have to make
  // the window again.
  ImageListBox->SetColumns((DesignedClientWidth - 12) / FColumnWidth);
  ImageListBox->SetParent(this);
  ImageListBox->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState s) {
    ImageListBoxDrawItem(c, i, r, s);
  };

  // The form owns the buttons and frees them. Their top of 147 is provisional as well.
  auto button = [this](const char* name, TBitBtnKind kind, const char* caption, int left) {
    auto* b = new TBitBtn(this);
    b->Name = name;
    b->SetKind(kind);
    b->SetCaption(caption);
    b->SetBounds(left, 147, 75, 25);
    b->SetParent(this);
    return b;
  };
  BitBtn1 = button("BitBtn1", bkOK, "&Go", 209);
  BitBtn1->OnClick = [this](TObject* s) { BitBtn1Click(s); };
  BitBtn2 = button("BitBtn2", bkCancel, "Cancel", 308);

  // The handlers are attached after the controls exist, because FormResize uses the list and both
  // buttons, and before DoCreate, which fires OnCreate.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  DoCreate();
}

void TGoToSlideForm::FormCreate(TObject*) {
  FColumnWidth = 76;
  FThumbSize = 60;
}

// Refills the list at every showing, since the caller sets FSlideShow after construction. Without
// a show the list stays empty and the default sizes apply. The selection comes after the items
// because an index needs its item to exist.
void TGoToSlideForm::FormShow(TObject*) {
  TListBoxStrings* items = ImageListBox->Items();
  items->Clear();
  if (FSlideShow) {
    for (int i = 0; i < FSlideShow->SlideCount(); ++i)
      items->AddObject(FSlideShow->FSlides->Strings(i), FSlideShow->Slides(i));
    FColumnWidth = FSlideShow->FThumbnailSize + 16;
    FThumbSize = FSlideShow->FThumbnailSize;
  }
  ImageListBox->SetItemIndex(FSelectedIndex);
  FormResize(this);
}

// Stacks the list, the buttons and the form's lower edge from the top down. The result does not
// depend on the form's present height, so a resize caused by setting that height computes the same
// layout.
void TGoToSlideForm::FormResize(TObject*) {
  // The row's height follows the font's, which needs the list's window.
  if (!HandleAllocated()) return;
  TCanvas* c = ImageListBox->Canvas();
  SetCellFont(c);
  const int h = c->TextHeight("M");
  // The cell holds the thumbnail, two text lines and 26 pixels of margins: 60 + 2 * 14 + 26 = 114
  // for a text height of 14.
  const int itemHeight = FThumbSize + 2 * h + 26;
  ImageListBox->SetItemHeight(itemHeight);
  // The scroll bar takes its height from the list, so it is added to keep the row fully visible.
  const int listHeight = itemHeight + GetSystemMetrics(SM_CYHSCROLL);
  const int listWidth = ClientWidth() - 12;
  ImageListBox->SetBounds(ListLeft, ImageListBox->Top(), listWidth, listHeight);
  // The count of whole cells that fit: a width of 580 with columns of 76 gives 7.
  ImageListBox->SetColumns(listWidth / FColumnWidth);
  const int buttonTop = ImageListBox->Top() + listHeight + 8;
  BitBtn1->SetTop(buttonTop);
  BitBtn2->SetTop(buttonTop);
  SetClientHeight(buttonTop + BitBtn1->Height() + 6);
}

// Closing by the title bar leaves no mrOk, so it counts as a cancel.
void TGoToSlideForm::FormClose(TObject*, TCloseAction&) {
  if (ModalResult != mrOk) ModalResult = mrCancel;
}

void TGoToSlideForm::ImageListBoxDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState State) {
  if (Index < 0 || Index >= ImageListBox->Items()->Count()) return;
  const auto* slide = dynamic_cast<const TSlide*>(ImageListBox->Items()->Objects(Index));
  if (!slide) return;
  PaintSlideCell(ImageListBox->Canvas(), slide, Index, FSlideShow ? FSlideShow->FStyleSheet.get() : nullptr,
                 (State & odSelected) != 0, Rect);
}

// With nothing selected the dialog still answers mrOk, and FSelectedIndex keeps the value the
// caller gave.
void TGoToSlideForm::BitBtn1Click(TObject*) {
  if (ImageListBox->ItemIndex() >= 0) FSelectedIndex = ImageListBox->ItemIndex();
  ModalResult = mrOk;
}

// Cells ---------------------------------------------------------------------

std::string FitCellLabel(TCanvas* Canvas, const std::string& Label, int Width) {
  if (Canvas->TextWidth(Label) <= Width) return Label;
  // Start from the longest part of the name that leaves room for "...": a
  // name read from a damaged file may run to a million characters, and
  // measuring once per character removed would take minutes.
  int keep = 0;
  const int room = Width - Canvas->TextWidth("...");
  if (room > 0) {
    Canvas->RequiredState(TCanvas::csHandleValid | TCanvas::csFontValid);
    SIZE size{};
    GetTextExtentExPointA(Canvas->Handle(), Label.data(), static_cast<int>(Label.size()), room, &keep, nullptr,
                          &size);
  }
  // One character more than GDI counted is kept, and the loop below settles the fit by measuring
  // the text with its dots. If 5 characters of "Holiday" fit, it starts from "Holida..." and, when
  // that is too wide, removes the character before the dots.
  std::string s = Label.substr(0, std::min(Label.size(), static_cast<size_t>(std::max(keep, 0)) + 1)) + "...";
  // "..." alone ends it, whether or not it fits.
  for (size_t cut = s.size() - 3; cut > 0 && Canvas->TextWidth(s) > Width; --cut) s.erase(cut - 1, 1);
  return s;
}

void PaintSlideCell(TCanvas* Canvas, const TSlide* Slide, int Index, const TStyleSheet* StyleSheet, bool Selected,
                    const TRect& Rect) {
  if (!Canvas || !Slide) return;
  const int S = Slide->FSlideShow ? Slide->FSlideShow->FThumbnailSize : 60;
  const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;

  std::unique_ptr<TBitmap> thumb;
  int W = S, V = S;
  // A slide without a stored image keeps the S x S square for its frame and background.
  if (Slide->FImageIndex >= 0) {
    thumb = std::make_unique<TBitmap>();
    GetSlideThumbnail(Slide, thumb.get());
    W = thumb->Width();
    V = thumb->Height();
  }
  // The picture's top-left; it is W x V pixels.
  const int px = L + (R - L - W) / 2, py = T + (S + 10 - V) / 2;
  // N takes the name and C is the cell's face. In a 76 x 114 cell at the origin with S = 60, N is
  // (6, 66, 70, 108), C is (2, 2, 72, 110), and a 60 x 45 thumbnail sits at (8, 12).
  const TRect N(L + 6, T + S + 6, R - 6, B - 6);
  const TRect C(L + 2, T + 2, R - 4, B - 4);

  const TColor brushColor = Canvas->Brush.Color, penColor = Canvas->Pen.Color;
  const int penWidth = Canvas->Pen.Width;
  // Puts back colours and pen width but not the brush style or the font. The colour matters most,
  // as TextRect fills behind the text with it.
  auto restore = [&] {
    Canvas->Brush.Color = brushColor;
    Canvas->Pen.Color = penColor;
    Canvas->Pen.Width = penWidth;
  };
  Canvas->FillRect(C);
  SetCellFont(Canvas);
  Canvas->Pen.Width = 1;
  const TColor light = Selected ? clBtnHighlight : cl3DLight;
  DrawFrame(Canvas, C.Left - 1, C.Top - 1, C.Right, C.Bottom, light, clBtnShadow);
  // The colours are the reverse of the outer frame's, so the picture looks sunken in a raised
  // cell. The frame lies one pixel outside the picture.
  DrawFrame(Canvas, px - 1, py - 1, px + W, py + V, clBlack, light);
  restore();

  std::string label;
  if (!Slide->FileNamePart().empty()) {
    if (thumb) Canvas->Draw(px, py, thumb.get());
    label = Slide->FileNamePart();
  } else {
    // The style sheet is applied to a work copy, which supplies the background to paint while the
    // slide itself stays as it is.
    std::unique_ptr<TSlide> work = TSlide::CreateWorkCopy();
    work->ApplyStyleSheet(Slide, StyleSheet, false);
    TBitmap background;
    // A thumbnail size of 0 leaves no area to paint.
    if (W > 0 && V > 0) {
      background.SetSize(W, V);
      work->FBackground->Paint(background.Canvas(), W, V);
    }
    if (Slide->Spacer) {
      label = "(spacer)";
      Canvas->Brush.Color = clWhite;
      Canvas->Brush.Style = bsBDiagonal;
      Canvas->Pen.Color = clBlack;
      Canvas->Rectangle(px, py, px + W, py + V);
      restore();
      // The hatch would otherwise show behind the name and number, because restore leaves the
      // style alone.
      Canvas->Brush.Style = bsSolid;
    } else {
      label = "(blank)";
      Canvas->Draw(px, py, &background);
    }
  }

  label = FitCellLabel(Canvas, label, N.Width());
  Canvas->TextRect(N, N.Left + (N.Width() - Canvas->TextWidth(label)) / 2, N.Top, label);

  const int H = Canvas->TextHeight("M");
  // This rectangle overlaps the lower part of N, which TextRect fills, so the number has to be
  // drawn after the name.
  const TRect numberRect(L + 6, T + S + 8 + H, R - 6, B - 4);
  const std::string number = IntToStr(Index + 1);
  Canvas->TextRect(numberRect, numberRect.Left, numberRect.Top, number);

  const bool fore = Slide->FForeSound && Slide->FForeSound->Play_Sound;
  const bool back = Slide->FBackSound && Slide->FBackSound->Play_Sound;
  if (fore || back) {
    int x = numberRect.Left + Canvas->TextWidth(number + "  ");
    const std::string note(1, '\xAF');  // the sound symbol in Webdings
    Canvas->Font.Name = "Webdings";
    Canvas->Font.SetSize(12);
    Canvas->TextOut(x, numberRect.Top - 4, note);
    // The symbol's width is taken while Webdings is still selected; the letters after it use the
    // cell font again.
    x += Canvas->TextWidth(note);
    SetCellFont(Canvas);
    if (fore) {
      Canvas->TextOut(x, numberRect.Top - 2, "A");
      x += Canvas->TextWidth("A");
    }
    // B follows A when both sounds play, and takes its place when the foreground sound is off.
    if (back) Canvas->TextOut(x, numberRect.Top - 2, "B");
  }
}
