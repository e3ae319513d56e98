/*
 * Runs a dumper over a log held in memory and cuts its table into pieces that tests can compare.
 * The log goes through a temporary file, since dumpers read from a FILE, and the output is caught
 * in memory streams. RunDumper writes the header before the first ProcessNext and stops at the end
 * of the file or on a read error. The text then passes through Rows, Lines and Cells, in that
 * order.
 */
#include "tests/parsing/DumpTestSupport.h"

#include <cstdlib>
#include <stdexcept>

namespace {

// A memory stream that hands its text over when closed.
class MemoryOut {
 public:
  MemoryOut() : m_file(::open_memstream(&m_buffer, &m_size)) {
    if (!m_file) throw std::runtime_error("open_memstream failed");
  }
  // After Take the file is already closed and null, so the buffer alone is left to free.
  ~MemoryOut() {
    if (m_file) std::fclose(m_file);
    std::free(m_buffer);
  }
  std::FILE* File() const { return m_file; }
  // The buffer and size are final once the stream is closed, so the copy comes after fclose. Call
  // it once.
  std::string Take() {
    std::fclose(m_file);
    m_file = nullptr;
    return std::string(m_buffer, m_size);
  }

 private:
  // Members are initialized in this order. With m_file first, these two would be reset to null and
  // 0 after open_memstream had set them.
  char* m_buffer = nullptr;
  std::size_t m_size = 0;
  std::FILE* m_file;
};

}  // namespace

DumpOutput RunDumper(DumpMessageHandler& dumper, const Bytes& log, bool withGlonass) {
  std::FILE* in = std::tmpfile();
  if (!in) throw std::runtime_error("tmpfile failed");
  if (!log.empty()) std::fwrite(log.data(), 1, log.size(), in);
  std::rewind(in);
  MemoryOut out, glonass;
  if (withGlonass) dumper.SetGlonassFile(glonass.File());
  dumper.WriteHeader(out.File());
  while (!std::feof(in) && !std::ferror(in)) dumper.ProcessNext(in, out.File());
  std::fclose(in);
  // The GLONASS stream ends with this function, so the dumper must not keep the pointer.
  dumper.SetGlonassFile(nullptr);
  DumpOutput result;
  result.main = out.Take();
  result.glonass = glonass.Take();
  return result;
}

std::string Rows(const std::string& table, int headerLines) {
  std::size_t pos = 0;
  for (int i = 0; i < headerLines && pos != std::string::npos; ++i) {
    pos = table.find('\n', pos);
    if (pos != std::string::npos) ++pos;
  }
  return pos == std::string::npos ? std::string() : table.substr(pos);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A tab at the end gives a last empty cell, and an empty line gives one empty cell.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return cells;
}

Bytes Log(std::initializer_list<Bytes> frames) {
  Bytes log;
  for (const Bytes& frame : frames) logframes::Append(log, frame);
  return log;
}
