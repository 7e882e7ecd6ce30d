#pragma once
// Place/transition nets in PNML (ISO/IEC 15909-2), the exchange format of Petri-net tools: reading a
// net into the engine, and writing the loaded net. What PNML has no words for (condition and signal
// arcs, priorities, modes, clock positions, node numbers and names, arc time intervals) travels in a
// <toolspecific tool="torv" version="1"> element on the net and on each node, which other tools skip.
#include <cstddef>
#include <string>

namespace torv {

struct Engine;

// TRUE when the file's content starts, after an optional byte-order mark, an XML declaration,
// comments and blanks, with "<pnml".
bool IsPnmlFile(const std::string& name);

// Reads the P/T net of a PNML file in place of the loaded net, as ReadNet reads a net file: "Net read
// from " and the name go to the output channel, and a name map NAME.names (number -> PNML id, see
// WriteNameMap) is written beside the file. Nodes are numbered in document order from 1, or by the
// numbers this program wrote into its tool-specific elements. On anything it cannot read exactly
// (malformed XML, inhibitor, reset or other non-P/T arcs, coloured nets, unknown ids, numbers out of
// range) no net is loaded, the reason is shown on the terminal channel and the answer is FALSE.
bool AutoREADPNML(Engine& e, const std::string& name);
// The same, with a document larger than pieceBytes parsed in pieces of about that size (0: in one);
// what is read or refused, and every message, is the same for any size. pieces (when given) receives
// the number of pieces parsed, 0 when the document was parsed in one. For tests and benchmarks.
bool AutoREADPNML(Engine& e, const std::string& name, size_t pieceBytes, size_t* pieces);

// Writes the loaded net as a PNML document into file (through a temporary file in the same folder,
// renamed into place when complete). FALSE with the reason when it cannot be written.
bool WritePNML(Engine& e, const std::string& file, std::string& reason);

// Converts a net file (with its arc-time file when tmdFile names one that exists) into a PNML
// document, as "ReadNet" and "WritePNML" would. FALSE with the reason.
bool ExportPnml(const std::string& pntFile, const std::string& tmdFile, const std::string& pnmlFile,
                std::string& reason);

// The name map written beside a net read from PNML: NAME.names for NAME.pnml (the extension, if
// any, replaced). One line per node, places first, each in ascending number order: "p" or "t", the
// number, one blank and the node's PNML id; lines end with CR LF.
std::string NameMapFile(const std::string& netFile);

} // namespace torv
