#pragma once

#include <string_view>

#include "data/workbook/zip_container.h"

namespace chengheng {

// The attributes of an element as the XML parser hands them over.
class XmlAttributes {
 public:
  XmlAttributes(const char** raw, bool namespaces) : raw_(raw), namespaces_(namespaces) {}
  // The value of the attribute `name` in namespace `ns` (empty for an
  // attribute without a prefix); nullptr when the element has none. A part
  // read without namespaces matches the name after any prefix.
  const char* Get(std::string_view ns, std::string_view name) const;

 private:
  const char** raw_;
  bool namespaces_;
};

// Receives the elements of a part, with their namespace URI and local name.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void StartElement(std::string_view ns, std::string_view name, const XmlAttributes& attributes) = 0;
  virtual void EndElement(std::string_view ns, std::string_view name) = 0;
  // Character data, possibly in several pieces.
  virtual void Characters(std::string_view text) = 0;
};

// How a part's names reach the handler: with their namespace URIs, or as
// local names with any prefix dropped and no namespace (quicker, for the
// parts whose element names are unambiguous: a large sheet is mostly names).
enum class XmlNames { kNamespaces, kLocal };

// Parses an XML entry of the container as it inflates, chunk by chunk. A
// document type declaration is refused (a part of a workbook has none;
// refusing it keeps entity expansion out altogether), as is any XML that is
// not well formed: both are kDamaged.
ZipContainer::Status ReadXmlEntry(ZipContainer& zip, std::string_view name, XmlHandler& handler,
                                  XmlNames names = XmlNames::kNamespaces);

}  // namespace chengheng
