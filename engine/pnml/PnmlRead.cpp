// Reading a place/transition net from PNML, streamed through expat: a net of a million nodes is read
// without a document model of the file.
#include <expat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/pnml/Pnml.h"
#include "engine/pnml/PnmlTool.h"

namespace torv {

namespace {

// Files beyond this size are refused rather than read into memory.
constexpr std::uintmax_t MaxPnmlBytes = 1u << 30;

struct BadPnml {
    std::string reason;
};

// What the reader keeps of this program's tool-specific element on a node: the attributes of its
// <node> child, and the condition, signal and interval elements beside that child.
struct ToolData {
    bool node = false;  // the element has a <node> child
    std::string_view number, name, clock, priority, mode;
    std::vector<std::pair<std::string_view, std::string_view>> conditions;  // place, tokens
    std::vector<std::string_view> signals;                                  // from
    struct Interval {
        std::string_view transition, eft, lft;
    };
    std::vector<Interval> intervals;
};

// The texts the reader keeps (ids, names, values), in blocks that never move, so that the views of
// them stay valid however many are added.
class TextArena {
public:
    std::string_view keep(std::string_view s) {
        if (s.empty()) return {};
        if (s.size() > Block / 4) {
            big_.emplace_back(s);
            return big_.back();
        }
        if (blocks_.empty() || used_ + s.size() > Block) {
            blocks_.push_back(std::make_unique<char[]>(Block));
            used_ = 0;
        }
        char* at = blocks_.back().get() + used_;
        std::copy(s.begin(), s.end(), at);
        used_ += s.size();
        return {at, s.size()};
    }

private:
    static constexpr size_t Block = 1 << 20;
    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t used_ = 0;
    std::deque<std::string> big_;
};

struct Node {
    std::string_view id;
    bool place = false;
    std::string_view name;  // the text of <name><text>
    bool marked = false;
    std::string_view marking;  // the text of <initialMarking><text>
    const ToolData* tool = nullptr;  // when the node has this program's tool-specific element
    uint32_t number = 0;

    const ToolData& own() const {
        static const ToolData none;
        return tool ? *tool : none;
    }
};

struct Arc {
    std::string_view id, source, target;
    uint32_t weight = 1;
};

// Ids of places, transitions and reference nodes, looked up for every arc end: an open-addressing
// table of entry numbers, flat and sized once, since a net of a million nodes makes two lookups per arc.
class IdIndex {
public:
    static constexpr uint32_t None = 0xFFFFFFFFu;

    void reserve(size_t n) {
        size_t cap = 16;
        while (cap < 2 * n) cap *= 2;
        slots_.assign(cap, Slot{});
        keys_.assign(n, std::string_view{});
    }
    // The entry of id, or None.
    uint32_t find(std::string_view id) const {
        const size_t h = std::hash<std::string_view>{}(id);
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[i];
            if (s.entry == None) return None;
            if (s.hash == h && keys_[s.entry] == id) return s.entry;
        }
    }
    // Adds id as entry (below the reserved count); FALSE when the id is there already.
    bool insert(std::string_view id, uint32_t entry) {
        const size_t h = std::hash<std::string_view>{}(id);
        for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& s = slots_[i];
            if (s.entry == None) {
                keys_[entry] = id;
                s = Slot{h, entry};
                return true;
            }
            if (s.hash == h && keys_[s.entry] == id) return false;
        }
    }

private:
    struct Slot {
        size_t hash = 0;
        uint32_t entry = None;
    };
    std::vector<Slot> slots_;
    std::vector<std::string_view> keys_;  // by entry
};

// Names for nodes from foreign texts, unique among the nodes of a kind. A text (the id when there is
// no name) is made safe and its "#" become "_"; one longer than 16 characters or taken by an earlier node
// of the same kind becomes its first characters followed by "#" and the node number, which no safe text
// contains.
class NodeNamer {
public:
    explicit NodeNamer(size_t nodes) {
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

std::string_view Trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// A natural number of at most 32 bits, or nothing.
std::optional<uint32_t> Natural(std::string_view s) {
    s = Trimmed(s);
    if (s.empty() || s.size() > 10) return std::nullopt;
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

// The value of an attribute of an element being opened ("" when it has none).
std::string_view Attr(const XML_Char** atts, std::string_view name) {
    for (; *atts; atts += 2)
        if (name == atts[0]) return atts[1];
    return {};
}

// What an open element is to the reader.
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

// Reads the document as a stream and keeps the net's nodes, arcs and references with the values they
// carry, not the elements around them. The whole document is read and checked before the loaded net
// is touched, so a file that cannot be read exactly leaves no net at all, never a partial one.
class PnmlReader {
public:
    explicit PnmlReader(std::string file) : file_(std::move(file)) {}

    // Reads and checks the document; throws BadPnml.
    void parse();
    // Fills the engine's net from the checked document.
    void build(Engine& e);
    const std::vector<Node>& nodes() const { return nodes_; }

private:
    struct Frame {
        Role role = Role::Other;
        bool net = false;      // the net read (a Container)
        bool inNet = false;    // the net read or inside it
        bool inTool = false;   // a <toolspecific> or inside one: not searched for coloured-net elements
        std::string name;
        // Only an element's first child of a kind is read (<name>, <text>, <initialMarking>,
        // <inscription>, <type>, this program's <toolspecific>, its <node> or <net>), as a document
        // model's "first child named" would.
        bool seenName = false, seenText = false, seenMarking = false, seenInscription = false;
        bool seenType = false, seenTool = false, seenToolChild = false;
    };

    [[noreturn]] void bad(const std::string& what) const { throw BadPnml{"PNML file " + file_ + ": " + what}; }
    // Only the first fault of each kind is kept while the rest of the document is read.
    static void fault(std::string& slot, std::string what) {
        if (slot.empty()) slot = std::move(what);
    }
    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** atts) {
        static_cast<PnmlReader*>(self)->start(name, atts);
    }
    static void XMLCALL OnEnd(void* self, const XML_Char*) { static_cast<PnmlReader*>(self)->end(); }
    static void XMLCALL OnText(void* self, const XML_Char* s, int len) {
        PnmlReader& r = *static_cast<PnmlReader*>(self);
        if (r.textTarget_ && r.stack_.size() == r.textDepth_) r.pending_.append(s, static_cast<size_t>(len));
    }
    static void XMLCALL OnCdataStart(void* self) { static_cast<PnmlReader*>(self)->piece(false); }
    static void XMLCALL OnCdataEnd(void* self) { static_cast<PnmlReader*>(self)->piece(true); }
    static void XMLCALL OnComment(void* self, const XML_Char*) { static_cast<PnmlReader*>(self)->piece(false); }
    static void XMLCALL OnInstruction(void* self, const XML_Char*, const XML_Char*) {
        static_cast<PnmlReader*>(self)->piece(false);
    }
    void start(std::string_view name, const XML_Char** atts);
    void end();
    void piece(bool cdata);
    void capture(std::string_view& target);
    void startInContainer(std::string_view name, const XML_Char** atts, Frame& f, const Frame& parent);
    void endArc();
    const Node& resolve(std::string_view id, std::string_view arcId);
    void index();
    void number();
    uint32_t numberOf(std::string_view id, bool place, const std::string& where) const;

    std::string file_;
    std::vector<Frame> stack_;
    int nets_ = 0;
    TextArena text_;
    std::string netId_, netType_, netToolNumber_, netToolName_;
    std::string_view netTitle_;
    bool netTool_ = false;  // the net has this program's <toolspecific> with a <net> child
    std::vector<Node> nodes_;
    std::deque<ToolData> tools_;  // of the nodes that have this program's tool-specific element
    // One id space for places, transitions and reference nodes: entry i < nodes_.size() is a node,
    // entry nodes_.size() + j the reference node refs_[j] (its id and the id it refers to).
    std::vector<std::pair<std::string_view, std::string_view>> refs_;
    IdIndex ids_;
    std::vector<Arc> arcs_;
    // The type and inscription of the open arc, checked when it closes.
    std::string arcType_;
    std::string_view inscription_;
    bool inscribed_ = false;
    // The text being read: an element's first piece of text or CDATA, where a piece of blanks alone
    // does not count (a document model drops it).
    std::string_view* textTarget_ = nullptr;
    size_t textDepth_ = 0;
    std::string pending_;
    std::string rootFault_, highLevelFault_, walkFault_;
};

void PnmlReader::capture(std::string_view& target) {
    textTarget_ = &target;
    textDepth_ = stack_.size();
    pending_.clear();
}

// A piece of the text being read ends: a CDATA section counts whatever it holds, other text only when
// it is more than blanks.
void PnmlReader::piece(bool cdata) {
    if (!textTarget_ || stack_.size() != textDepth_) return;
    if (cdata || !Trimmed(pending_).empty()) {
        *textTarget_ = text_.keep(pending_);
        textTarget_ = nullptr;
    }
    pending_.clear();
}

bool IsHighLevel(std::string_view name, std::string_view parent) {
    return name == "declaration" || name == "declarations" || name == "hlinitialMarking" ||
           name == "hlinscription" || (name == "type" && parent == "place");
}

void PnmlReader::start(std::string_view name, const XML_Char** atts) {
    piece(false);
    Frame f;
    f.name = name;
    if (stack_.empty()) {
        f.role = Role::Root;
        if (name != "pnml") fault(rootFault_, "the document element is not <pnml>");
        stack_.push_back(f);
        return;
    }
    Frame& parent = stack_.back();
    f.inNet = parent.inNet;
    f.inTool = parent.inTool || (f.inNet && name == "toolspecific");
    // Coloured nets carry declarations, sorts and high-level inscriptions: a reader that skipped them
    // would analyse a different net.
    if (f.inNet && !f.inTool && IsHighLevel(name, parent.name))
        fault(highLevelFault_, "element <" + std::string(name) + "> of a coloured net; only place/transition nets are read");
    switch (parent.role) {
    case Role::Root:
        if (name == "net" && ++nets_ == 1) {
            f.role = Role::Container;
            f.net = f.inNet = true;
            netId_ = Attr(atts, "id");
            netType_ = Attr(atts, "type");
        }
        break;
    case Role::Container:
        startInContainer(name, atts, f, parent);
        break;
    case Role::Node:
        if (name == "name" && !parent.seenName) {
            parent.seenName = true;
            f.role = Role::NameOf;
        } else if (name == "initialMarking" && !parent.seenMarking && nodes_.back().place) {
            parent.seenMarking = true;
            nodes_.back().marked = true;
            f.role = Role::MarkingOf;
        } else if (name == "toolspecific" && !parent.seenTool && Attr(atts, "tool") == ToolName) {
            parent.seenTool = true;
            nodes_.back().tool = &tools_.emplace_back();
            f.role = Role::Tool;
        }
        break;
    case Role::Arc:
        if (name == "type" && !parent.seenType) {
            parent.seenType = true;
            arcType_ = Attr(atts, "value");
        } else if (name == "inscription" && !parent.seenInscription) {
            parent.seenInscription = true;
            inscribed_ = true;
            f.role = Role::InscriptionOf;
        }
        break;
    case Role::NameOf:
    case Role::MarkingOf:
    case Role::InscriptionOf:
        if (name == "text" && !parent.seenText) {
            parent.seenText = true;
            f.role = Role::Text;
            std::string_view& target = parent.role == Role::InscriptionOf ? inscription_
                                       : parent.role == Role::MarkingOf  ? nodes_.back().marking
                                       : stack_[stack_.size() - 2].net   ? netTitle_
                                                                         : nodes_.back().name;
            stack_.push_back(f);  // parent is not valid beyond this point
            capture(target);
            return;
        }
        break;
    case Role::Tool: {
        ToolData& t = tools_.back();
        const auto keep = [&](std::string_view attribute) { return text_.keep(Attr(atts, attribute)); };
        if (name == "node" && !parent.seenToolChild) {
            parent.seenToolChild = true;
            t.node = true;
            t.number = keep("number");
            t.name = keep("name");
            t.clock = keep("clock");
            t.priority = keep("priority");
            t.mode = keep("mode");
        } else if (name == "condition") {
            t.conditions.emplace_back(keep("place"), keep("tokens"));
        } else if (name == "signal") {
            t.signals.push_back(keep("from"));
        } else if (name == "interval") {
            t.intervals.push_back({keep("transition"), keep("eft"), keep("lft")});
        }
        break;
    }
    case Role::NetTool:
        if (name == "net" && !parent.seenToolChild) {
            parent.seenToolChild = true;
            netTool_ = true;
            netToolNumber_ = Attr(atts, "number");
            netToolName_ = Attr(atts, "name");
        }
        break;
    default:
        break;
    }
    stack_.push_back(f);
}

void PnmlReader::startInContainer(std::string_view kind, const XML_Char** atts, Frame& f, const Frame& parent) {
    const bool place = kind == "place", trans = kind == "transition", arc = kind == "arc";
    const bool ref = kind == "referencePlace" || kind == "referenceTransition";
    if (parent.net && kind == "name" && !stack_.back().seenName) {
        stack_.back().seenName = true;
        f.role = Role::NameOf;
        return;
    }
    if (parent.net && kind == "toolspecific" && !stack_.back().seenTool && Attr(atts, "tool") == ToolName) {
        stack_.back().seenTool = true;
        f.role = Role::NetTool;
        return;
    }
    if (!place && !trans && !arc && !ref && kind != "page") return;
    const std::string_view id = Attr(atts, "id");
    if (id.empty()) {
        fault(walkFault_, "a <" + std::string(kind) + "> without id");
        return;
    }
    if (kind == "page") {
        f.role = Role::Container;
    } else if (place || trans) {
        Node n;
        n.id = text_.keep(id);
        n.place = place;
        nodes_.push_back(std::move(n));
        f.role = Role::Node;
    } else if (ref) {
        const std::string_view to = Attr(atts, "ref");
        if (to.empty()) fault(walkFault_, "reference node \"" + std::string(id) + "\" refers to nothing");
        else refs_.emplace_back(text_.keep(id), text_.keep(to));
    } else {
        Arc a;
        a.id = text_.keep(id);
        a.source = text_.keep(Attr(atts, "source"));
        a.target = text_.keep(Attr(atts, "target"));
        arcs_.push_back(std::move(a));
        arcType_ = Attr(atts, "type");
        inscription_ = {};
        inscribed_ = false;
        f.role = Role::Arc;
    }
}

void PnmlReader::end() {
    piece(false);
    if (stack_.back().role == Role::Text) textTarget_ = nullptr;
    if (stack_.back().role == Role::Arc) endArc();
    stack_.pop_back();
}

// An arc is checked once its type and inscription are known.
void PnmlReader::endArc() {
    Arc& a = arcs_.back();
    if (!arcType_.empty() && arcType_ != "normal")
        fault(walkFault_, "arc \"" + std::string(a.id) + "\" is of type \"" + arcType_ +
                              "\"; only place/transition arcs are read (no inhibitor, reset or read arcs)");
    if (inscribed_) {
        const std::optional<uint32_t> w = Natural(inscription_);
        if (!w || *w == 0)
            fault(walkFault_, "arc \"" + std::string(a.id) + "\" has the inscription \"" + std::string(Trimmed(inscription_)) +
                                  "\", not a positive number of at most 4294967295");
        else a.weight = *w;
    }
}

void PnmlReader::parse() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec)) bad("not a regular file");
    if (std::filesystem::file_size(file_, ec) > MaxPnmlBytes) bad("larger than 1 GB");
    std::ifstream in(file_, std::ios::binary);
    if (!in) bad("read error");
    const std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate(nullptr),
                                                                                         XML_ParserFree);
    if (!parser) throw std::bad_alloc();
    XML_Parser p = parser.get();
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, OnStart, OnEnd);
    XML_SetCharacterDataHandler(p, OnText);
    XML_SetCdataSectionHandler(p, OnCdataStart, OnCdataEnd);
    XML_SetCommentHandler(p, OnComment);
    XML_SetProcessingInstructionHandler(p, OnInstruction);
    constexpr size_t Chunk = 1 << 20;
    for (;;) {
        void* buf = XML_GetBuffer(p, Chunk);
        if (!buf) throw std::bad_alloc();
        in.read(static_cast<char*>(buf), Chunk);
        const std::streamsize got = in.gcount();
        if (in.bad()) bad("read error");
        const bool last = got < static_cast<std::streamsize>(Chunk);
        if (XML_ParseBuffer(p, static_cast<int>(got), last) != XML_STATUS_OK)
            bad("malformed XML at line " + std::to_string(XML_GetCurrentLineNumber(p)) + ", column " +
                std::to_string(XML_GetCurrentColumnNumber(p) + 1) + ": " + XML_ErrorString(XML_GetErrorCode(p)));
        if (last) break;
    }
    if (!rootFault_.empty()) bad(rootFault_);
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
void PnmlReader::index() {
    ids_.reserve(nodes_.size() + refs_.size());
    auto add = [&](std::string_view id, size_t entry) {
        if (!ids_.insert(id, static_cast<uint32_t>(entry))) bad("the id \"" + std::string(id) + "\" is used twice");
    };
    for (size_t i = 0; i < nodes_.size(); ++i) add(nodes_[i].id, i);
    for (size_t j = 0; j < refs_.size(); ++j) add(refs_[j].first, nodes_.size() + j);
}

const Node& PnmlReader::resolve(std::string_view id, std::string_view arcId) {
    std::string_view at = id;
    for (size_t steps = 0; steps <= refs_.size(); ++steps) {
        const uint32_t entry = ids_.find(at);
        if (entry == IdIndex::None)
            bad("arc \"" + std::string(arcId) + "\" names \"" + std::string(id) + "\", which is no place or transition");
        if (entry < nodes_.size()) return nodes_[entry];
        at = refs_[entry - nodes_.size()].second;
    }
    bad("reference nodes refer to each other in a circle at \"" + std::string(id) + "\"");
}

// Numbers from this program's tool-specific elements when every node has a valid one of its own;
// otherwise document order from 1.
void PnmlReader::number() {
    std::vector<uint64_t> used;  // kind and number of each node, checked for repeats once sorted
    used.reserve(nodes_.size());
    bool own = !nodes_.empty();
    for (const Node& n : nodes_) {
        const std::optional<uint32_t> nr = Natural(n.own().number);
        if (!nr || *nr > MaxNodeNr) {
            own = false;
            break;
        }
        used.push_back(uint64_t{n.place} << 32 | *nr);
    }
    if (own) {
        std::sort(used.begin(), used.end());
        own = std::adjacent_find(used.begin(), used.end()) == used.end();
    }
    uint32_t next[2] = {1, 1};
    for (Node& n : nodes_) {
        n.number = own ? *Natural(n.own().number) : next[n.place]++;
        if (n.number > MaxNodeNr)
            bad("more than " + std::to_string(MaxNodeNr) + (n.place ? " places" : " transitions"));
    }
}

uint32_t PnmlReader::numberOf(std::string_view id, bool place, const std::string& where) const {
    const uint32_t entry = ids_.find(id);
    if (entry >= nodes_.size() || nodes_[entry].place != place)
        bad(where + " names \"" + std::string(id) + "\", which is no " + (place ? "place" : "transition"));
    return nodes_[entry].number;
}

void PnmlReader::build(Engine& e) {
    PETRINET& pn = e.PN;
    pn.NETNR = Natural(netToolNumber_).value_or(0);
    pn.NETNAME = PadName(SafeName(netTool_ ? netToolName_ : !netTitle_.empty() ? std::string(netTitle_) : netId_));
    NodeNamer namer(nodes_.size());
    for (const Node& n : nodes_) {
        NDREC* d = pn.CREATE(n.number, n.place);
        const ToolData& own = n.own();
        const std::string name = own.node ? SafeName(std::string(own.name)) : namer.Name(n.name, n.id, n.place, n.number);
        if (own.node) namer.Take(name, n.place);
        d->NAME = PadName(name);
        if (n.place) {
            if (n.marked) {
                const std::optional<uint32_t> v = Natural(n.marking);
                if (!v) bad("place \"" + std::string(n.id) + "\" has the initial marking \"" + std::string(Trimmed(n.marking)) +
                            "\", not a number of at most 4294967295");
                d->MARK = *v;
            }
            d->Clock = Natural(own.clock).value_or(0);
        } else {
            d->PRIO = Natural(own.priority).value_or(0);
            d->GRDY = own.mode == "greedy";
            d->KONJ = own.mode == "and";
        }
    }
    for (const Arc& a : arcs_) {
        const Node& s = resolve(a.source, a.id);
        const Node& t = resolve(a.target, a.id);
        if (s.place == t.place)
            bad("arc \"" + std::string(a.id) + "\" joins two " + (s.place ? "places" : "transitions"));
        NDREC* from = pn.SEARCH(s.number, s.place);
        NDREC* to = pn.SEARCH(t.number, t.place);
        // Parallel arcs between the same two nodes add up.
        const uint64_t m = uint64_t{pn.GETMULT(from, to)} + a.weight;
        if (m > 0xFFFFFFFFu)
            bad("the arcs from \"" + std::string(s.id) + "\" to \"" + std::string(t.id) + "\" weigh more than 4294967295");
        pn.CNNCT(from, to, static_cast<uint32_t>(m));
    }
    // Conditions, signals and intervals name other nodes: read once every node has its number.
    bool times = false;
    for (const Node& n : nodes_) {
        const ToolData& own = n.own();
        if (!own.node) continue;
        NDREC* d = pn.SEARCH(n.number, n.place);
        for (const auto& [place, tokens] : own.conditions) {
            const uint32_t p = numberOf(place, true, "the tool data of \"" + std::string(n.id) + "\"");
            const std::optional<uint32_t> k = Natural(tokens);
            if (!k || *k == 0) bad("the tool data of \"" + std::string(n.id) + "\" has a condition without a positive token count");
            NBagINEXCL(p, *k, true, d->COND);
        }
        for (const std::string_view from : own.signals)
            StepInsert(numberOf(from, false, "the tool data of \"" + std::string(n.id) + "\""), d->SIG);
        times = times || !own.intervals.empty();
    }
    if (times) {
        e.ArcTim.InitArcTim(pn);
        for (const Node& n : nodes_) {
            if (!n.place || !n.own().node) continue;
            for (const ToolData::Interval& i : n.own().intervals) {
                const std::string where = "the interval of \"" + std::string(n.id) + "\"";
                const uint32_t t = numberOf(i.transition, false, where);
                const std::optional<uint32_t> eft = Natural(i.eft);
                const std::optional<uint32_t> lft = i.lft == "oo" ? std::optional<uint32_t>(NotSet) : Natural(i.lft);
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

void WriteNameMapOf(Engine& e, const std::string& netFile, const std::vector<Node>& nodes) {
    std::vector<const Node*> order;
    for (const Node& n : nodes) order.push_back(&n);
    std::sort(order.begin(), order.end(), [](const Node* a, const Node* b) {
        return a->place != b->place ? a->place : a->number < b->number;
    });
    std::string text;
    for (const Node* n : order) {
        text += Tagged(n->place ? 'p' : 't', n->number);
        text += ' ';
        text += n->id;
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

bool AutoREADPNML(Engine& e, const std::string& name) {
    ReadWrite& io = e.io;
    e.ReleaseNet();
    io.SetDefault(name);
    PnmlReader reader(name);
    try {
        reader.parse();
        reader.build(e);
    } catch (const BadPnml& b) {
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
    WriteNameMapOf(e, name, reader.nodes());
    if (e.opts.TOKTYP == 'C') FOLDNET(e);
    return true;
}

} // namespace torv
