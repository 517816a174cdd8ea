/*
 * Adapts Expat's callback parser to the XmlHandler interface for parts read out of a ZipContainer.
 * ReadXmlEntry creates a parser that either splits names into namespace URI and local name or
 * keeps the raw qualified names. It points every callback at one ParseState and feeds Expat each
 * chunk as ZipContainer::Read inflates it, then makes a final empty call to end the document.
 * SplitName turns each raw name into the pair that the handler and XmlAttributes::Get compare, so
 * both must use the namespace mode the parser was created with.
 */
#include "data/workbook/xml_stream.h"

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace chengheng {
namespace {

// Expat joins a namespace URI and a local name with this character, which
// no URI holds.
constexpr char kSeparator = '\n';

void SplitName(const char* name, bool namespaces, std::string_view& ns, std::string_view& local) {
  if (!namespaces) {
    // "x:c" or "c": the local name after any prefix.
    const char* colon = std::strchr(name, ':');
    ns = {};
    local = colon == nullptr ? name : colon + 1;
    return;
  }
  // Expat reports a namespaced name as URI, kSeparator, local name: "uri\nrow" gives ns "uri" and
  // local "row". A name in no namespace arrives without the separator and gets an empty ns.
  const char* sep = std::strchr(name, kSeparator);
  if (sep == nullptr) {
    ns = {};
    local = name;
  } else {
    ns = std::string_view(name, static_cast<std::size_t>(sep - name));
    local = sep + 1;
  }
}

struct ParseState {
  XML_Parser parser;
  XmlHandler* handler;
  bool namespaces;
};

void OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* state = static_cast<ParseState*>(data);
  std::string_view ns, local;
  SplitName(name, state->namespaces, ns, local);
  state->handler->StartElement(ns, local, XmlAttributes(attributes, state->namespaces));
}

void OnEnd(void* data, const XML_Char* name) {
  auto* state = static_cast<ParseState*>(data);
  std::string_view ns, local;
  SplitName(name, state->namespaces, ns, local);
  state->handler->EndElement(ns, local);
}

void OnCharacters(void* data, const XML_Char* text, int length) {
  static_cast<ParseState*>(data)->handler->Characters(std::string_view(text, static_cast<std::size_t>(length)));
}

// Stopping without resume makes the XML_Parse call in progress return an error, so the chunk sink
// returns false and the read ends as kDamaged.
void OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  XML_StopParser(static_cast<ParseState*>(data)->parser, XML_FALSE);
}

class Parser {
 public:
  explicit Parser(bool namespaces)
      : parser_(namespaces ? XML_ParserCreateNS("UTF-8", kSeparator) : XML_ParserCreate("UTF-8")) {}
  ~Parser() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;
  XML_Parser get() const { return parser_; }

 private:
  XML_Parser parser_;
};

}  // namespace

const char* XmlAttributes::Get(std::string_view ns, std::string_view name) const {
  // raw_ is Expat's array of name and value pairs, ended by a null name, hence the step of two.
  for (const char** a = raw_; a != nullptr && *a != nullptr; a += 2) {
    // Without namespaces, a declaration xmlns:p is not an attribute p.
    if (!namespaces_ && std::strncmp(a[0], "xmlns", 5) == 0) continue;
    std::string_view n, l;
    SplitName(a[0], namespaces_, n, l);
    if (l == name && (!namespaces_ || n == ns)) return a[1];
  }
  return nullptr;
}

ZipContainer::Status ReadXmlEntry(ZipContainer& zip, std::string_view name, XmlHandler& handler, XmlNames names) {
  const bool namespaces = names == XmlNames::kNamespaces;
  Parser parser(namespaces);
  // Parser creation can fail and leave a null handle, which is reported as kDamaged.
  if (parser.get() == nullptr) return ZipContainer::Status::kDamaged;
  ParseState state{parser.get(), &handler, namespaces};
  XML_SetUserData(parser.get(), &state);
  XML_SetElementHandler(parser.get(), OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser.get(), OnCharacters);
  XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
  const ZipContainer::Status status = zip.Read(name, [&](std::string_view chunk) {
    while (!chunk.empty()) {
      // XML_Parse takes an int length, so a chunk longer than INT_MAX is fed to it in pieces.
      const std::size_t n = std::min<std::size_t>(chunk.size(), std::numeric_limits<int>::max());
      if (XML_Parse(parser.get(), chunk.data(), static_cast<int>(n), XML_FALSE) != XML_STATUS_OK) return false;
      chunk.remove_prefix(n);
    }
    return true;
  });
  if (status != ZipContainer::Status::kOk) return status;
  // The final call, with isFinal set, is where Expat reports a document cut short, such as an
  // unclosed root element.
  return XML_Parse(parser.get(), "", 0, XML_TRUE) == XML_STATUS_OK ? ZipContainer::Status::kOk
                                                                   : ZipContainer::Status::kDamaged;
}

}  // namespace chengheng
