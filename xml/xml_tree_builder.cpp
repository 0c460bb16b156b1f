#include "xml/xml_tree_builder.h"

#include "xml/crowded_element.h"
#include "xml/utf8_text.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvalen {
namespace {

// No network, no DTD loading, no entity substitution, and nothing reported on the side:
// a broken feed is a result, never a line on stderr. Blanks between elements are no text
// of the tree, so the parser drops them rather than hand each over as a node.
constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS;

constexpr char kWrapperOpen[] = "<root>";
constexpr char kWrapperClose[] = "</root>";
constexpr size_t kOpenSize = sizeof kWrapperOpen - 1;
constexpr size_t kCloseSize = sizeof kWrapperClose - 1;
// More than a few of the reader's chunks (512 bytes) of blanks after a cut.
constexpr qsizetype kRunOut = 2048;

void IgnoreStructured(void*, xmlErrorPtr) {}
void IgnoreGeneric(void*, const char*, ...) {}

// Some libxml2 paths report through the thread's global handlers instead of the reader's.
class GlobalErrorSilencer {
 public:
  GlobalErrorSilencer()
      : generic_(xmlGenericError),
        generic_context_(xmlGenericErrorContext),
        structured_(xmlStructuredError),
        structured_context_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, IgnoreGeneric);
    xmlSetStructuredErrorFunc(nullptr, IgnoreStructured);
  }
  ~GlobalErrorSilencer() {
    xmlSetGenericErrorFunc(generic_context_, generic_);
    xmlSetStructuredErrorFunc(structured_context_, structured_);
  }
  GlobalErrorSilencer(const GlobalErrorSilencer&) = delete;
  GlobalErrorSilencer& operator=(const GlobalErrorSilencer&) = delete;

 private:
  xmlGenericErrorFunc generic_;
  void* generic_context_;
  xmlStructuredErrorFunc structured_;
  void* structured_context_;
};

QString FromUtf8(std::string_view utf8) {
  return Utf8ToString(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string_view ViewOf(const xmlChar* utf8) { return reinterpret_cast<const char*>(utf8); }

QString LocalPart(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return FromUtf8(colon != nullptr ? colon + 1 : name);
}

// Bounds on the shared values, so that a feed of unique values costs little extra.
constexpr size_t kMaxSharedLength = 64;
constexpr size_t kMaxSharedValues = 8192;

}  // namespace

XmlTreeBuilder::XmlTreeBuilder() {
  xmlInitParser();
  GlobalErrorSilencer silencer;
  reader_ = xmlReaderForMemory(kWrapperOpen, 0, nullptr, "UTF-8", kReaderOptions);
  if (reader_ == nullptr) CreationResult = kXmlNoReader;
}

XmlTreeBuilder::~XmlTreeBuilder() {
  if (reader_ != nullptr) xmlFreeTextReader(reader_);
}

int32_t XmlTreeBuilder::Build(QByteArray text, qsizetype start, const XmlElementFilter& keep,
                              const XmlElementDone& done, XmlDocument& document) {
  current_ = &document;
  before_wrapper_ = true;
  crowded_at_ = kNoCrowdedElement;
  keep_ = keep ? &keep : nullptr;
  done_ = done ? &done : nullptr;
  handed_over_.clear();
  closed_ = 0;
  second_reading_ = false;
  stop_pass_ = false;
  if (CreationResult != 0) return CreationResult;
  if (!LoadInput(std::move(text), start)) return kXmlAttachFailed;

  GlobalErrorSilencer silencer;
  int32_t result = ReadInput(document);
  // The reader drops the whole chunk of input in which the parser met the error, and
  // with it the nodes completed there. Read again, cut just before the markup where
  // the error lies, every node completed before it reaches the tree.
  if (result == 0 && document.Break.Kind == XmlBreakKind::Malformed && crowded_at_ == kNoCrowdedElement) {
    const XmlBreak first = document.Break;
    CutBefore(OffsetOf(first.Line, parser_error_column_));
    document.Reset();
    current_ = &document;
    before_wrapper_ = true;
    closed_ = 0;
    second_reading_ = true;
    result = ReadInput(document);
    if (document.Break.Kind != XmlBreakKind::Stopped) document.Break = first;
  }
  if (crowded_at_ != kNoCrowdedElement && document.Break.Kind != XmlBreakKind::Stopped)
    document.Break = {XmlBreakKind::TooManyAttributes, LineAt(crowded_at_), {}};
  ReleaseInput();
  keep_ = nullptr;
  done_ = nullptr;
  handed_over_.clear();
  return result;
}

int32_t XmlTreeBuilder::ReadInput(XmlDocument& document) {
  served_ = 0;
  if (xmlReaderNewIO(reader_, ReadChunk, nullptr, this, nullptr, "UTF-8", kReaderOptions) != 0) return kXmlAttachFailed;
  xmlTextReaderSetStructuredErrorHandler(reader_, OnParserError, this);
  names_.clear();
  return ReadNodes(document.Break);
}

std::string_view XmlTreeBuilder::Suffix() const {
  static const std::string blanks(kRunOut, ' ');
  return cut_ ? std::string_view(blanks) : std::string_view(kWrapperClose, kCloseSize);
}

size_t XmlTreeBuilder::InputSize() const { return kOpenSize + body_.size() + Suffix().size(); }

bool XmlTreeBuilder::IsContinuationAt(size_t offset) const {
  return offset >= kOpenSize && offset - kOpenSize < body_.size() &&
         (static_cast<unsigned char>(body_[offset - kOpenSize]) & 0xC0) == 0x80;
}

// Copies the next piece of the input for the reader; 0 at its end.
int XmlTreeBuilder::ReadChunk(void* builder, char* buffer, int length) {
  auto* self = static_cast<XmlTreeBuilder*>(builder);
  if (self == nullptr || buffer == nullptr || length <= 0) return 0;
  const std::string_view pieces[] = {std::string_view(kWrapperOpen, kOpenSize), self->body_, self->Suffix()};
  size_t skip = self->served_;
  size_t written = 0;
  for (const std::string_view piece : pieces) {
    if (skip >= piece.size()) {
      skip -= piece.size();
      continue;
    }
    const size_t n = std::min(piece.size() - skip, static_cast<size_t>(length) - written);
    std::memcpy(buffer + written, piece.data() + skip, n);
    written += n;
    skip = 0;
    if (written == static_cast<size_t>(length)) break;
  }
  self->served_ += written;
  return static_cast<int>(written);
}

// Ends the input just before the markup that holds `offset`, followed by blanks: the
// parser then meets the end of the text only in a later chunk than the last node.
void XmlTreeBuilder::CutBefore(size_t offset) {
  const size_t from = std::min(offset, InputSize() - 1);
  size_t markup = kOpenSize;  // the text's start when no "<" of it comes first
  if (!cut_ && from >= kOpenSize + body_.size()) {
    markup = kOpenSize + body_.size();  // the wrapper's end tag
  } else if (from >= kOpenSize && !body_.empty()) {
    const size_t found = body_.rfind('<', std::min(from - kOpenSize, body_.size() - 1));
    if (found != std::string_view::npos) markup = kOpenSize + found;
  }
  body_ = body_.substr(0, markup - kOpenSize);
  cut_ = true;
}

// Byte offset of a line (from 1) and a column (characters, from 1) of the input.
size_t XmlTreeBuilder::OffsetOf(int32_t line, int32_t column) const {
  const size_t size = InputSize();
  size_t at = 0;
  for (int32_t l = 1; l < line; ++l) {
    const size_t found = body_.find('\n', at < kOpenSize ? 0 : at - kOpenSize);
    if (found == std::string_view::npos) return size;
    at = kOpenSize + found + 1;
  }
  for (int32_t c = 1; c < column && at < size; ++c) {
    ++at;
    while (at < size && IsContinuationAt(at)) ++at;
  }
  return at;
}

bool XmlTreeBuilder::LoadInput(QByteArray text, qsizetype start) {
  // The reader counts its input in int; a larger text is refused rather than truncated.
  if (text.size() - start > std::numeric_limits<int>::max() - qsizetype{kOpenSize} - qsizetype{kCloseSize})
    return false;
  text_ = std::move(text);
  body_ = std::string_view(text_.constData() + start, static_cast<size_t>(text_.size() - start));
  cut_ = false;
  // Cut before a crowded element, the text reads as broken off there: what was closed
  // before it stays usable and the element never reaches the parser.
  crowded_at_ = FindCrowdedElement(body_, kMaxAttributesPerElement);
  if (crowded_at_ != kNoCrowdedElement) {
    crowded_at_ += kOpenSize;
    CutBefore(crowded_at_);
  }
  return true;
}

// Line of the text (from 1) at a byte offset of the input.
int32_t XmlTreeBuilder::LineAt(size_t offset) const {
  const size_t end = offset <= kOpenSize ? 0 : std::min(offset - kOpenSize, body_.size());
  return static_cast<int32_t>(std::count(body_.begin(), body_.begin() + static_cast<ptrdiff_t>(end), '\n')) + 1;
}

// The reader may still hold the last piece, so it is moved onto an empty input first.
void XmlTreeBuilder::ReleaseInput() {
  xmlReaderNewMemory(reader_, kWrapperOpen, 0, nullptr, "UTF-8", kReaderOptions);
  body_ = {};
  text_ = QByteArray();
  cut_ = false;
  values_.clear();
}

// Any stop of the reader, end of input or error alike, ends the pass with the tree so far;
// `stop` tells which, so that a caller can tell a whole text from a broken one.
int32_t XmlTreeBuilder::ReadNodes(XmlBreak& stop) {
  parser_failed_ = false;
  parser_error_ = {};
  parser_error_column_ = 0;
  int read = 0;
  skip_subtree_ = false;
  while ((read = skip_subtree_ ? xmlTextReaderNext(reader_) : xmlTextReaderRead(reader_)) == 1) {
    skip_subtree_ = false;
    if (current_ == nullptr) return kXmlMismatch;
    int32_t result = 0;
    switch (xmlTextReaderNodeType(reader_)) {
      case XML_READER_TYPE_ELEMENT:
        result = OnStartElement();
        break;
      case XML_READER_TYPE_TEXT:
        result = OnText();
        break;
      case XML_READER_TYPE_END_ELEMENT:
        result = OnEndElement();
        break;
      default:
        break;  // white space, CDATA, comments, processing instructions
    }
    if (result != 0) return result;
    if (stop_pass_) {
      stop.Kind = XmlBreakKind::Stopped;
      return 0;
    }
  }
  if (read != 0 || current_ != nullptr) {
    stop = parser_error_;
    stop.Kind = XmlBreakKind::Malformed;
    if (stop.Message.isEmpty()) stop.Message = QStringLiteral("the text ends inside an element");
  }
  return 0;
}

// Keeps the first fatal error, the one that stopped the reader; namespace errors
// and warnings do not stop it.
void XmlTreeBuilder::OnParserError(void* builder, _xmlError* error) {
  auto* self = static_cast<XmlTreeBuilder*>(builder);
  if (self == nullptr || error == nullptr || self->parser_failed_ || error->level != XML_ERR_FATAL) return;
  self->parser_failed_ = true;
  self->parser_error_.Line = error->line;
  self->parser_error_column_ = error->int2;
  self->parser_error_.Message = QString::fromUtf8(error->message != nullptr ? error->message : "").trimmed();
}

int32_t XmlTreeBuilder::OnStartElement() {
  if (before_wrapper_) {
    before_wrapper_ = false;
    return 0;
  }
  // Asked before stepping onto the attributes, which moves the reader off the element.
  const bool self_closing = xmlTextReaderIsEmptyElement(reader_) == 1;
  const QString* name = LocalName();
  if (name == nullptr) return kXmlNoName;
  XmlNode* element = current_->AddChild(*name);
  current_ = element;
  element->Closed = self_closing;
  const int attribute_count = xmlTextReaderAttributeCount(reader_);
  if (attribute_count > 0) element->Attributes.reserve(static_cast<size_t>(attribute_count));
  while (xmlTextReaderMoveToNextAttribute(reader_) == 1) {
    name = LocalName();
    if (name == nullptr) return kXmlNoName;
    const xmlChar* value = xmlTextReaderConstValue(reader_);
    if (value == nullptr) return kXmlNoValue;
    element->AddAttribute(*name, AttributeValue(ViewOf(value)));
  }
  if (keep_ == nullptr || (*keep_)(*element)) {
    if (self_closing) {
      current_ = element->Parent;
      if (done_ != nullptr) HandOver(*element);
    }
    return 0;
  }
  // Left out: it was the last node added, so the tree is as it was before it.
  current_ = element->Parent;
  current_->Children.pop_back();
  current_->Document->Nodes.pop_back();
  skip_subtree_ = !self_closing;
  return 0;
}

int32_t XmlTreeBuilder::OnText() {
  if (before_wrapper_) return 0;
  const xmlChar* value = xmlTextReaderConstValue(reader_);
  if (value == nullptr) return kXmlNoValue;
  current_->Text += FromUtf8(ViewOf(value));
  return 0;
}

int32_t XmlTreeBuilder::OnEndElement() {
  if (current_->Parent == nullptr) {
    current_->Closed = true;
    current_ = nullptr;
    return 0;
  }
  const QString* name = LocalName();
  if (name == nullptr) return kXmlNoName;
  if (*name != current_->Name) return kXmlMismatch;
  XmlNode& element = *current_;
  element.Closed = true;
  current_ = element.Parent;
  if (done_ != nullptr) HandOver(element);
  return 0;
}

// The element was closed just now, so it is its parent's last child, and every node
// numbered from it on is its own or one of its descendants.
void XmlTreeBuilder::HandOver(XmlNode& element) {
  const size_t index = closed_++;
  bool let_go = false;
  if (second_reading_ && index < handed_over_.size()) {
    let_go = handed_over_[index];
  } else {
    let_go = (*done_)(element);
    if (!second_reading_) handed_over_.push_back(let_go);
  }
  if (!let_go) return;
  element.Document->Nodes.resize(element.Id);
  element.Parent->Children.pop_back();
}

// The reader keeps its names in a dictionary, so the same name usually comes back at the
// same address and is converted once per pass. The bytes are compared as well, because a
// few names (namespace prefixes) live in memory that the reader frees and reuses.
const QString* XmlTreeBuilder::LocalName() {
  const char* raw = reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader_));
  if (raw == nullptr) return nullptr;
  KnownName& known = names_[raw];
  if (known.Raw != raw) {
    known.Raw = raw;
    known.Local = LocalPart(raw);
  }
  return &known.Local;
}

QString XmlTreeBuilder::AttributeValue(std::string_view utf8) {
  if (utf8.size() > kMaxSharedLength) return FromUtf8(utf8);
  if (const auto known = values_.find(utf8); known != values_.end()) return known->second;
  QString value = FromUtf8(utf8);
  if (values_.size() < kMaxSharedValues) values_.emplace(utf8, value);
  return value;
}

}  // namespace korvalen
