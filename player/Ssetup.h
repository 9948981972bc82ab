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
