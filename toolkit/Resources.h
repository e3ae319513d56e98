#pragma once
// The program's resources, compiled in from res/: the string table, images and image strips,
// text resources, dialog templates and menus.
//
// Layout of res/ (every file there is embedded; nothing needs listing):
//   strings/*.txt   the string table; one entry a line: <id> [<NAME>] "<text>" with C-style escapes
//                   escapes; '#' starts a comment line. Ids are unique across all files.
//   images/<NAME>.png (or .bmp)  images by name ("IDR_INFO_TIME") or number ("7501");
//                   markup reaches them as "res://<NAME>".
//   dialogs/<id>.dlg   dialog templates (see DialogTemplate.h)
//   menus/<id>.menu    menus and accelerator tables (see FrameWnd.h)
//   text/<NAME>        any other text resource

#include "platform/Window.h"
#include "toolkit/Draw.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <vector>

namespace toolkit {

// Registers the compiled-in resources; safe to call any number of times.
void InitResources();

// The string-table text of an id, or an empty text when the id has none.
QString LoadString(UINT id);
bool HasString(UINT id);
// The id of a named string-table entry ("IDS_VIEW_PVT"), 0 when unknown.
UINT StringId(const QString& name);

// An image by resource name or number; a null image when there is none.
QImage LoadImageResource(const QString& name);
// An image by markup source: "res://NAME" or a resource path ":/...".
QImage LoadImageSource(const QString& source);

QByteArray LoadTextResource(const QString& name);

// How many embedded images and text resources were decoded since the program started.
std::uint64_t ResourceDecodeCount();

// Problems found while reading the string table (duplicate ids, unreadable lines); empty when
// the table is sound.
const std::vector<QString>& StringTableProblems();

}  // namespace toolkit

// An image list cut from one strip: each image is one image-width slice, and pixels of the mask
// colour become transparent.
class CImageList {
 public:
  CImageList() = default;
  // Answers an empty list when the resource does not exist.
  CImageList(const QString& resource, int cx, int cy, COLORREF mask);
  CImageList(UINT resource, int cx, int cy, COLORREF mask);

  bool Create(const QImage& strip, int cx, int cy, COLORREF mask);
  int Add(const QPixmap& image);
  int GetImageCount() const { return static_cast<int>(m_images.size()); }
  QPixmap GetImage(int index) const;  // null pixmap outside the list
  QSize GetImageSize() const { return m_size; }

 private:
  std::vector<QPixmap> m_images;
  QSize m_size;
};
