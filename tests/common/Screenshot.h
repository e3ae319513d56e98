#pragma once
// Where the screenshots of the window tests go, and how they are written. A PNG is made in memory
// and put in place whole (a temporary file renamed over the old one): copies of one test running at
// once, as a loaded machine runs them, never read a file another copy is still writing.
//
// Header only, for the test programs that have windows: the shared support library stays free of Qt.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSaveFile>
#include <QString>

#include <filesystem>
#include <string>
#include <system_error>

#include "tests/common/BuildTree.h"

// The build tree's "screenshots" folder (the temporary folder's outside a build), made when missing.
inline std::filesystem::path ScreenshotFolder() {
  const std::filesystem::path tree = BuildTreeFolder();
  const std::filesystem::path folder = (tree.empty() ? std::filesystem::temp_directory_path() : tree) / "screenshots";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder;
}

// Writes the picture as a PNG of that name in the screenshots folder; the picture as the file
// holds it, or a null image when it could not be written.
inline QImage WriteScreenshot(const QImage& picture, const std::string& name) {
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) return {};
  QSaveFile file(QString::fromStdString((ScreenshotFolder() / name).string()));
  if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) return {};
  return QImage::fromData(png, "PNG");
}
