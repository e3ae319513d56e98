/*
 * Passes the strip, image size and mask on to CImageList's constructor.
 */
#include "controls/ImageListEx.h"

CImageListEx::CImageListEx(UINT bitmap, int cx, int cy, int /*initial*/, int /*grow*/, COLORREF mask)
    : CImageList(bitmap, cx, cy, mask) {}
