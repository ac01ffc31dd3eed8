// The XML document's streamed reader over any file: marks, encodings,
// chunk boundaries and the forward walk must stay inside the window.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/xml_document.h"

// Puts the input in a temporary file, because the streamed reader opens a path, then walks it
// forward, tries two path searches and reads the same file whole. It compares no results, so a
// fault shows only as a crash or a sanitizer report. Each exit after mkstemp succeeds unlinks the
// file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char path[] = "/tmp/kestro_xml_stream_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (size && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    unlink(path);
    return 0;
  }
  close(fd);
  CXmlDocument doc;
  if (doc.OpenFile(path, CXmlDocument::kFlagReadFile)) {
    int steps = 0;
    for (int type; (type = doc.FindNode()) != 0 && steps < 2048; ++steps) {
      doc.GetName();
      doc.GetAttribute("n");
      doc.GetElementPath();
      if (type == CXmlDocument::kNodeElement) {
        // The step number varies the action: elements at steps 0, 3, 6 give their text, at 1, 4, 7
        // are entered, at 2, 5, 8 give their markup.
        if (steps % 3 == 0)
          doc.GetText();
        else if (steps % 3 == 1)
          doc.EnterElement();
        else
          doc.GetElementMarkup();
      } else if (steps % 5 == 4) {
        doc.LeaveElement();
      }
    }
    doc.FindElement("//x[@n='1']");
    doc.FindElement("/a/b");
    doc.CloseFile();
  }
  std::string text;
  CXmlDocument::ReadTextFile(path, &text);
  unlink(path);
  return 0;
}
