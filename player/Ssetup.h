// The two user settings and their registry storage.
#pragma once

extern bool Silent;           // suppress all sound
extern bool HideMouseCursor;  // hide the cursor while a show plays

// Raise the registry reader's error for a value of a non-string type.
void LoadSettings();
void SaveSettings();
// The start of a show reads the settings too, but a value of the wrong type
// there reads as the default rather than ending the program.
void LoadSettingsTolerant();

#include "vcl/Buttons.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// The settings dialog: the main form of the settings run mode. It loads the
// settings on its first activation; OK saves them, Cancel saves nothing.
class TSetup : public vcl::TForm {
  VCL_DECLARE_CLASS(TSetup)
 public:
  explicit TSetup(vcl::TComponent* AOwner);

  vcl::TCheckBox* cbxSilent;
  vcl::TCheckBox* cbxHideMouseCursor;
  vcl::TBitBtn* OKButton;
  vcl::TBitBtn* CancelButton;

  void FormCreate(vcl::TObject* Sender);
  void FormActivate(vcl::TObject* Sender);
  void OKButtonClick(vcl::TObject* Sender);
  void CancelButtonClick(vcl::TObject* Sender);

  bool FFirstActivate = false;
};
