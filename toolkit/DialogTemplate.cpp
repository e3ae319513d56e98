/*
 * Turns the line-based text of a dialog template into a DialogTemplate, or into nothing plus a
 * reason. LoadDialogTemplate reads the resource named after the id and hands its text to
 * ParseDialogTemplate, which has Tokenize split each line and then chooses by the first word. The
 * dialog line must come before the font, style and control lines. The first bad line ends the
 * parse, so a caller never gets a half-filled template.
 */
#include "toolkit/DialogTemplate.h"

#include "toolkit/Resources.h"

#include <QFile>

namespace {

const QStringList kKinds = {"static", "icon",  "edit",     "button", "defbutton", "check", "radio", "groupbox", "combo",
                            "listbox", "list", "report", "progress", "slider", "ipaddress", "tree",  "browse", "custom"};

// Splits a line into words; a double-quoted text is one word (with \" and \\ escapes).
bool Tokenize(const QString& line, QStringList& out, std::vector<bool>& quoted) {
  int i = 0;
  while (i < line.size()) {
    if (line[i].isSpace()) {
      ++i;
      continue;
    }
    QString word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          const QChar e = line[i + 1];
          word += e == 'n' ? QChar('\n') : e == 't' ? QChar('\t') : e;
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          word += line[i++];
        }
      }
      if (!closed) return false;
      // Runs parallel to the words, so the parser can insist on quotes: an empty caption written
      // "" still counts as a word.
      quoted.push_back(true);
    } else {
      while (i < line.size() && !line[i].isSpace()) word += line[i++];
      // Quotes inside a bare word do not hold it together: an option with spaces must be quoted
      // whole, as "items=a b|c".
      quoted.push_back(false);
    }
    out.push_back(word);
  }
  return true;
}

bool ToInt(const QString& s, int& v) {
  bool ok = false;
  v = s.toInt(&ok);
  return ok;
}

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const QString& text, QString* error) {
  DialogTemplate t;
  bool haveHeader = false;
  int lineNo = 0;
  // Holds lineNo by reference, so the message names the line being read when it is called.
  auto fail = [&](const QString& why) -> std::optional<DialogTemplate> {
    if (error) *error = QString("line %1: %2").arg(lineNo).arg(why);
    return std::nullopt;
  };
  for (const QString& raw : text.split('\n')) {
    ++lineNo;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    QStringList w;
    std::vector<bool> quoted;
    if (!Tokenize(line, w, quoted)) return fail("unclosed quote");
    const QString head = w[0];
    if (head == "dialog") {
      int id = 0, width = 0, height = 0;
      if (w.size() != 5 || !ToInt(w[1], id) || !quoted[2] || !ToInt(w[3], width) || !ToInt(w[4], height) || width <= 0 || height <= 0) {
        return fail("expected: dialog <id> \"<caption>\" <width> <height>");
      }
      t.id = static_cast<UINT>(id);
      t.caption = w[2];
      t.size = QSize(width, height);
      haveHeader = true;
    } else if (!haveHeader) {
      return fail("the first line must be the dialog line");
    } else if (head == "font") {
      if (w.size() != 3 || !quoted[1] || !ToInt(w[2], t.fontPoints) || t.fontPoints <= 0) return fail("expected: font \"<face>\" <points>");
      t.fontFace = w[1];
    } else if (head == "style") {
      t.style = w.mid(1);
    } else if (kKinds.contains(head)) {
      DialogControl c;
      c.kind = head;
      int id = 0, x = 0, y = 0, cw = 0, ch = 0;
      if (w.size() < 7 || !ToInt(w[1], id) || !ToInt(w[2], x) || !ToInt(w[3], y) || !ToInt(w[4], cw) || !ToInt(w[5], ch) || !quoted[6]) {
        return fail("expected: <kind> <id> <x> <y> <width> <height> \"<text>\" [options]");
      }
      // An id of -1 becomes the largest UINT, the value the duplicate check below compares with.
      c.id = static_cast<UINT>(id);
      c.rect = QRect(x, y, cw, ch);
      c.text = w[6];
      for (int i = 7; i < w.size(); ++i) {
        // Splits at the first equals sign: range=0,100 gives key range and value 0,100, and the
        // value may hold further equals signs. A word that starts with one is kept as a flag.
        const int eq = w[i].indexOf('=');
        if (eq > 0) c.values[w[i].left(eq)] = w[i].mid(eq + 1);
        else c.flags.push_back(w[i]);
      }
      if (c.values.count("anchor")) {
        const QStringList a = c.Value("anchor").split(',');
        bool ok = a.size() == 4;
        for (const QString& v : a) {
          bool good = false;
          const double d = v.toDouble(&good);
          // A failed conversion yields 0, which lies in the range, so good has to be tested too.
          ok = ok && good && d >= 0 && d <= 1;
        }
        if (!ok) return fail("anchor needs four numbers from 0 to 1");
      }
      // Ids 0 and -1 may repeat; any other must be unique in its template.
      if (c.id != static_cast<UINT>(-1) && c.id != 0) {
        for (const DialogControl& other : t.controls) {
          if (other.id == c.id) return fail(QString("control id %1 used twice").arg(c.id));
        }
      }
      t.controls.push_back(c);
    } else {
      return fail(QString("unknown line kind '%1'").arg(head));
    }
  }
  // Reached without a header only when the text holds nothing but blank lines and comments.
  if (!haveHeader) return fail("no dialog line");
  return t;
}

std::optional<DialogTemplate> LoadDialogTemplate(UINT id, QString* error) {
  toolkit::InitResources();
  QFile f(QString(":/dialogs/%1.dlg").arg(id));
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QString("no dialog template %1").arg(id);
    return std::nullopt;
  }
  QString why;
  auto t = ParseDialogTemplate(QString::fromUtf8(f.readAll()), &why);
  if (!t) {
    if (error) *error = QString("dialog template %1, %2").arg(id).arg(why);
    return std::nullopt;
  }
  // The id is written twice, in the file name and in the dialog line: 100.dlg that begins with
  // dialog 101 is refused.
  if (t->id != id) {
    if (error) *error = QString("dialog template file %1 holds dialog %2").arg(id).arg(t->id);
    return std::nullopt;
  }
  return t;
}
