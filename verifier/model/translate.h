// Translation of a built model into the analyzer's files: ".pnt", ".tmd", ".syn" and the
// flat-net XML export. The line functions return the lines without line ends; the file functions write
// them with CR LF, each as a whole file (WriteLines), and raise ModelException when a file cannot be
// written. Build stages all of its files in one OutputFiles set instead.
#pragma once

#include <string>
#include <vector>

#include "model/block.h"
#include "model/nces.h"

namespace quvo::model {

std::vector<std::string> PntLines(const TNCES& flat);
std::vector<std::string> TmdLines(const TBlock& root);
std::vector<std::string> SynLines(const TNCES& flat);
// GetAllGreedy: the numbers of the greedy transitions of the flat net, ascending.
std::vector<std::uint32_t> GetAllGreedy(const TNCES& flat);

// The flat-net export as the text of an XML document of version "1.0".
std::string FlatXmlText(const TNCES& flat);

void SavePntTo(const TNCES& flat, const std::string& file);
void SaveTmdTo(const TBlock& root, const std::string& file);
void SaveSynTo(const TNCES& flat, const std::string& file);
void SaveFlatXml(const TNCES& flat, const std::string& file);

}  // namespace quvo::model
