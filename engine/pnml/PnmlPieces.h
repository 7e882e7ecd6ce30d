#pragma once
// Cutting a large XML document into pieces that a document-model parser can take one at a time, so
// that only one piece's tree is alive at a time instead of the tree of the whole document.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torv {

// A piece is a run of complete sibling elements, with the text, comments, CDATA sections and
// instructions between them, inside an element larger than a piece. The skeleton is the document with
// every piece replaced by an empty element of its own, its marker ("<_/>").
struct DocumentPieces {
    std::string skeleton;
    std::vector<size_t> markers;                    // offset of each marker's name in the skeleton
    std::vector<std::pair<size_t, size_t>> ranges;  // [begin, end) of each piece in the document
    // Start tags of places, transitions and reference nodes outside comments and CDATA sections: at
    // least the number of ids the document gives to nodes, for sizing their index at once.
    size_t nodeTags = 0;
};

// The pieces of text, in document order, each of about pieceBytes or less unless one element alone is
// larger. None when no element is larger than a piece, or when the document holds what the cut does not
// follow (a document type declaration, an end tag without its start, an unclosed comment or tag): the
// document is then read in one.
DocumentPieces CutIntoPieces(std::string_view text, size_t pieceBytes);

} // namespace torv
