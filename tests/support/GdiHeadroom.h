// GDI object headroom: how many more GDI objects the process could create.
// A leak of N objects lowers it by N (GetGuiResources answers 0 under Wine).
#pragma once

int GdiHeadroom();
