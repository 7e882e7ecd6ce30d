// Reading a place/transition net from PNML. The document is checked as a whole before the loaded net
// is touched, so a file that cannot be read exactly leaves no net at all, never a partial one.
#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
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

// Ids and names point into the document, which outlives them.
struct Node {
    std::string_view id;
    bool place = false;
    pugi::xml_node element;
    uint32_t number = 0;
};

struct Arc {
    std::string_view id, source, target;
    uint32_t weight = 1;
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

// Line and column of a byte offset, for the messages on malformed XML.
std::string Position(const std::string& text, std::ptrdiff_t offset) {
    size_t line = 1, column = 1;
    for (std::ptrdiff_t i = 0; i < offset && static_cast<size_t>(i) < text.size(); ++i) {
        if (text[static_cast<size_t>(i)] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

class PnmlReader {
public:
    explicit PnmlReader(std::string file) : file_(std::move(file)) {}

    // Reads and checks the document; throws BadPnml.
    void parse();
    // Fills the engine's net from the checked document.
    void build(Engine& e);
    const std::vector<Node>& nodes() const { return nodes_; }

private:
    [[noreturn]] void bad(const std::string& what) const { throw BadPnml{"PNML file " + file_ + ": " + what}; }
    void walk(pugi::xml_node page);
    void refuseHighLevel(pugi::xml_node n);
    const Node& resolve(std::string_view id, std::string_view arcId);
    void number();
    uint32_t numberOf(std::string_view id, bool place, const std::string& where) const;
    std::string nameOf(const Node& n, bool& explicitName) const;

    std::string file_, text_;
    pugi::xml_document doc_;
    pugi::xml_node net_;
    std::vector<Node> nodes_;
    std::unordered_map<std::string_view, size_t> byId_;             // place and transition ids
    std::unordered_map<std::string_view, std::string_view> refs_;   // reference node id -> id it refers to
    std::vector<Arc> arcs_;
};

void PnmlReader::parse() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec)) bad("not a regular file");
    if (std::filesystem::file_size(file_, ec) > MaxPnmlBytes) bad("larger than 1 GB");
    {
        std::ifstream in(file_, std::ios::binary | std::ios::ate);
        const std::streamoff size = in.tellg();
        if (!in || size < 0) bad("read error");
        text_.resize(static_cast<size_t>(size));
        in.seekg(0);
        if (!in.read(text_.data(), size)) bad("read error");
    }
    // Parsed in place: the ids and names point into text_, which lives as long as the reader.
    const pugi::xml_parse_result r = doc_.load_buffer_inplace(text_.data(), text_.size(), pugi::parse_default);
    if (!r) {
        // The parse changed the buffer; the position is counted in the file as it is.
        std::ifstream in(file_, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bad(std::string("malformed XML at ") + Position(original, r.offset) + ": " + r.description());
    }
    const pugi::xml_node root = doc_.child("pnml");
    if (!root) bad("the document element is not <pnml>");
    for (pugi::xml_node n : root.children("net")) {
        if (net_) bad("more than one net in the document; only files with one net are read");
        net_ = n;
    }
    if (!net_) bad("no <net> element");
    const std::string type = net_.attribute("type").value();
    if (!type.empty() && !EndsWith(type, "ptnet") && !EndsWith(type, "pnmlcoremodel"))
        bad("net type \"" + type + "\" is not a place/transition net (coloured and symmetric nets are not read)");
    refuseHighLevel(net_);
    walk(net_);
    number();
}

// Coloured (high-level) nets carry declarations, sorts and high-level inscriptions: a reader that
// skipped them would analyse a different net.
void PnmlReader::refuseHighLevel(pugi::xml_node n) {
    for (pugi::xml_node c : n.children()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view name = c.name();
        if (name == "toolspecific") continue;
        if (name == "declaration" || name == "declarations" || name == "hlinitialMarking" ||
            name == "hlinscription" || (name == "type" && std::string_view(n.name()) == "place"))
            bad("element <" + std::string(name) + "> of a coloured net; only place/transition nets are read");
        refuseHighLevel(c);
    }
}

void PnmlReader::walk(pugi::xml_node page) {
    for (pugi::xml_node c : page.children()) {
        if (c.type() != pugi::node_element) continue;
        const std::string_view kind = c.name();
        const bool place = kind == "place", trans = kind == "transition", arc = kind == "arc";
        const bool ref = kind == "referencePlace" || kind == "referenceTransition";
        if (!place && !trans && !arc && !ref && kind != "page") continue;
        const std::string_view id = c.attribute("id").value();
        if (id.empty()) bad("a <" + std::string(kind) + "> without id");
        // Arcs and pages are named by nothing, so only the ids that arcs name must be unique.
        auto twice = [&] { bad("the id \"" + std::string(id) + "\" is used twice"); };
        if (kind == "page") {
            walk(c);
        } else if (place || trans) {
            if (refs_.count(id) || !byId_.emplace(id, nodes_.size()).second) twice();
            nodes_.push_back(Node{id, place, c, 0});
        } else if (ref) {
            const std::string_view to = c.attribute("ref").value();
            if (to.empty()) bad("reference node \"" + std::string(id) + "\" refers to nothing");
            if (byId_.count(id) || !refs_.emplace(id, to).second) twice();
        } else {
            Arc a{id, c.attribute("source").value(), c.attribute("target").value(), 1};
            std::string type = c.attribute("type").value();
            if (pugi::xml_node t = c.child("type")) type = t.attribute("value").value();
            if (!type.empty() && type != "normal")
                bad("arc \"" + std::string(id) + "\" is of type \"" + type +
                    "\"; only place/transition arcs are read (no inhibitor, reset or read arcs)");
            if (pugi::xml_node ins = c.child("inscription")) {
                const std::optional<uint32_t> w = Natural(ins.child("text").child_value());
                if (!w || *w == 0)
                    bad("arc \"" + std::string(id) + "\" has the inscription \"" + std::string(Trimmed(ins.child("text").child_value())) +
                        "\", not a positive number of at most 4294967295");
                a.weight = *w;
            }
            arcs_.push_back(std::move(a));
        }
    }
}

const Node& PnmlReader::resolve(std::string_view id, std::string_view arcId) {
    std::string_view at = id;
    for (size_t steps = 0; steps <= refs_.size(); ++steps) {
        if (auto n = byId_.find(at); n != byId_.end()) return nodes_[n->second];
        auto r = refs_.find(at);
        if (r == refs_.end())
            bad("arc \"" + std::string(arcId) + "\" names \"" + std::string(id) + "\", which is no place or transition");
        at = r->second;
    }
    bad("reference nodes refer to each other in a circle at \"" + std::string(id) + "\"");
}

// Numbers from this program's tool-specific elements when every node has a valid one of its own;
// otherwise document order from 1.
void PnmlReader::number() {
    std::set<uint32_t> used[2];
    bool own = !nodes_.empty();
    for (const Node& n : nodes_) {
        const std::optional<uint32_t> nr = Natural(ToolNode(n.element).attribute("number").value());
        if (!nr || *nr > MaxNodeNr || !used[n.place].insert(*nr).second) {
            own = false;
            break;
        }
    }
    uint32_t next[2] = {1, 1};
    for (Node& n : nodes_) {
        n.number = own ? *Natural(ToolNode(n.element).attribute("number").value()) : next[n.place]++;
        if (n.number > MaxNodeNr)
            bad("more than " + std::to_string(MaxNodeNr) + (n.place ? " places" : " transitions"));
    }
}

uint32_t PnmlReader::numberOf(std::string_view id, bool place, const std::string& where) const {
    auto n = byId_.find(id);
    if (n == byId_.end() || nodes_[n->second].place != place)
        bad(where + " names \"" + std::string(id) + "\", which is no " + (place ? "place" : "transition"));
    return nodes_[n->second].number;
}

void PnmlReader::build(Engine& e) {
    PETRINET& pn = e.PN;
    const pugi::xml_node tool = ToolElement(net_).child("net");
    pn.NETNR = Natural(tool.attribute("number").value()).value_or(0);
    const std::string title = net_.child("name").child("text").child_value();
    pn.NETNAME = PadName(SafeName(tool ? tool.attribute("name").value() : !title.empty() ? title : net_.attribute("id").value()));
    NodeNamer namer;
    for (const Node& n : nodes_) {
        NDREC* d = pn.CREATE(n.number, n.place);
        const pugi::xml_node own = ToolNode(n.element);
        const std::string name =
            own ? SafeName(own.attribute("name").value())
                : namer.Name(n.element.child("name").child("text").child_value(), std::string(n.id), n.place, n.number);
        if (own) namer.Take(name, n.place);
        d->NAME = PadName(name);
        if (n.place) {
            if (pugi::xml_node m = n.element.child("initialMarking")) {
                const std::optional<uint32_t> v = Natural(m.child("text").child_value());
                if (!v) bad("place \"" + std::string(n.id) + "\" has the initial marking \"" +
                            std::string(Trimmed(m.child("text").child_value())) + "\", not a number of at most 4294967295");
                d->MARK = *v;
            }
            d->Clock = Natural(own.attribute("clock").value()).value_or(0);
        } else {
            d->PRIO = Natural(own.attribute("priority").value()).value_or(0);
            const std::string_view mode = own.attribute("mode").value();
            d->GRDY = mode == "greedy";
            d->KONJ = mode == "and";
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
        const pugi::xml_node own = ToolNode(n.element);
        if (!own) continue;
        NDREC* d = pn.SEARCH(n.number, n.place);
        const std::string where = "the tool data of \"" + std::string(n.id) + "\"";
        for (pugi::xml_node c : own.parent().children("condition")) {
            const uint32_t p = numberOf(c.attribute("place").value(), true, where);
            const std::optional<uint32_t> k = Natural(c.attribute("tokens").value());
            if (!k || *k == 0) bad(where + " has a condition without a positive token count");
            NBagINEXCL(p, *k, true, d->COND);
        }
        for (pugi::xml_node s : own.parent().children("signal"))
            StepInsert(numberOf(s.attribute("from").value(), false, where), d->SIG);
        times = times || own.parent().child("interval");
    }
    if (times) {
        e.ArcTim.InitArcTim(pn);
        for (const Node& n : nodes_) {
            if (!n.place) continue;
            const pugi::xml_node own = ToolNode(n.element);
            for (pugi::xml_node i : own.parent().children("interval")) {
                const std::string where = "the interval of \"" + std::string(n.id) + "\"";
                const uint32_t t = numberOf(i.attribute("transition").value(), false, where);
                const std::optional<uint32_t> eft = Natural(i.attribute("eft").value());
                const std::string_view lftText = i.attribute("lft").value();
                const std::optional<uint32_t> lft = lftText == "oo" ? std::optional<uint32_t>(NotSet) : Natural(lftText);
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
