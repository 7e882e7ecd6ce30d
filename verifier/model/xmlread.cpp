#include "model/xmlread.h"

#include <cstring>

#include "model/text.h"

namespace quvo::model {

static constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_pi;

static XmlDoc Finish(std::shared_ptr<pugi::xml_document> doc, const pugi::xml_parse_result& r, const std::string& file,
                     bool netMessage) {
  if (r) return doc;
  if (netMessage) throw ModelException("Error in XML file:" + file);
  throw ModelException(file + ": " + r.description() + " at offset " + std::to_string(r.offset));
}

XmlDoc LoadXml(const std::string& file, bool netMessage) {
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_parse_result r = doc->load_file(file.c_str(), kParseOptions);
  if (r.status == pugi::status_file_not_found || r.status == pugi::status_io_error)
    throw ModelException("Cannot open file " + file);
  return Finish(doc, r, file, netMessage);
}

XmlDoc ParseXmlText(const char* data, std::size_t size, const std::string& name, bool netMessage) {
  auto doc = std::make_shared<pugi::xml_document>();
  pugi::xml_parse_result r = doc->load_buffer(data, size, kParseOptions);
  return Finish(doc, r, name, netMessage);
}

pugi::xml_node FindDepthFirst(const pugi::xml_node& from, const std::function<bool(const pugi::xml_node&)>& pred) {
  pugi::xml_node n = from.first_child();
  while (n) {
    if (n.type() == pugi::node_element && pred(n)) return n;
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling() && n != from) n = n.parent();
    if (!n || n == from) break;
    n = n.next_sibling();
  }
  return {};
}

pugi::xml_node FindDepthFirstNamed(const pugi::xml_node& from, const char* name) {
  return FindDepthFirst(from, [name](const pugi::xml_node& n) { return std::strcmp(n.name(), name) == 0; });
}

}  // namespace quvo::model
