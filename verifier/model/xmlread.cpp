/*
 * Parses XML with pugixml from a file or a memory buffer, turning a parse failure into a
 * ModelException that names a line and column. LoadXml reads the whole file into a string and
 * passes it to ParseXmlText. ParseXmlText parses into a shared document, and Finish either returns
 * it or computes the position from the parser's byte offset over that same buffer. The two message
 * forms depend on netMessage. FindDepthFirst walks the tree with a loop instead of recursion.
 */
#include "model/xmlread.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "model/text.h"

namespace quvo::model {

static constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype | pugi::parse_pi;

// Where the reader stopped, as a person looks for it in an editor: line and column from 1.
static std::string Position(const char* data, std::size_t size, std::ptrdiff_t offset) {
  std::size_t end = offset < 0 ? 0 : std::min(static_cast<std::size_t>(offset), size);
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < end; ++i) {
    if (data[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// data and size must be the buffer that was parsed, since r.offset is a position inside it.
static XmlDoc Finish(std::shared_ptr<pugi::xml_document> doc, const pugi::xml_parse_result& r, const std::string& file,
                     bool netMessage, const char* data, std::size_t size) {
  if (r) return doc;
  std::string where = Position(data, size, r.offset);
  if (netMessage) throw ModelException("Error in XML file:" + file + " (" + where + ": " + r.description() + ")");
  throw ModelException(file + ": " + r.description() + " at " + where);
}

XmlDoc LoadXml(const std::string& file, bool netMessage) {
  // Read whole first, so that an error's offset can be turned into a line and a column.
  std::ifstream in(file, std::ios::binary);
  std::error_code ec;
  // The error_code overload keeps the directory test from throwing; a directory is rejected like a
  // file that cannot be opened.
  if (!in || std::filesystem::is_directory(file, ec)) throw ModelException("Cannot open file " + file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A stream that fails while reading is reported the same way as one that could not be opened.
  if (in.bad()) throw ModelException("Cannot open file " + file);
  return ParseXmlText(text.data(), text.size(), file, netMessage);
}

XmlDoc ParseXmlText(const char* data, std::size_t size, const std::string& name, bool netMessage) {
  auto doc = std::make_shared<pugi::xml_document>();
  // load_buffer works on its own copy of the data, so the caller's string may be freed once this
  // returns.
  pugi::xml_parse_result r = doc->load_buffer(data, size, kParseOptions);
  return Finish(doc, r, name, netMessage, data, size);
}

// The walk descends to the first child when there is one. Otherwise it climbs until a node has a
// next sibling, and it stops when it gets back to `from`. Non-element nodes are never matched but
// are still descended into.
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
