#pragma once
// The parse pass: walks libxml2's pull reader over the text and grows the tree.
// Internal to this library; callers use XmlDocument::Parse.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml/xml_tree.h"

struct _xmlTextReader;
struct _xmlError;

namespace korvalen {

// Result codes of a pass besides 0 (success or the parser's own stop).
inline constexpr int32_t kXmlMismatch = 1;       // end tag of another name, or a node after the wrapper
inline constexpr int32_t kXmlNoReader = -1;      // the reader could not be created
inline constexpr int32_t kXmlAttachFailed = -2;  // the reader refused the new input
inline constexpr int32_t kXmlNoName = -3;        // the reader gave no local name
inline constexpr int32_t kXmlNoValue = -4;       // the reader gave no value

class XmlTreeBuilder {
 public:
  XmlTreeBuilder();
  ~XmlTreeBuilder();
  XmlTreeBuilder(const XmlTreeBuilder&) = delete;
  XmlTreeBuilder& operator=(const XmlTreeBuilder&) = delete;

  // One pass over the UTF-8 `text` from byte `start` on, as the content of the wrapper
  // that `document` stands for, keeping the elements that `keep` accepts (all without
  // one), and handing each closed element to `done` (when given). The document must
  // already be emptied; a pass that breaks off empties it again and reads the text once
  // more up to the break. The text is let go once the pass is over.
  int32_t Build(QByteArray text, qsizetype start, const XmlElementFilter& keep, const XmlElementDone& done,
                XmlDocument& document);

  // Ends the pass under way at the next node read; see XmlDocument::StopPass.
  void StopPass() { stop_pass_ = true; }

  int32_t CreationResult = 0;

 private:
  bool LoadInput(QByteArray text, qsizetype start);
  void ReleaseInput();
  std::string_view Suffix() const;
  size_t InputSize() const;
  bool IsContinuationAt(size_t offset) const;
  static int ReadChunk(void* builder, char* buffer, int length);
  int32_t LineAt(size_t offset) const;
  int32_t ReadInput(XmlDocument& document);
  void CutBefore(size_t offset);
  size_t OffsetOf(int32_t line, int32_t column) const;
  int32_t ReadNodes(XmlBreak& stop);
  static void OnParserError(void* builder, _xmlError* error);
  int32_t OnStartElement();
  int32_t OnText();
  int32_t OnEndElement();
  void HandOver(XmlNode& element);
  const QString* LocalName();
  QString AttributeValue(std::string_view utf8);

  _xmlTextReader* reader_ = nullptr;
  // The reader's input: the wrapper's start tag, the text (up to a cut), then the
  // wrapper's end tag, or blanks after a cut. It is handed to the reader piece by piece,
  // so the text is read where it lies and never copied whole. Offsets count from the
  // start of this input.
  QByteArray text_;        // holds the caller's bytes while the pass runs
  std::string_view body_;  // the part of text_ that is read
  bool cut_ = false;
  size_t served_ = 0;  // bytes of the input handed to the reader so far
  XmlNode* current_ = nullptr;
  size_t crowded_at_ = 0;  // where the input was cut before a crowded element, or npos
  bool parser_failed_ = false;
  XmlBreak parser_error_;  // the parser's first fatal error of the pass
  int32_t parser_error_column_ = 0;
  bool before_wrapper_ = true;
  const XmlElementFilter* keep_ = nullptr;
  bool stop_pass_ = false;
  bool skip_subtree_ = false;  // the element just read was left out: step over its content
  const XmlElementDone* done_ = nullptr;
  // What `done` said of each element closed in the first reading of a broken text. The
  // second reading closes the same elements first, in the same order, and only lets them
  // go again, so that `done` never sees an element twice.
  std::vector<bool> handed_over_;
  size_t closed_ = 0;  // elements closed so far in this reading
  bool second_reading_ = false;
  struct KnownName {
    QByteArray Raw;  // the reader's bytes, to tell a reused address from a known name
    QString Local;
  };
  std::unordered_map<const void*, KnownName> names_;  // by the reader's address of the name
  struct BytesHash {
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
  };
  // Short values that recur (dates, levels, descriptions) share one string within a pass.
  std::unordered_map<std::string, QString, BytesHash, std::equal_to<>> values_;
};

}  // namespace korvalen
