#pragma once
// An image list made in one step from a bitmap strip: one image per image-width slice, the mask
// colour transparent.

#include "toolkit/Resources.h"

// The strip of the terminal and communication-log icons (17 images of 16 x 16).
inline constexpr UINT IDB_PANE_ICONS = 141;
inline constexpr COLORREF PANE_ICONS_MASK = 0xC0C0C0;  // RGB(192, 192, 192)

class CImageListEx : public CImageList {
 public:
  CImageListEx() = default;
  // The initial and grow counts are accepted for the callers' sake; the list takes every slice of
  // the strip and grows as images are added.
  CImageListEx(UINT bitmap, int cx, int cy, int initial, int grow, COLORREF mask);
};
