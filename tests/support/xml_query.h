#pragma once
// XPath queries over a parsed XML file (libxml2), for the tests that read
// what the module wrote.
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qztest {

// A parsed model file with XPath queries over it.
class ModelXml {
 public:
  explicit ModelXml(const std::filesystem::path& path) : doc_(xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET)) {}
  ~ModelXml() {
    if (doc_) xmlFreeDoc(doc_);
  }
  ModelXml(const ModelXml&) = delete;
  ModelXml& operator=(const ModelXml&) = delete;
  bool ok() const { return doc_ != nullptr; }

  // Texts of the nodes (elements or attributes), trimmed, in document order.
  std::vector<std::string> Texts(const std::string& xpath) const {
    std::vector<std::string> out;
    if (!doc_) return out;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc_);
    xmlXPathObjectPtr r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath.c_str()), ctx);
    if (r && r->nodesetval)
      for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
        xmlChar* c = xmlNodeGetContent(r->nodesetval->nodeTab[i]);
        std::string s = c ? reinterpret_cast<const char*>(c) : "";
        xmlFree(c);
        size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
        out.push_back(b == std::string::npos ? "" : s.substr(b, e - b + 1));
      }
    if (r) xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    return out;
  }
  size_t Count(const std::string& xpath) const { return Texts(xpath).size(); }

 private:
  xmlDocPtr doc_;
};

}  // namespace qztest
