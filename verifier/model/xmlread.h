// Loading module files with pugixml and the depth-first searches the readers use.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <pugixml.hpp>

namespace quvo::model {

using XmlDoc = std::shared_ptr<const pugi::xml_document>;

// Loads a document keeping the nodes that document-type detection looks at (declaration, doctype,
// processing instructions). A file that is not well-formed XML raises ModelException:
// "Error in XML file:" + file name when `netMessage` (a basic module's net read by file name),
// otherwise the XML reader's own message with the file; both name the line and column.
XmlDoc LoadXml(const std::string& file, bool netMessage);
XmlDoc ParseXmlText(const char* data, std::size_t size, const std::string& nameForMessages, bool netMessage);

// First element below `from` (not `from` itself) in depth-first document order that satisfies
// the predicate; an empty node when there is none. Iterative, so deep documents cannot overflow the stack.
pugi::xml_node FindDepthFirst(const pugi::xml_node& from, const std::function<bool(const pugi::xml_node&)>& pred);
pugi::xml_node FindDepthFirstNamed(const pugi::xml_node& from, const char* name);

}  // namespace quvo::model
