// Reading a place/transition net from PNML: the file is read in one block and parsed in place with
// pugixml; one walk over the tree keeps the net's nodes, arcs and values as views into that block.
#include <pugixml.hpp>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Pages.h"
#include "engine/files/NetFile.h"
#include "engine/pnml/Pnml.h"
#include "engine/pnml/PnmlPieces.h"
#include "engine/pnml/PnmlStore.h"
#include "engine/pnml/PnmlTool.h"

namespace torv {

namespace {

// Files beyond this size are refused rather than read into memory.
constexpr std::uintmax_t MaxPnmlBytes = 1u << 30;

// A document larger than this is parsed in pieces of about this size: the tree of one piece fits in
// the memory that the previous piece's tree gave back, where the tree of a whole document of many
// megabytes costs a page fault every 4 KB. The tree of a piece (about three times its bytes) stays
// below the 128 KB from which the C library's allocator gives freed memory at the top of the heap back
// to the system, which would make every piece fault again.
constexpr size_t PieceBytes = 32 << 10;

struct BadPnml {
    std::string reason;
};

using pnml::Arena;
using pnml::Chunked;
using pnml::IdIndex;
using pnml::Text;
using pnml::TextArena;
using pnml::View;

// Where a node's conditions, signals or intervals lie in the reader's lists of them: the tool data of
// a node is read in one piece, so each node's lie together.
struct Span {
    uint32_t begin = 0, end = 0;
};

// What the reader keeps of this program's tool-specific element on a node: the attributes of its
// <node> child, and the condition, signal and interval elements beside that child.
struct ToolData {
    // Its attributes, numbers read while the text is at hand: a number that is none reads as nothing
    // (the node number) or 0 (clock, priority).
    std::optional<uint32_t> number;
    Text name = nullptr;
    uint32_t clock = 0, priority = 0;
    bool node = false;  // the element has a <node> child
    bool greedy = false, conjunction = false;  // the mode
    Span conditions, signals, intervals;
};

struct Condition {
    Text place, tokens;
};
struct Ends {
    Text from, to;
};
// A reference node: its id and the id it refers to, and once resolved the node it stands for.
struct Ref {
    std::string_view id, to;
    bool place = false;  // a <referencePlace>
    uint32_t node = 0;   // the entry of the place or transition, or None when the chain ends in nothing
    enum : uint8_t { Open, OnPath, Resolved } state = Open;
};
struct Interval {
    Text transition, eft, lft;
};

struct Node {
    Text id = nullptr;
    Text name = nullptr;     // the text of <name><text>
    Text marking = nullptr;  // the text of <initialMarking><text>
    const ToolData* tool = nullptr;  // when the node has this program's tool-specific element
    std::optional<uint32_t> tokens;  // the marking as a number
    uint32_t number = 0;
    bool place = false;
    bool marked = false;

    const ToolData& own() const {
        static const ToolData none;
        return tool ? *tool : none;
    }
};

struct Arc {
    Text id = nullptr;
    uint32_t weight = 1;
    // The nodes at its ends when they came before it in the document; otherwise the ends are looked
    // up once all are known (a reference node or a later node), by the ids kept in ends.
    uint32_t from = IdIndex::None, to = IdIndex::None;
    uint32_t ends = IdIndex::None;
};

// Names for nodes from foreign texts, unique among the nodes of a kind. A text (the id when there is
// no name) is made safe and its "#" become "_"; one longer than 16 characters or taken by an earlier node
// of the same kind becomes its first characters followed by "#" and the node number, which no safe text
// contains.
class NodeNamer {
public:
    NodeNamer(Arena& arena, size_t nodes) : names_(arena), taken_{IdIndex(arena), IdIndex(arena)} {
        taken_[0].reserve(nodes);
        taken_[1].reserve(nodes);
    }
    std::string Name(std::string_view text, std::string_view id, bool place, unsigned number) {
        const std::string_view from = text.empty() ? id : text;
        std::string name = SafeName(std::string(from.substr(0, 16)));
        for (char& c : name)
            if (c == '#') c = '_';
        if (from.size() > 16 || taken_[place].find(name) != IdIndex::None) {
            const std::string tail = Tagged('#', number);
            name = name.substr(0, 16 - tail.size()) + tail;
        }
        Take(name, place);
        return name;
    }
    void Take(std::string_view name, bool place) {
        if (taken_[place].find(name) == IdIndex::None) taken_[place].insert(names_.keep(name), count_[place]++);
    }

private:
    TextArena names_;
    IdIndex taken_[2];
    uint32_t count_[2] = {0, 0};
};

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
    return s;
}

// A natural number of at most 32 bits, or nothing. As in XML Schema's integers, a leading "+" and
// leading zeros count for nothing.
std::optional<uint32_t> Natural(std::string_view s) {
    s = Trimmed(s);
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    if (s.size() > 10) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(v);
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == (y >= 'A' && y <= 'Z' ? y - 'A' + 'a' : y);
           });
}

// TRUE when the zero-terminated name s is word.
inline bool Is(const char* s, std::string_view word) {
    for (const char c : word)
        if (*s++ != c) return false;
    return *s == 0;
}

// Line and column (both from 1, the column in bytes) of a byte offset of the file.
std::string Position(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t lineStart = before.rfind('\n');
    const size_t column = 1 + offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Where a document holds "&" as plain text, not as the start of a reference: comments, CDATA
// sections, processing instructions and the document type declaration, as ranges of offsets in
// document order. Found by one pass, made only for documents that hold an "&" at all.
std::vector<std::pair<size_t, size_t>> LiteralRanges(std::string_view text) {
    std::vector<std::pair<size_t, size_t>> ranges;
    const auto until = [&](size_t from, std::string_view close) {
        const size_t end = text.find(close, from);
        return end == std::string_view::npos ? text.size() : end + close.size();
    };
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        const std::string_view rest = text.substr(at);
        size_t end;
        if (rest.starts_with("<!--")) end = until(at + 4, "-->");
        else if (rest.starts_with("<![CDATA[")) end = until(at + 9, "]]>");
        else if (rest.starts_with("<?")) end = until(at + 2, "?>");
        else if (rest.starts_with("<!DOCTYPE")) {
            // With an internal subset the declaration ends at "]" and ">" after its "[".
            const size_t gt = text.find('>', at), bracket = text.find('[', at);
            if (bracket < gt) {
                end = until(bracket, "]");
                if (end < text.size()) end = until(end, ">");
            } else {
                end = gt == std::string_view::npos ? text.size() : gt + 1;
            }
        } else {
            ++at;
            continue;
        }
        ranges.emplace_back(at, end);
        at = end;
    }
    return ranges;
}

// What is wrong with the reference that starts at text[at] ("&"), or nullptr when it is one XML
// knows without a document type: a predefined entity or the number of a character.
const char* BadReference(std::string_view text, size_t at) {
    const size_t semicolon = text.find(';', at);
    if (semicolon == std::string_view::npos) return "not well-formed (invalid token)";
    const std::string_view name = text.substr(at + 1, semicolon - at - 1);
    if (name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot") return nullptr;
    if (!name.starts_with('#')) return "undefined entity";
    std::string_view digits = name.substr(1);
    const bool hex = digits.starts_with('x');
    if (hex) digits.remove_prefix(1);
    if (digits.empty()) return "not well-formed (invalid token)";
    uint64_t v = 0;
    for (const char c : digits) {
        const int d = c >= '0' && c <= '9'                ? c - '0'
                      : hex && c >= 'a' && c <= 'f'       ? c - 'a' + 10
                      : hex && c >= 'A' && c <= 'F'       ? c - 'A' + 10
                                                          : -1;
        if (d < 0) return "not well-formed (invalid token)";
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
        if (v > 0x10FFFF) return "reference to invalid character number";
    }
    const bool character = v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) ||
                           (v >= 0xE000 && v <= 0xFFFD) || v >= 0x10000;
    return character ? nullptr : "reference to invalid character number";
}

struct CharacterFault {
    size_t at = std::string_view::npos;  // npos: none
    const char* what = "";
};

// The first thing of the document's characters that XML forbids and the parser would take for text:
// a control character other than tab, line feed and carriage return; (when utf8) a byte that does not
// belong to a well-formed UTF-8 sequence of a character U+0080..U+D7FF, U+E000..U+FFFD or
// U+10000..U+10FFFF; a reference to an entity that is not predefined, or to a number that is no
// character (the parser would keep the first as it is and cut a value at "&#0;").
CharacterFault FirstBadCharacter(std::string_view text, bool utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::optional<std::vector<std::pair<size_t, size_t>>> literal;
    size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        // Sixteen characters at a time while they are ASCII without "&" and without control
        // characters other than blanks: the common case.
        if (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            // Bytes from 0x80 compare as negative, so they count as below the blank too.
            const __m128i below = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
            const __m128i blanks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n')),
                                                _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')),
                                                             _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
            const __m128i amp = _mm_cmpeq_epi8(v, _mm_set1_epi8('&'));
            if (_mm_movemask_epi8(_mm_or_si128(_mm_andnot_si128(blanks, below), amp)) == 0) {
                i += 16;
                continue;
            }
        }
#endif
        const unsigned c = s[i];
        if (c == '&') {
            if (!literal) literal = LiteralRanges(text);
            const auto r = std::upper_bound(literal->begin(), literal->end(), std::pair{i, std::string_view::npos});
            const bool inLiteral = r != literal->begin() && i < std::prev(r)->second;
            if (!inLiteral)
                if (const char* what = BadReference(text, i)) return {i, what};
            ++i;
        } else if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r') return {i, "not well-formed (invalid character)"};
            ++i;
        } else if (c < 0x80 || !utf8) {
            ++i;
        } else {
            // The length of the sequence and the range of its second byte, which rules out overlong
            // forms, surrogates and values beyond U+10FFFF.
            size_t len;
            unsigned lo = 0x80, hi = 0xBF;
            if (c >= 0xC2 && c <= 0xDF) len = 2;
            else if (c >= 0xE0 && c <= 0xEF) {
                len = 3;
                if (c == 0xE0) lo = 0xA0;
                if (c == 0xED) hi = 0x9F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                len = 4;
                if (c == 0xF0) lo = 0x90;
                if (c == 0xF4) hi = 0x8F;
            } else {
                return {i, "not well-formed (invalid character)"};
            }
            const CharacterFault bad{i, "not well-formed (invalid character)"};
            if (i + len > n || s[i + 1] < lo || s[i + 1] > hi) return bad;
            for (size_t k = 2; k < len; ++k)
                if ((s[i + k] & 0xC0) != 0x80) return bad;
            // U+FFFE and U+FFFF are no characters.
            if (c == 0xEF && s[i + 1] == 0xBF && s[i + 2] >= 0xBE) return bad;
            i += len;
        }
    }
    return {};
}

// Checks the XML declaration at the start of text, if there is one (the parser skips it unread), and
// finds the encoding it names ("" when it names none). FALSE when it is not well-formed.
bool ReadDeclaration(std::string_view text, std::string_view& encoding) {
    encoding = {};
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!text.starts_with("<?xml") || text.size() < 6 || (!Blank(text[5]) && text[5] != '?')) return true;
    size_t at = 5;
    const auto blanks = [&] {
        const size_t from = at;
        while (at < text.size() && Blank(text[at])) ++at;
        return at > from;
    };
    // One pseudo-attribute: blanks, its name, "=", a quoted value. 0 when the next is not name (and
    // nothing is read), 1 when it is read, -1 when it is not well-formed.
    const auto pseudo = [&](std::string_view name, std::string_view& value) {
        const size_t from = at;
        if (!blanks() || !text.substr(at).starts_with(name)) {
            at = from;
            return 0;
        }
        at += name.size();
        blanks();
        if (at >= text.size() || text[at] != '=') return -1;
        ++at;
        blanks();
        if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) return -1;
        const size_t close = text.find(text[at], at + 1);
        if (close == std::string_view::npos) return -1;
        value = text.substr(at + 1, close - at - 1);
        at = close + 1;
        return 1;
    };
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string_view version, standalone;
    if (pseudo("version", version) != 1) return false;
    if (version.empty() || !std::all_of(version.begin(), version.end(), [&](char c) {
            return letter(c) || digit(c) || c == '.' || c == '_' || c == ':' || c == '-';
        }))
        return false;
    switch (pseudo("encoding", encoding)) {
    case -1: return false;
    case 1:
        if (encoding.empty() || !letter(encoding[0]) ||
            !std::all_of(encoding.begin(), encoding.end(),
                         [&](char c) { return letter(c) || digit(c) || c == '.' || c == '_' || c == '-'; }))
            return false;
        break;
    default: break;
    }
    switch (pseudo("standalone", standalone)) {
    case -1: return false;
    case 1:
        if (standalone != "yes" && standalone != "no") return false;
        break;
    default: break;
    }
    blanks();
    return text.substr(at).starts_with("?>");
}

// The block a document is read into and parsed in: anonymous memory, in huge pages where the system
// gives them, since the parse touches every page of it and small pages cost a fault each.
class Block {
public:
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block() { FreePages(data_, length_); }
    // Room for size bytes and a zero byte after them.
    void allocate(size_t size) {
        length_ = size + 1;
        data_ = static_cast<char*>(AllocatePages(length_));
    }
    char* data() const { return data_; }

private:
    char* data_ = nullptr;
    size_t length_ = 0;
};

// What an element is to the reader.
enum class Role : uint8_t {
    Other,          // nothing of it is read
    Root,           // <pnml>
    Container,      // the net read, or a page of it: holds nodes, arcs, references and pages
    Node,           // a place or transition
    Arc,
    NameOf,         // the <name> of the net or of a node
    MarkingOf,      // the <initialMarking> of a place
    InscriptionOf,  // the <inscription> of an arc
    Text,           // the <text> whose value is kept
    Tool,           // this program's <toolspecific> on a node
    NetTool,        // this program's <toolspecific> on the net
};

// Reads the document and keeps the net's nodes, arcs and references with the values they carry, not
// the elements around them. The whole document is read and checked before the loaded net is touched,
// so a file that cannot be read exactly leaves no net at all, never a partial one.
class PnmlReader {
public:
    explicit PnmlReader(std::string file) : file_(std::move(file)) {}

    // Reads and checks the document, in pieces of about pieceBytes when it is larger (0: in one);
    // throws BadPnml. FALSE when the pieces could not be read as parts of one document: the reader
    // is then spent, and a new one reads the document in one, which finds the fault and its position.
    bool parse(size_t pieceBytes);
    // The pieces parsed (0 when the document was parsed in one).
    size_t pieces() const { return nextPiece_; }
    // Fills the engine's net from the checked document.
    void build(Engine& e);
    const Chunked<Node>& nodes() const { return nodes_; }

private:
    struct Frame {
        pugi::xml_node element;
        const char* name = "";
        Role role = Role::Other;
        bool net = false;      // the net read (a Container)
        bool inNet = false;    // the net read or inside it
        bool inTool = false;   // a <toolspecific> or inside one: not searched for coloured-net elements
        // Only an element's first child of a kind is read (<name>, <text>, <initialMarking>,
        // <inscription>, <type>, this program's <toolspecific>, its <node> or <net>), as a document
        // model's "first child named" does.
        bool seenName = false, seenText = false, seenMarking = false, seenInscription = false;
        bool seenType = false, seenTool = false, seenToolChild = false;
    };

    [[noreturn]] void bad(const std::string& what) const { throw BadPnml{"PNML file " + file_ + ": " + what}; }
    [[noreturn]] void malformed(size_t offset, const std::string& what) const;
    // Only the first fault of each kind is kept while the rest of the document is walked.
    static void fault(std::string& slot, std::string what) {
        if (slot.empty()) slot = std::move(what);
    }
    void load();
    bool walk(pugi::xml_node first, bool siblings);
    bool walkPiece();
    void finish();
    void enter(pugi::xml_node x);
    // The values of the attributes named names (nullptr for one that the element lacks), in one pass
    // over the element's attributes; they live as long as the document.
    template <size_t N>
    std::array<Text, N> attrs(pugi::xml_node x, const std::string_view (&names)[N]);
    std::string_view attr(pugi::xml_node x, std::string_view name) { return View(attrs(x, {name})[0]); }
    // TRUE for the first attribute of a name on an element (seen tells whether one came before); a
    // second one is malformed XML, which the parser does not see.
    bool first(bool& seen, pugi::xml_attribute a) {
        if (seen && !twiceAttribute_) twiceAttribute_ = a.name();
        const bool was = seen;
        seen = true;
        return !was;
    }
    void startInContainer(pugi::xml_node x, Frame& f, Frame& parent);
    void endArc();
    const Node& resolve(std::string_view id, std::string_view arcId);
    void index();
    void resolveReferences();
    void number();
    // The number of the place or transition id; where() names what names it in the message.
    template <class Where>
    uint32_t numberOf(std::string_view id, bool place, Where where) const;

    std::string file_;
    Block text_;  // the file, parsed in place: the views below point into it
    size_t size_ = 0;
    pugi::xml_document doc_;
    // A large document: the skeleton is parsed into doc_, and each piece in turn into piece_, in place in
    // the block, when the walk meets its marker.
    DocumentPieces pieces_;
    pugi::xml_document piece_;
    size_t nextPiece_ = 0;
    std::vector<Frame> stack_;
    int nets_ = 0;
    std::string netId_, netType_, netToolNumber_, netToolName_;
    std::string_view netTitle_;
    bool netTool_ = false;  // the net has this program's <toolspecific> with a <net> child
    Arena arena_;  // the memory of everything below
    Chunked<Node> nodes_{arena_};
    Chunked<ToolData> tools_{arena_};  // of the nodes that have this program's tool-specific element
    Chunked<Condition> conditions_{arena_};
    Chunked<Text> signals_{arena_};  // the sending transitions
    Chunked<Interval> intervals_{arena_};
    // One id space for places, transitions and reference nodes: entry i < nodes_.size() is a node,
    // entry nodes_.size() + j the reference node refs_[j] (its id and the id it refers to).
    Chunked<Ref> refs_{arena_};
    IdIndex ids_{arena_};
    TextArena idText_{arena_};  // the ids of places and transitions
    std::string twice_;  // the first id of a place or transition that an earlier one has
    Chunked<Arc> arcs_{arena_};
    Chunked<Ends> ends_{arena_};  // source and target of the arcs looked up at the end
    // The type and inscription of the open arc, checked when it closes.
    std::string_view arcType_, inscription_;
    bool inscribed_ = false;
    std::string highLevelFault_, walkFault_;
    // The name, in the parsed text, of the first attribute that the reader reads and that an element
    // gives twice (nullptr: none).
    const char* twiceAttribute_ = nullptr;
};

// The file as it is on disk gives the position: the parse has changed the block in place.
void PnmlReader::malformed(size_t offset, const std::string& what) const {
    std::ifstream in(file_, std::ios::binary);
    std::string original(offset, '\0');
    in.read(original.data(), static_cast<std::streamsize>(offset));
    original.resize(static_cast<size_t>(in.gcount()));
    bad("malformed XML at " + Position(original, offset) + ": " + what);
}

// The first piece of text of an element: its first CDATA section, or its first text between two
// pieces of markup that is more than blanks (a document model drops those).
std::string_view FirstText(pugi::xml_node x) {
    // The parser keeps text that comes before any child in the element itself.
    if (const std::string_view own = x.value(); !Trimmed(own).empty()) return own;
    for (pugi::xml_node c = x.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_cdata) return c.value();
        if (c.type() == pugi::node_pcdata) {
            const std::string_view v = c.value();
            if (!Trimmed(v).empty()) return v;
        }
    }
    return {};
}

template <size_t N>
std::array<Text, N> PnmlReader::attrs(pugi::xml_node x, const std::string_view (&names)[N]) {
    std::array<Text, N> values{};
    bool seen[N] = {};
    for (pugi::xml_attribute a = x.first_attribute(); a; a = a.next_attribute()) {
        const char* n = a.name();
        for (size_t k = 0; k < N; ++k)
            if (Is(n, names[k])) {
                if (first(seen[k], a)) values[k] = a.value();
                break;
            }
    }
    return values;
}

bool IsHighLevel(const char* name, const char* parent) {
    switch (name[0]) {
    case 'd': return Is(name, "declaration") || Is(name, "declarations");
    case 'h': return Is(name, "hlinitialMarking") || Is(name, "hlinscription");
    case 't': return Is(name, "type") && Is(parent, "place");
    default: return false;
    }
}

void PnmlReader::enter(pugi::xml_node x) {
    Frame f;
    f.element = x;
    f.name = x.name();
    const char* name = f.name;
    if (stack_.empty()) {
        f.role = Role::Root;
        stack_.push_back(f);
        return;
    }
    Frame& parent = stack_.back();
    f.inNet = parent.inNet;
    f.inTool = parent.inTool || (f.inNet && Is(name, "toolspecific"));
    // Coloured nets carry declarations, sorts and high-level inscriptions: a reader that skipped them
    // would analyse a different net.
    if (f.inNet && !f.inTool && IsHighLevel(name, parent.name))
        fault(highLevelFault_, "element <" + std::string(name) + "> of a coloured net; only place/transition nets are read");
    switch (parent.role) {
    case Role::Root:
        if (Is(name, "net") && ++nets_ == 1) {
            f.role = Role::Container;
            f.net = f.inNet = true;
            const auto [id, type] = attrs(x, {"id", "type"});
            netId_ = View(id);
            netType_ = View(type);
        }
        break;
    case Role::Container:
        startInContainer(x, f, parent);
        break;
    case Role::Node:
        if (Is(name, "name") && !parent.seenName) {
            parent.seenName = true;
            f.role = Role::NameOf;
        } else if (Is(name, "initialMarking") && !parent.seenMarking && nodes_.back().place) {
            parent.seenMarking = true;
            nodes_.back().marked = true;
            f.role = Role::MarkingOf;
        } else if (Is(name, "toolspecific") && !parent.seenTool && attr(x, "tool") == ToolName) {
            parent.seenTool = true;
            ToolData& t = tools_.emplace_back();
            const auto at = [](size_t n) { return Span{static_cast<uint32_t>(n), static_cast<uint32_t>(n)}; };
            t.conditions = at(conditions_.size());
            t.signals = at(signals_.size());
            t.intervals = at(intervals_.size());
            nodes_.back().tool = &t;
            f.role = Role::Tool;
        }
        break;
    case Role::Arc:
        if (Is(name, "type") && !parent.seenType) {
            parent.seenType = true;
            arcType_ = attr(x, "value");
        } else if (Is(name, "inscription") && !parent.seenInscription) {
            parent.seenInscription = true;
            inscribed_ = true;
            f.role = Role::InscriptionOf;
        }
        break;
    case Role::NameOf:
    case Role::MarkingOf:
    case Role::InscriptionOf:
        if (Is(name, "text") && !parent.seenText) {
            parent.seenText = true;
            f.role = Role::Text;
            // The first piece of text is a whole value of the parser's, ended by a zero byte.
            const std::string_view text = FirstText(x);
            if (parent.role == Role::InscriptionOf) {
                inscription_ = text;
            } else if (parent.role == Role::MarkingOf) {
                nodes_.back().marking = text.data();
                nodes_.back().tokens = Natural(text);
            } else if (stack_[stack_.size() - 2].net) {
                netTitle_ = text;
            } else {
                nodes_.back().name = text.data();
            }
        }
        break;
    case Role::Tool: {
        ToolData& t = tools_.back();
        if (Is(name, "node") && !parent.seenToolChild) {
            parent.seenToolChild = true;
            t.node = true;
            // One pass over the attributes.
            bool number = false, named = false, clock = false, priority = false, mode = false;
            for (pugi::xml_attribute at = x.first_attribute(); at; at = at.next_attribute()) {
                const char* n = at.name();
                if (Is(n, "number")) {
                    if (first(number, at)) t.number = Natural(at.value());
                } else if (Is(n, "name")) {
                    if (first(named, at)) t.name = at.value();
                } else if (Is(n, "clock")) {
                    if (first(clock, at)) t.clock = Natural(at.value()).value_or(0);
                } else if (Is(n, "priority")) {
                    if (first(priority, at)) t.priority = Natural(at.value()).value_or(0);
                } else if (Is(n, "mode") && first(mode, at)) {
                    const std::string_view m = at.value();
                    t.greedy = m == "greedy";
                    t.conjunction = m == "and";
                }
            }
        } else if (Is(name, "condition")) {
            const auto [place, tokens] = attrs(x, {"place", "tokens"});
            conditions_.emplace_back(place, tokens);
            t.conditions.end = static_cast<uint32_t>(conditions_.size());
        } else if (Is(name, "signal")) {
            signals_.emplace_back(attrs(x, {"from"})[0]);
            t.signals.end = static_cast<uint32_t>(signals_.size());
        } else if (Is(name, "interval")) {
            const auto [transition, eft, lft] = attrs(x, {"transition", "eft", "lft"});
            intervals_.emplace_back(transition, eft, lft);
            t.intervals.end = static_cast<uint32_t>(intervals_.size());
        }
        break;
    }
    case Role::NetTool:
        if (Is(name, "net") && !parent.seenToolChild) {
            parent.seenToolChild = true;
            netTool_ = true;
            const auto [number, name] = attrs(x, {"number", "name"});
            netToolNumber_ = View(number);
            netToolName_ = View(name);
        }
        break;
    default:
        break;
    }
    stack_.push_back(f);
}

void PnmlReader::startInContainer(pugi::xml_node x, Frame& f, Frame& parent) {
    const char* kind = f.name;
    const bool place = Is(kind, "place"), trans = Is(kind, "transition"), arc = Is(kind, "arc");
    const bool ref = Is(kind, "referencePlace") || Is(kind, "referenceTransition");
    const bool page = Is(kind, "page");
    if (parent.net && Is(kind, "name") && !parent.seenName) {
        parent.seenName = true;
        f.role = Role::NameOf;
        return;
    }
    if (parent.net && Is(kind, "toolspecific") && !parent.seenTool && attr(x, "tool") == ToolName) {
        parent.seenTool = true;
        f.role = Role::NetTool;
        return;
    }
    if (!place && !trans && !arc && !ref && !page) return;
    // One pass over the attributes: an arc is the most frequent element.
    const auto [idText, source, target, type] = arc ? attrs(x, {"id", "source", "target", "type"})
                                              : ref ? attrs(x, {"id", "ref", "", ""})
                                                    : attrs(x, {"id", "", "", ""});
    const std::string_view id = View(idText);
    if (id.empty()) {
        fault(walkFault_, "a <" + std::string(kind) + "> without id");
        return;
    }
    if (page) {
        f.role = Role::Container;
    } else if (place || trans) {
        // Ids are kept apart from the block, close together for the lookups of the arcs.
        Node n;
        const std::string_view kept = idText_.keep(id);
        n.id = kept.data();
        n.place = place;
        if (!ids_.insert(kept, static_cast<uint32_t>(nodes_.size())) && twice_.empty()) twice_ = id;
        nodes_.emplace_back(n);
        f.role = Role::Node;
    } else if (ref) {
        const std::string_view to = View(source);  // the attribute "ref"
        if (to.empty()) fault(walkFault_, "reference node \"" + std::string(id) + "\" refers to nothing");
        else refs_.emplace_back(id, to, Is(kind, "referencePlace"));
    } else {
        Arc a;
        a.id = id.data();
        arcType_ = View(type);
        const Text from = source, to = target;
        // Nodes that came before are known: the lookup is made while the ids are at hand.
        a.from = ids_.find(View(from));
        a.to = ids_.find(View(to));
        if (a.from == IdIndex::None || a.to == IdIndex::None) {
            a.ends = static_cast<uint32_t>(ends_.size());
            ends_.emplace_back(from, to);
        }
        arcs_.emplace_back(a);
        inscription_ = {};
        inscribed_ = false;
        f.role = Role::Arc;
    }
}

// The tree in document order, without recursion: pages and other elements may nest as deep as a
// document of a gigabyte allows. Walks first and, when siblings, the elements after it, with the frames
// on the stack as their ancestors; a marker is walked as the elements of its piece. FALSE when a piece
// cannot be read in place of its marker.
bool PnmlReader::walk(pugi::xml_node first, bool siblings) {
    const size_t base = stack_.size();
    pugi::xml_node at = first;
    for (;;) {
        if (at) {
            if (at.type() != pugi::node_element) {
                at = at.next_sibling();
            } else if (nextPiece_ < pieces_.markers.size() &&
                       at.name() == pieces_.skeleton.data() + pieces_.markers[nextPiece_]) {
                if (!walkPiece()) return false;
                at = at.next_sibling();
            } else {
                enter(at);
                // The place of a fault in a piece is not the place in the file: the document is then
                // read in one, which finds the fault where it is.
                if (twiceAttribute_ && !pieces_.ranges.empty()) return false;
                at = at.first_child();
            }
            continue;
        }
        if (stack_.size() == base) return true;
        const pugi::xml_node done = stack_.back().element;
        if (stack_.back().role == Role::Arc) endArc();
        stack_.pop_back();
        if (stack_.size() == base && !siblings) return true;
        at = done.next_sibling();
    }
}

// The next piece, parsed where the skeleton has its marker. The tree of the previous piece is gone by
// then: its elements have all been walked.
bool PnmlReader::walkPiece() {
    // The text of a <text> is read from its children, which would be in the piece.
    if (stack_.empty() || stack_.back().role == Role::Text) return false;
    const auto [begin, end] = pieces_.ranges[nextPiece_++];
    constexpr unsigned Flags = pugi::parse_default | pugi::parse_embed_pcdata | pugi::parse_fragment;
    const pugi::xml_parse_result r =
        piece_.load_buffer_inplace(text_.data() + begin, end - begin, Flags, pugi::encoding_utf8);
    if (!r) return false;
    return walk(piece_.first_child(), true);
}

// An arc is checked once its type and inscription are known.
void PnmlReader::endArc() {
    Arc& a = arcs_.back();
    if (!arcType_.empty() && arcType_ != "normal")
        fault(walkFault_, "arc \"" + std::string(View(a.id)) + "\" is of type \"" + std::string(arcType_) +
                              "\"; only place/transition arcs are read (no inhibitor, reset or read arcs)");
    if (inscribed_) {
        const std::optional<uint32_t> w = Natural(inscription_);
        if (!w || *w == 0)
            fault(walkFault_, "arc \"" + std::string(View(a.id)) + "\" has the inscription \"" + std::string(Trimmed(inscription_)) +
                                  "\", not a positive number of at most 4294967295");
        else a.weight = *w;
    }
}

// The file in one block.
void PnmlReader::load() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec)) bad("not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(file_, ec);
    if (ec) bad("read error");
    if (size > MaxPnmlBytes) bad("larger than 1 GB");
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) bad("read error");
    text_.allocate(static_cast<size_t>(size));
    size_ = 0;
    while (size_ < size) {
        const ssize_t got = ::read(fd, text_.data() + size_, static_cast<size_t>(size) - size_);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            bad("read error");
        }
        if (got == 0) break;  // the file became shorter
        size_ += static_cast<size_t>(got);
    }
    ::close(fd);
}

bool PnmlReader::parse(size_t pieceBytes) {
    load();
    // Characters first: the parser takes any byte for text. UTF-16 (with its byte-order mark) and
    // ISO-8859-1 are converted by the parser; UTF-8 is read as it is.
    const std::string_view text(text_.data(), size_);
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    const bool utf16 = text.substr(0, 2) == "\xFE\xFF" || text.substr(0, 2) == "\xFF\xFE";
    if (utf16) {
        encoding = pugi::encoding_auto;
    } else {
        std::string_view declared;
        if (!ReadDeclaration(text, declared)) malformed(0, "XML declaration not well-formed");
        if (SameLetters(declared, "ISO-8859-1")) encoding = pugi::encoding_latin1;
        else if (!declared.empty() && !SameLetters(declared, "UTF-8") && !SameLetters(declared, "US-ASCII"))
            malformed(0, "unknown encoding \"" + std::string(declared) + "\"");
        const CharacterFault f = FirstBadCharacter(text, encoding == pugi::encoding_utf8);
        if (f.at != std::string_view::npos) malformed(f.at, f.what);
    }
    // Entities, CDATA and line ends as XML reads them, blanks in attribute values as blanks; no
    // comments, instructions or declarations kept; text before an element's first child kept in the
    // element, which saves a node per <text>.
    constexpr unsigned Flags = pugi::parse_default | pugi::parse_embed_pcdata;
    if (encoding == pugi::encoding_utf8) pieces_ = CutIntoPieces(text, pieceBytes);
    if (!pieces_.ranges.empty()) {
        // The index of ids at its size from the start instead of doubling through the walk; more than
        // the net can have is refused anyway.
        ids_.reserve(std::min<size_t>(pieces_.nodeTags, 2 * (size_t{MaxNodeNr} + 1)));
        // The skeleton and every piece parse as they would within the whole document, or the document
        // is read again in one: any fault, and which fault comes first, is then found as in one.
        const pugi::xml_parse_result r =
            doc_.load_buffer_inplace(pieces_.skeleton.data(), pieces_.skeleton.size(), Flags, encoding);
        if (!r) return false;
        const pugi::xml_node root = doc_.document_element();
        for (pugi::xml_node x = root.next_sibling(); x; x = x.next_sibling())
            if (x.type() == pugi::node_element) return false;
        if (std::string_view(root.name()) != "pnml") return false;
        if (!walk(root, false) || nextPiece_ != pieces_.markers.size()) return false;
        piece_.reset();
        doc_.reset();
        finish();
        return true;
    }
    const pugi::xml_parse_result r = doc_.load_buffer_inplace(text_.data(), size_, Flags, encoding);
    if (!r) malformed(static_cast<size_t>(r.offset), r.description());
    const pugi::xml_node root = doc_.document_element();
    // The parser keeps further elements after the document element; XML has one.
    for (pugi::xml_node x = root.next_sibling(); x; x = x.next_sibling())
        if (x.type() == pugi::node_element) {
            const size_t at = encoding == pugi::encoding_utf8 ? static_cast<size_t>(x.name() - text_.data()) - 1 : 0;
            malformed(at, "junk after document element");
        }
    if (std::string_view(root.name()) != "pnml") bad("the document element is not <pnml>");
    walk(root, false);
    // The values live in the block (or, when the parser converted the encoding, in its copy).
    if (encoding == pugi::encoding_utf8) doc_.reset();
    finish();
    return true;
}

// What the walk found, checked in the same order however the document was parsed.
void PnmlReader::finish() {
    if (twiceAttribute_) {
        const std::string what = "duplicate attribute \"" + std::string(twiceAttribute_) + "\"";
        // In a document that the parser did not convert, the name lies in the file's block.
        if (twiceAttribute_ >= text_.data() && twiceAttribute_ < text_.data() + size_)
            malformed(static_cast<size_t>(twiceAttribute_ - text_.data()), what);
        bad("malformed XML: " + what);
    }
    if (nets_ > 1) bad("more than one net in the document; only files with one net are read");
    if (nets_ == 0) bad("no <net> element");
    if (!netType_.empty() && !EndsWith(netType_, "ptnet") && !EndsWith(netType_, "pnmlcoremodel"))
        bad("net type \"" + netType_ + "\" is not a place/transition net (coloured and symmetric nets are not read)");
    if (!highLevelFault_.empty()) bad(highLevelFault_);
    if (!walkFault_.empty()) bad(walkFault_);
    index();
    number();
}

// Arcs and pages are named by nothing, so only the ids that arcs name must be unique.
// Places and transitions are in the index since the walk, reference nodes join them now.
void PnmlReader::index() {
    auto twice = [&](std::string_view id) { bad("the id \"" + std::string(id) + "\" is used twice"); };
    if (!twice_.empty()) twice(twice_);
    ids_.reserve(nodes_.size() + refs_.size());
    for (size_t j = 0; j < refs_.size(); ++j)
        if (!ids_.insert(refs_[j].id, static_cast<uint32_t>(nodes_.size() + j))) twice(refs_[j].id);
    resolveReferences();
}

// Every reference node to the place or transition it stands for, each chain of references followed
// once however many arcs go through it. A circle, or a reference place that stands for a transition
// (or the other way round), is refused even when no arc reaches it; a reference to nothing is refused
// only when an arc goes through it.
void PnmlReader::resolveReferences() {
    std::vector<size_t> path;
    for (size_t j = 0; j < refs_.size(); ++j) {
        uint32_t node = IdIndex::None;
        for (size_t k = j;;) {
            Ref& r = refs_[k];
            if (r.state == Ref::Resolved) {
                node = r.node;
                break;
            }
            if (r.state == Ref::OnPath)
                bad("reference nodes refer to each other in a circle at \"" + std::string(refs_[j].id) + "\"");
            r.state = Ref::OnPath;
            path.push_back(k);
            const uint32_t entry = ids_.find(r.to);
            if (entry == IdIndex::None) break;
            if (entry < nodes_.size()) {
                node = entry;
                break;
            }
            k = entry - nodes_.size();
        }
        for (const size_t k : path) {
            Ref& r = refs_[k];
            if (node != IdIndex::None && nodes_[node].place != r.place)
                bad("the reference node \"" + std::string(r.id) + "\" is a " +
                    (r.place ? "<referencePlace> but stands for the transition \"" : "<referenceTransition> but stands for the place \"") +
                    std::string(View(nodes_[node].id)) + "\"");
            r.state = Ref::Resolved;
            r.node = node;
        }
        path.clear();
    }
}

const Node& PnmlReader::resolve(std::string_view id, std::string_view arcId) {
    uint32_t entry = ids_.find(id);
    if (entry != IdIndex::None && entry >= nodes_.size()) entry = refs_[entry - nodes_.size()].node;
    if (entry == IdIndex::None)
        bad("arc \"" + std::string(arcId) + "\" names \"" + std::string(id) + "\", which is no place or transition");
    return nodes_[entry];
}

// Numbers from this program's tool-specific elements when every node has a valid one of its own;
// otherwise document order from 1.
void PnmlReader::number() {
    std::vector<bool> used[2];  // numbers taken, by kind
    bool own = !nodes_.empty();
    for (const Node& n : nodes_) {
        const std::optional<uint32_t> nr = n.own().number;
        if (!nr || *nr > MaxNodeNr) {
            own = false;
            break;
        }
        std::vector<bool>& u = used[n.place];
        if (u.empty()) u.resize(MaxNodeNr + 1);
        if (u[*nr]) {
            own = false;
            break;
        }
        u[*nr] = true;
    }
    uint32_t next[2] = {1, 1};
    for (Node& n : nodes_) {
        n.number = own ? *n.own().number : next[n.place]++;
        if (n.number > MaxNodeNr)
            bad("more than " + std::to_string(MaxNodeNr) + (n.place ? " places" : " transitions"));
    }
}

template <class Where>
uint32_t PnmlReader::numberOf(std::string_view id, bool place, Where where) const {
    const uint32_t entry = ids_.find(id);
    if (entry >= nodes_.size() || nodes_[entry].place != place)
        bad(where() + " names \"" + std::string(id) + "\", which is no " + (place ? "place" : "transition"));
    return nodes_[entry].number;
}

void PnmlReader::build(Engine& e) {
    PETRINET& pn = e.PN;
    pn.NETNR = Natural(netToolNumber_).value_or(0);
    pn.NETNAME = PadName(SafeName(netTool_ ? netToolName_ : !netTitle_.empty() ? std::string(netTitle_) : netId_));
    // Names are made only when a node has none of this program's: it must not take a name given before.
    bool made = false;
    for (const Node& n : nodes_) made = made || !n.own().node;
    std::optional<NodeNamer> namer;
    if (made) namer.emplace(arena_, nodes_.size());
    for (const Node& n : nodes_) {
        NDREC* d = pn.CREATE(n.number, n.place);
        const ToolData& own = n.own();
        if (own.node) {
            // This program's name, made safe in place in the blank name of the new node.
            const std::string_view text = View(own.name).substr(0, NameLength);
            d->NAME.assign(NameLength, ' ');
            for (size_t i = 0; i < text.size(); ++i) d->NAME[i] = SafeChar(text[i]);
            if (made) namer->Take(std::string_view(d->NAME).substr(0, text.size()), n.place);
        } else {
            d->NAME = PadName(namer->Name(View(n.name), View(n.id), n.place, n.number));
        }
        if (n.place) {
            if (n.marked) {
                if (!n.tokens)
                    bad("place \"" + std::string(View(n.id)) + "\" has the initial marking \"" +
                        std::string(Trimmed(View(n.marking))) + "\", not a number of at most 4294967295");
                d->MARK = *n.tokens;
            }
            d->Clock = own.clock;
        } else {
            d->PRIO = own.priority;
            d->GRDY = own.greedy;
            d->KONJ = own.conjunction;
        }
    }
    for (const Arc& a : arcs_) {
        const auto end = [&](uint32_t node, Text id) -> const Node& {
            return node != IdIndex::None ? nodes_[node] : resolve(View(id), View(a.id));
        };
        const Node& s = end(a.from, a.ends != IdIndex::None ? ends_[a.ends].from : nullptr);
        const Node& t = end(a.to, a.ends != IdIndex::None ? ends_[a.ends].to : nullptr);
        if (s.place == t.place)
            bad("arc \"" + std::string(View(a.id)) + "\" joins two " + (s.place ? "places" : "transitions"));
        NDREC* from = pn.SEARCH(s.number, s.place);
        NDREC* to = pn.SEARCH(t.number, t.place);
        // Parallel arcs between the same two nodes add up.
        const uint64_t m = uint64_t{pn.GETMULT(from, to)} + a.weight;
        if (m > 0xFFFFFFFFu)
            bad("the arcs from \"" + std::string(View(s.id)) + "\" to \"" + std::string(View(t.id)) +
                "\" weigh more than 4294967295");
        pn.CNNCT(from, to, static_cast<uint32_t>(m));
    }
    // Conditions, signals and intervals name other nodes: read once every node has its number.
    bool times = false;
    for (const Node& n : nodes_) {
        const ToolData& own = n.own();
        if (!own.node) continue;
        NDREC* d = pn.SEARCH(n.number, n.place);
        const auto where = [&] { return "the tool data of \"" + std::string(View(n.id)) + "\""; };
        for (uint32_t c = own.conditions.begin; c < own.conditions.end; ++c) {
            const std::string_view place = View(conditions_[c].place);
            const uint32_t p = numberOf(place, true, where);
            const std::optional<uint32_t> k = Natural(View(conditions_[c].tokens));
            if (!k || *k == 0) bad(where() + " has a condition without a positive token count");
            NBagINEXCL(p, *k, true, d->COND);
        }
        for (uint32_t g = own.signals.begin; g < own.signals.end; ++g)
            StepInsert(numberOf(View(signals_[g]), false, where), d->SIG);
        times = times || own.intervals.end > own.intervals.begin;
    }
    if (times) {
        e.ArcTim.InitArcTim(pn);
        for (const Node& n : nodes_) {
            if (!n.place || !n.own().node) continue;
            const Span span = n.own().intervals;
            for (uint32_t k = span.begin; k < span.end; ++k) {
                const Interval& i = intervals_[k];
                const std::string where = "the interval of \"" + std::string(View(n.id)) + "\"";
                const uint32_t t = numberOf(View(i.transition), false, [&] { return where; });
                const std::optional<uint32_t> eft = Natural(View(i.eft));
                const std::optional<uint32_t> lft =
                    View(i.lft) == "oo" ? std::optional<uint32_t>(NotSet) : Natural(View(i.lft));
                if (!eft || !lft || *eft > *lft) bad(where + " is not eft <= lft");
                std::vector<IntRec>* recs = e.ArcTim.records(n.number);
                auto r = recs ? std::find_if(recs->begin(), recs->end(), [&](const IntRec& x) { return x.trs == t; })
                              : std::vector<IntRec>::iterator{};
                if (!recs || r == recs->end()) bad(where + " is for an arc that does not exist");
                r->eft = *eft;
                r->lft = *lft;
            }
        }
        e.NetCarriesTimes = true;
    }
}

void WriteNameMapOf(Engine& e, const std::string& netFile, const Chunked<Node>& nodes) {
    // Numbers are unique within a kind and at most MaxNodeNr: the nodes fall into place by number.
    std::vector<const Node*> byNumber[2];
    for (const Node& n : nodes) {
        std::vector<const Node*>& b = byNumber[n.place];
        if (b.size() <= n.number) b.resize(n.number + 1);
        b[n.number] = &n;
    }
    size_t length = 0;
    for (const Node& n : nodes) length += 14 + View(n.id).size();
    std::string text;
    text.reserve(length);
    for (const bool place : {true, false})
        for (const Node* n : byNumber[place]) {
            if (!n) continue;
            text += place ? 'p' : 't';
            text += std::to_string(n->number);
            text += ' ';
            text += View(n->id);
            text += "\r\n";
        }
    std::string reason;
    if (!WriteWholeFile(NameMapFile(netFile), text, reason)) {
        e.io.WriteText("name map not written: " + reason);
        e.io.WriteLn();
    }
}

} // namespace

bool IsPnmlFile(const std::string& name) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return false;
    std::ifstream in(name, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    // A document in UTF-16 (its byte-order mark tells the order of the bytes) is looked at as the
    // characters it holds: a character beyond one byte stands as one that no markup has.
    const bool big = head.starts_with("\xFE\xFF"), little = head.starts_with("\xFF\xFE");
    if (big || little) {
        std::string narrow;
        for (size_t i = 2; i + 1 < head.size(); i += 2) {
            const unsigned char hi = static_cast<unsigned char>(head[big ? i : i + 1]);
            const unsigned char lo = static_cast<unsigned char>(head[big ? i + 1 : i]);
            narrow += hi == 0 && lo < 0x80 ? static_cast<char>(lo) : '?';
        }
        head = std::move(narrow);
    }
    std::string_view s = head;
    if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
    for (;;) {
        s = Trimmed(s);
        if (s.substr(0, 5) == "<?xml") {
            const size_t end = s.find("?>");
            if (end == std::string_view::npos) return false;
            s.remove_prefix(end + 2);
        } else if (s.substr(0, 4) == "<!--") {
            const size_t end = s.find("-->");
            if (end == std::string_view::npos) return false;
            s.remove_prefix(end + 3);
        } else {
            return s.substr(0, 5) == "<pnml";
        }
    }
}

std::string NameMapFile(const std::string& netFile) {
    const std::filesystem::path p(netFile);
    return p.has_extension() ? std::filesystem::path(p).replace_extension(".names").string() : netFile + ".names";
}

bool AutoREADPNML(Engine& e, const std::string& name) { return AutoREADPNML(e, name, PieceBytes, nullptr); }

bool AutoREADPNML(Engine& e, const std::string& name, size_t pieceBytes, size_t* pieces) {
    ReadWrite& io = e.io;
    e.ReleaseNet();
    io.SetDefault(name);
    std::optional<PnmlReader> read(std::in_place, name);
    try {
        if (!read->parse(pieceBytes)) {
            read.emplace(name);
            read->parse(0);
        }
        if (pieces) *pieces = read->pieces();
        read->build(e);
    } catch (const BadPnml& b) {
        if (pieces) *pieces = read->pieces();
        e.ReleaseNet();
        io.WriteText(b.reason + "; no net loaded.");
        io.WriteLn();
        return false;
    } catch (...) {
        e.ReleaseNet();
        throw;
    }
    io.WRITESTRING("Net read from ");
    for (char c : name) io.WRITE(c);
    io.WRITELN();
    e.TORVSTATE.hasNet = true;
    WriteNameMapOf(e, name, read->nodes());
    if (e.opts.TOKTYP == 'C') FOLDNET(e);
    return true;
}

} // namespace torv
