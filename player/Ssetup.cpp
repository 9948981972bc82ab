/*
 * Loads and saves two global switches in the registry and lets the user edit them in a small
 * dialog. The globals sit between the two sides: a load fills them, the first activation copies
 * them to the check boxes, and OK copies the boxes back before saving. The strict loader lets a
 * read error through to its caller, while the tolerant one replaces each unreadable value with
 * true.
 */
#include "Ssetup.h"

#include "QVLB_Common.h"
#include "vcl/Registry.h"

bool Silent = true;
bool HideMouseCursor = true;

static const char* const kSection = "Settings";

void LoadSettings() {
  std::string key = ProgramKeyName();
  Silent = RegReadBool(kSection, "Silent", true, key);
  HideMouseCursor = RegReadBool(kSection, "HideMouseCursor", true, key);
}

// The try covers a single value, so a bad Silent entry does not stop HideMouseCursor from being
// read. Exceptions of other types still pass through.
static bool ReadOrDefault(const char* ident, bool def, const std::string& key) {
  try {
    return RegReadBool(kSection, ident, def, key);
  } catch (const vcl::ERegistryException&) {
    return def;
  }
}

void LoadSettingsTolerant() {
  std::string key = ProgramKeyName();
  Silent = ReadOrDefault("Silent", true, key);
  HideMouseCursor = ReadOrDefault("HideMouseCursor", true, key);
}

void SaveSettings() {
  std::string key = ProgramKeyName();
  RegWriteBool(kSection, "Silent", Silent, key);
  RegWriteBool(kSection, "HideMouseCursor", HideMouseCursor, key);
}

// The dialog ------------------------------------------------------------------

using namespace vcl;

VCL_IMPLEMENT_CLASS(TSetup, TForm)

TSetup::TSetup(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Screen Saver Setup");
  BorderStyle = bsDialog;
  BorderIcons = 0;
  Position = poScreenCenter;
  Font()->Name = "Arial";
  Font()->Height = -12;
  SetClientWidth(248);
  SetClientHeight(161);

  auto check = [this](const char* caption, int top) {
    auto* c = new TCheckBox(this);
    c->SetCaption(caption);
    c->SetBounds(59, top, 129, 17);
    c->SetParent(this);
    return c;
  };
  cbxSilent = check("Suppress Sound", 22);
  cbxSilent->Name = "cbxSilent";
  cbxHideMouseCursor = check("Hide Mouse Cursor", 63);
  cbxHideMouseCursor->Name = "cbxHideMouseCursor";

  OKButton = new TBitBtn(this);
  OKButton->Name = "OKButton";
  OKButton->SetKind(bkOK);
  OKButton->SetCaption("Ok");
  OKButton->SetBounds(35, 109, 73, 33);
  OKButton->SetParent(this);
  OKButton->OnClick = [this](TObject* s) { OKButtonClick(s); };

  CancelButton = new TBitBtn(this);
  CancelButton->Name = "CancelButton";
  CancelButton->SetKind(bkCancel);
  CancelButton->SetBounds(139, 109, 73, 33);
  CancelButton->SetParent(this);
  CancelButton->OnClick = [this](TObject* s) { CancelButtonClick(s); };

  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnActivate = [this](TObject* s) { FormActivate(s); };
  // Comes last because it fires OnCreate, which must be attached by then: FormCreate arms the flag
  // without which FormActivate would never load the settings.
  DoCreate();
}

void TSetup::FormCreate(TObject*) { FFirstActivate = true; }

void TSetup::FormActivate(TObject*) {
  // Later activations stop here, so switching away and back does not overwrite boxes the user has
  // changed but not yet saved.
  if (!FFirstActivate) return;
  FFirstActivate = false;
  LoadSettings();
  cbxSilent->SetChecked(Silent);
  cbxHideMouseCursor->SetChecked(HideMouseCursor);
}

void TSetup::OKButtonClick(TObject*) {
  Silent = cbxSilent->Checked();
  HideMouseCursor = cbxHideMouseCursor->Checked();
  SaveSettings();
  Close();
}

void TSetup::CancelButtonClick(TObject*) { Close(); }
