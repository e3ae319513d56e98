/*
 * Serves strings, images and texts out of the data compiled into the program, and cuts image
 * strips into lists of pixmaps. The string table is parsed whole on the first lookup and only read
 * afterwards; images and texts are decoded one by one on demand into a cache that callers share
 * under one mutex. Each loader registers the resources before it touches a resource path, so
 * callers need no start-up step. CImageList gets a named strip through the image cache and masks
 * its own copy of it.
 */
#include "toolkit/Resources.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function and does not
// work inside one.
static void RegisterCompiledResources() { Q_INIT_RESOURCE(zelvior_res); }

namespace toolkit {

namespace {

struct StringTable {
  QHash<UINT, QString> texts;
  QHash<QString, UINT> ids;
  std::vector<QString> problems;
};

// Reads one quoted text with its escapes; answers false when the quotes do not close.
bool ReadQuoted(const QString& line, int pos, QString& out) {
  if (pos >= line.size() || line[pos] != '"') return false;
  for (int i = pos + 1; i < line.size(); ++i) {
    const QChar c = line[i];
    // Only blanks may follow the closing quote; other trailing text makes the whole line
    // unreadable.
    if (c == '"') return line.mid(i + 1).trimmed().isEmpty();
    // A backslash that ends the line has nothing to escape and is kept as text; the loop then runs
    // out without a closing quote and the line fails.
    if (c == '\\' && i + 1 < line.size()) {
      const QChar e = line[++i];
      if (e == 'n') out += '\n';
      else if (e == 't') out += '\t';
      else if (e == 'r') out += '\r';
      else out += e;
    } else {
      out += c;
    }
  }
  return false;
}

StringTable LoadTable() {
  InitResources();
  StringTable table;
  const QDir dir(":/strings");
  // Name order settles which of two entries with the same id comes first and is kept.
  for (const QString& file : dir.entryList({"*.txt"}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(file));
    if (!f.open(QIODevice::ReadOnly)) continue;
    int lineNo = 0;
    for (const QByteArray& raw : f.readAll().split('\n')) {
      ++lineNo;
      const QString line = QString::fromUtf8(raw).trimmed();
      if (line.isEmpty() || line.startsWith('#')) continue;
      const QString where = QString("%1:%2").arg(file).arg(lineNo);
      const int quote = line.indexOf('"');
      // Splits only what stands before the first quote, so spaces in the text do no harm: 12 NAME
      // "a b" gives the head 12, NAME.
      const QStringList head = line.left(quote < 0 ? line.size() : quote).split(' ', Qt::SkipEmptyParts);
      bool ok = false;
      const UINT id = head.isEmpty() ? 0 : head[0].toUInt(&ok);
      QString text;
      if (!ok || head.size() > 2 || quote < 0 || !ReadQuoted(line, quote, text)) {
        table.problems.push_back(where + ": unreadable string-table line");
        continue;
      }
      // The first definition stays. A repeated entry loses its name along with its text, because
      // names are registered only after this check.
      if (table.texts.contains(id)) {
        table.problems.push_back(QString("%1: string id %2 defined twice").arg(where).arg(id));
        continue;
      }
      table.texts.insert(id, text);
      if (head.size() == 2) table.ids.insert(head[1], id);
    }
  }
  return table;
}

const StringTable& Table() {
  // A local static is built once even when several threads arrive together; later calls read a
  // constant table, so the lookups take no lock.
  static const StringTable table = LoadTable();
  return table;
}

}  // namespace

void InitResources() {
  static const bool once = [] {
    RegisterCompiledResources();
    return true;
  }();
  (void)once;
}

QString LoadString(UINT id) { return Table().texts.value(id); }
bool HasString(UINT id) { return Table().texts.contains(id); }
UINT StringId(const QString& name) { return Table().ids.value(name, 0); }
const std::vector<QString>& StringTableProblems() { return Table().problems; }

namespace {

// Every embedded image and text is decoded once and kept: a gauge, a markup pane or a panel that
// asks again at each message or paint gets the same image (QImage shares its pixels) or bytes.
// Only what the compiled-in resources hold is kept, so what is kept is bounded by them. Windows of
// any thread may ask.
struct DecodedResources {
  QMutex mutex;
  QHash<QString, QImage> images;
  QHash<QString, QByteArray> texts;
  std::uint64_t decodes = 0;
};

DecodedResources& Decoded() {
  static DecodedResources decoded;
  return decoded;
}

// The image a source names ("res://NAME" or a resource path), decoded the first time it is asked
// for; a null image when there is none.
QImage DecodedImage(const QString& source) {
  InitResources();
  DecodedResources& decoded = Decoded();
  // Held through the decoding too, so two threads asking for the same image at once cause one
  // decode, not two.
  const QMutexLocker lock(&decoded.mutex);
  if (const auto found = decoded.images.constFind(source); found != decoded.images.constEnd()) return *found;
  QImage image;
  QStringList paths;
  if (source.startsWith("res://")) {
    for (const char* ext : {".png", ".bmp"}) paths << ":/images/" + source.mid(6) + ext;
  } else if (source.startsWith(":/")) {
    paths << source;
  }
  for (const QString& path : paths) {
    // A source without a file is never stored, so unknown names cannot make the cache grow.
    if (!QFile::exists(path)) continue;
    image = QImage(path);
    ++decoded.decodes;
    decoded.images.insert(source, image);
    break;
  }
  return image;
}

}  // namespace

QImage LoadImageResource(const QString& name) { return DecodedImage("res://" + name); }

QImage LoadImageSource(const QString& source) { return DecodedImage(source); }

QByteArray LoadTextResource(const QString& name) {
  InitResources();
  DecodedResources& decoded = Decoded();
  const QMutexLocker lock(&decoded.mutex);
  if (const auto found = decoded.texts.constFind(name); found != decoded.texts.constEnd()) return *found;
  QFile f(":/text/" + name);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray();
  const QByteArray text = f.readAll();
  ++decoded.decodes;
  decoded.texts.insert(name, text);
  return text;
}

std::uint64_t ResourceDecodeCount() {
  DecodedResources& decoded = Decoded();
  const QMutexLocker lock(&decoded.mutex);
  return decoded.decodes;
}

}  // namespace toolkit

CImageList::CImageList(const QString& resource, int cx, int cy, COLORREF mask) {
  Create(toolkit::LoadImageResource(resource), cx, cy, mask);
}

CImageList::CImageList(UINT resource, int cx, int cy, COLORREF mask)
    : CImageList(QString::number(resource), cx, cy, mask) {}

bool CImageList::Create(const QImage& strip, int cx, int cy, COLORREF mask) {
  m_images.clear();
  m_size = QSize(cx, cy);
  if (strip.isNull() || cx <= 0 || cy <= 0) return false;
  QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
  // COLORREF keeps red in the lowest byte, QRgb in the third: mask 0x000080FF becomes 0xFFFF8000.
  const QRgb maskRgb = qRgb(mask & 0xFF, (mask >> 8) & 0xFF, (mask >> 16) & 0xFF);
  for (int y = 0; y < argb.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(argb.scanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if ((row[x] & 0xFFFFFF) == (maskRgb & 0xFFFFFF)) row[x] = 0;
    }
  }
  // Only whole slices count: a strip 50 wide with cx 16 gives three images, at 0, 16 and 32, and
  // the last 2 columns are dropped.
  for (int x = 0; x + cx <= argb.width(); x += cx) {
    m_images.push_back(QPixmap::fromImage(argb.copy(x, 0, cx, std::min(cy, argb.height()))));
  }
  return true;
}

int CImageList::Add(const QPixmap& image) {
  m_images.push_back(image);
  return static_cast<int>(m_images.size()) - 1;
}

QPixmap CImageList::GetImage(int index) const {
  if (index < 0 || index >= GetImageCount()) return QPixmap();
  return m_images[static_cast<size_t>(index)];
}
