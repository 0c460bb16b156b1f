#include "xml/xml_tree_builder.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <limits>

namespace korvalen {
namespace {

// No network, no DTD loading, no entity substitution, and nothing reported on the side:
// a broken feed is a result, never a line on stderr.
constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

constexpr char kWrapperOpen[] = "<root>";
constexpr char kWrapperClose[] = "</root>";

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

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// A U+FEFF at the start of a value or text is content here, not a byte-order mark to
// drop, as QString::fromUtf8 would; only that rare case takes the slower decoder.
QString FromUtf8(std::string_view utf8) {
  if (!utf8.starts_with(kUtf8Bom)) return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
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

int32_t XmlTreeBuilder::Build(QString text, qsizetype start, XmlDocument& document) {
  current_ = &document;
  before_wrapper_ = true;
  if (CreationResult != 0) return CreationResult;
  const bool loaded = LoadInput(QStringView(text).sliced(start));
  text = QString();
  if (!loaded) return kXmlAttachFailed;

  GlobalErrorSilencer silencer;
  if (xmlReaderNewMemory(reader_, input_.constData(), static_cast<int>(input_.size()), nullptr,
                         "UTF-8", kReaderOptions) != 0) {
    ReleaseInput();
    return kXmlAttachFailed;
  }
  xmlTextReaderSetStructuredErrorHandler(reader_, IgnoreStructured, nullptr);
  names_.clear();
  const int32_t result = ReadNodes();
  ReleaseInput();
  return result;
}

// Converted once, here, so the reader never meets UTF-16 (and its error paths for
// lone surrogates); a lone surrogate becomes U+FFFD.
bool XmlTreeBuilder::LoadInput(QStringView text) {
  QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  const qsizetype open = sizeof kWrapperOpen - 1;
  const qsizetype close = sizeof kWrapperClose - 1;
  input_.resize(open + encoder.requiredSpace(text.size()) + close);
  char* out = input_.data();
  std::memcpy(out, kWrapperOpen, open);
  out = encoder.appendToBuffer(out + open, text);
  std::memcpy(out, kWrapperClose, close);
  input_.truncate(out + close - input_.constData());
  // The reader counts its input in int; a larger text is refused rather than truncated.
  if (input_.size() <= std::numeric_limits<int>::max()) return true;
  input_ = QByteArray();
  return false;
}

// The reader reads the input in place, so it is moved onto an empty one first.
void XmlTreeBuilder::ReleaseInput() {
  xmlReaderNewMemory(reader_, kWrapperOpen, 0, nullptr, "UTF-8", kReaderOptions);
  input_ = QByteArray();
  values_.clear();
}

int32_t XmlTreeBuilder::ReadNodes() {
  // Any stop of the reader, end of input or error alike, ends the pass with the tree so far.
  while (xmlTextReaderRead(reader_) == 1) {
    if (current_ == nullptr) return kXmlMismatch;
    int32_t result = 0;
    switch (xmlTextReaderNodeType(reader_)) {
      case XML_READER_TYPE_ELEMENT: result = OnStartElement(); break;
      case XML_READER_TYPE_TEXT: result = OnText(); break;
      case XML_READER_TYPE_END_ELEMENT: result = OnEndElement(); break;
      default: break;  // white space, CDATA, comments, processing instructions
    }
    if (result != 0) return result;
  }
  return 0;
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
  const int attribute_count = xmlTextReaderAttributeCount(reader_);
  if (attribute_count > 0) element->Attributes.reserve(static_cast<size_t>(attribute_count));
  while (xmlTextReaderMoveToNextAttribute(reader_) == 1) {
    name = LocalName();
    if (name == nullptr) return kXmlNoName;
    const xmlChar* value = xmlTextReaderConstValue(reader_);
    if (value == nullptr) return kXmlNoValue;
    element->AddAttribute(*name, AttributeValue(ViewOf(value)));
  }
  if (self_closing) current_ = element->Parent;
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
    current_ = nullptr;
    return 0;
  }
  const QString* name = LocalName();
  if (name == nullptr) return kXmlNoName;
  if (*name != current_->Name) return kXmlMismatch;
  current_ = current_->Parent;
  return 0;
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
