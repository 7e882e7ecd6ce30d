// PNML documents as other tools write them: random place/transition nets, each written in one of the
// many forms the format allows (nested pages, reference nodes, escapes, CDATA, foreign tool data, ...),
// read whole and in pieces, and compared with the net, node names and name map worked out here from
// the generated net and the choices made in writing it. The same documents with one fault each must
// be refused with the reason for that fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/pnml/Pnml.h"
#include "tests/engine/support/EngineFixture.h"
#include "tests/engine/support/NetDump.h"

using namespace torv;

namespace {

using test::NetDump;

constexpr uint32_t Top = 4294967295u;

using Rng = std::mt19937;

uint32_t Pick(Rng& r, uint32_t n) { return static_cast<uint32_t>(r() % n); }
// True once in n.
bool OneIn(Rng& r, uint32_t n) { return Pick(r, n) == 0; }
template <class T>
const T& Any(Rng& r, const std::vector<T>& v) {
    return v[Pick(r, static_cast<uint32_t>(v.size()))];
}

std::string Utf8(const std::u32string& s) {
    std::string out;
    for (const char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// UTF-8 text as UTF-16 with its byte-order mark, little- or big-endian.
std::string Utf16(const std::string& utf8, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    const auto unit = [&](uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        out += little ? lo : hi;
        out += little ? hi : lo;
    };
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t v = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; k < len; ++k) v = v << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += len;
        if (v < 0x10000) {
            unit(v);
        } else {
            unit(0xD800 + ((v - 0x10000) >> 10));
            unit(0xDC00 + ((v - 0x10000) & 0x3FF));
        }
    }
    return out;
}

std::u32string Wide(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

// Text in XML: each character as itself or as a reference that stands for it. quote is the quote of
// the attribute value the text goes into, 0 for element content; characters above limit, which the
// document's encoding lacks, are always written as references.
std::string Escape(Rng& r, const std::u32string& s, char quote, char32_t limit) {
    std::string out;
    for (const char32_t c : s) {
        const uint32_t k = c > limit ? 0 : Pick(r, 12);
        std::string piece;
        if (c == '&') {
            piece = k < 4 ? "&amp;" : k < 6 ? "&#38;" : "&#x26;";
        } else if (c == '<') {
            piece = k < 5 ? "&lt;" : "&#60;";
        } else if (c == '>') {
            piece = k < 4 && (out.empty() || out.back() != ']') ? ">" : "&gt;";
        } else if (c == '"' && (quote == '"' || k < 2)) {
            piece = k % 2 ? "&quot;" : "&#34;";
        } else if (c == '\'' && (quote == '\'' || k < 2)) {
            piece = k % 2 ? "&apos;" : "&#39;";
        } else if (c == ' ' && quote && k < 3) {
            // In an attribute value XML reads a tab, a line feed and CR LF as one blank each.
            piece = k == 0 ? "\t" : k == 1 ? "\n" : "\r\n";
        } else if (c == '\n' && !quote && k < 4) {
            // Line ends as other systems write them: XML reads CR LF and CR alone as a line feed.
            piece = k < 2 ? "\r\n" : "\r";
        } else if ((quote && (c == '\t' || c == '\n')) || k == 0) {
            // A tab or line feed written as itself in an attribute value is read as a blank.
            piece = "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
        } else if (k == 1) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "&#x%X;", static_cast<unsigned>(c));
            piece = hex;
        } else {
            piece = Utf8(std::u32string(1, c));
        }
        // A CR alone followed by a line feed would be one line end, not two.
        if (!out.empty() && out.back() == '\r' && piece.front() == '\n') piece = "&#10;";
        out += piece;
    }
    return out;
}

// Blanks as tools put them between elements.
std::string Gap(Rng& r) {
    static const char* const gaps[] = {"", "\n", " ", "\n  ", "\t", "\r\n", "\n\n    "};
    return gaps[Pick(r, 7)];
}

// The characters names and ids are made of: mostly letters and digits, some outside "!".."z"
// (blanks, tabs, "{|}~", DEL, non-ASCII of two to four bytes), "#", and what XML must escape.
const std::u32string Plain = U"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const std::u32string Odd = U" \t\n#_-.!z{|}~&<>\"'/=\u007F\u00E9\u00FC\u00A0\u4E2D\U0001F600";
const std::u32string IdOdd = U"_-.&<>\"' #\u00E9\u4E2D";

std::u32string RandomText(Rng& r, size_t length, const std::u32string& odd, uint32_t oddOneIn) {
    std::u32string s;
    for (size_t i = 0; i < length; ++i)
        s += OneIn(r, oddOneIn) ? odd[Pick(r, static_cast<uint32_t>(odd.size()))]
                                : Plain[Pick(r, static_cast<uint32_t>(Plain.size()))];
    return s;
}

bool AllBlank(const std::u32string& s) {
    return std::all_of(s.begin(), s.end(), [](char32_t c) { return c == ' ' || c == '\t' || c == '\n'; });
}

// ----------------------------------------------------------------------------------------------------
// The net and how it is written.

struct NamePlan {
    enum Form { None, NoText, Text, Cdata } form = None;  // no <name>, <name> without <text>, ...
    std::u32string text;
};

struct NodePlan {
    bool place = true;
    std::u32string id;
    NamePlan name;
    uint32_t tokens = 0;
    bool marked = false;      // has an <initialMarking>
    std::string markingText;  // the value of its <text>, blanks included
    std::vector<std::string> inside;  // further XML inside the element
};

struct RefPlan {
    bool place = true;
    std::u32string id, to;
};

struct ArcPlan {
    std::u32string id, source, target;
    bool inscribed = false;
    std::string inscriptionText;
    std::string typeChild, typeAttr;  // the value of a <type> child or a type attribute, "" for none
    std::vector<std::string> inside;
    // What it adds to the net: the weight from node `from` to node `to` (indices into the nodes).
    size_t from = 0, to = 0;
    uint32_t weight = 1;
};

struct Doc {
    std::u32string netId, netTitle;  // an empty title: no <name> on the net
    std::string netType;
    std::vector<NodePlan> nodes;
    std::vector<RefPlan> refs;
    std::vector<ArcPlan> arcs;
    // Container 0 is the net, container k > 0 the page pageIds[k - 1], inside container pageParent[k - 1].
    std::vector<std::u32string> pageIds;
    std::vector<size_t> pageParent;
    std::vector<size_t> nodeAt, refAt, arcAt;
    std::vector<std::pair<size_t, std::string>> extra;  // further XML in a container
    std::string afterNet;  // XML after the net, in <pnml>
    std::set<std::u32string> ids;
};

std::u32string FreshId(Rng& r, Doc& d) {
    for (;;) {
        // Ids of random length, mostly short.
        const size_t length = OneIn(r, 4) ? 1 + Pick(r, 30) : 1 + Pick(r, 6);
        std::u32string id = RandomText(r, length, IdOdd, 12);
        if (d.ids.insert(id).second) return id;
    }
}

size_t AnyContainer(Rng& r, const Doc& d) { return Pick(r, static_cast<uint32_t>(d.pageIds.size() + 1)); }

// A number's text as tools write it: blanks and line ends around it, now and then leading zeros.
std::string NumberText(Rng& r, uint64_t v) {
    static const char* const blanks[] = {"", "", "", " ", "\n", "\n   ", "\t"};
    std::string digits = std::to_string(v);
    while (digits.size() < 10 && OneIn(r, 8)) digits.insert(0, "0");
    return std::string(blanks[Pick(r, 7)]) + digits + blanks[Pick(r, 7)];
}

NamePlan MakeName(Rng& r, const std::vector<std::u32string>& earlier) {
    NamePlan n;
    const uint32_t k = Pick(r, 20);
    if (k < 3) return n;  // no <name>
    n.form = NamePlan::Text;
    if (k == 3) {
        n.form = NamePlan::NoText;
    } else if (k == 4) {
        n.text = Wide(Pick(r, 2) ? "" : " \n\t ");  // no piece of text: the id is the name
    } else if (k < 8 && !earlier.empty()) {
        n.text = Any(r, earlier);  // a name or id that an earlier node has
    } else if (k == 8 && !earlier.empty()) {
        // A text that differs from an earlier one only where both become "_".
        n.text = Any(r, earlier);
        for (char32_t& c : n.text)
            if (c == ' ' || c == '#' || c == '_' || c == '~') c = Odd[Pick(r, 5)];
    } else if (k == 9) {
        n.text = RandomText(r, 15 + Pick(r, 3), Odd, 5);  // around the 16 characters
    } else {
        n.text = RandomText(r, 1 + Pick(r, 24), Odd, 5);
    }
    if (!n.text.empty() && !AllBlank(n.text) && OneIn(r, 4)) n.form = NamePlan::Cdata;
    return n;
}

// A random net: places with markings, transitions, arcs with weights (parallel arcs among them, whose
// sums stay within 32 bits), pages, and reference nodes, each element in a random container.
Doc MakeNet(Rng& r) {
    Doc d;
    d.netId = FreshId(r, d);
    if (Utf8(d.netId).size() > 16 || d.netId.find('#') != std::u32string::npos) {
        d.ids.erase(d.netId);
        d.netId = Wide("net" + std::to_string(Pick(r, 1000)));
        d.ids.insert(d.netId);
    }
    if (Pick(r, 2)) d.netTitle = U"n" + RandomText(r, Pick(r, 16), U" _-.!", 5);
    static const char* const types[] = {"http://www.pnml.org/version-2009/grammar/ptnet",
                                        "http://www.pnml.org/version-2009/grammar/pnmlcoremodel", ""};
    d.netType = types[Pick(r, 3)];

    for (size_t pages = Pick(r, 3) ? Pick(r, 6) : 0, k = 0; k < pages; ++k) {
        d.pageIds.push_back(FreshId(r, d));
        d.pageParent.push_back(Pick(r, static_cast<uint32_t>(k + 1)));  // the net or an earlier page
    }

    std::vector<std::u32string> earlier;  // names and ids so far, for names that repeat
    const uint32_t places = 1 + Pick(r, 12), transitions = 1 + Pick(r, 12);
    std::vector<size_t> ps, ts;
    for (uint32_t i = 0; i < places + transitions; ++i) {
        NodePlan n;
        // Kinds mixed, so that the numbers of each kind follow the document and not the generation.
        const bool place = ps.size() < places && (ts.size() == transitions || Pick(r, 2));
        n.place = place;
        n.id = FreshId(r, d);
        n.name = MakeName(r, earlier);
        if (n.name.form == NamePlan::Text || n.name.form == NamePlan::Cdata) earlier.push_back(n.name.text);
        earlier.push_back(n.id);
        if (place) {
            const uint32_t k = Pick(r, 10);
            n.tokens = k < 5 ? 0 : k < 8 ? 1 + Pick(r, 9) : Top - Pick(r, 3);
            n.marked = n.tokens > 0 || Pick(r, 2);
            n.markingText = NumberText(r, n.tokens);
        }
        (place ? ps : ts).push_back(d.nodes.size());
        d.nodes.push_back(n);
        d.nodeAt.push_back(AnyContainer(r, d));
    }

    // Reference nodes: chains of one to three references to a node, an arc may name any link.
    std::vector<std::vector<std::u32string>> names(d.nodes.size());  // ids that stand for each node
    for (size_t i = 0; i < d.nodes.size(); ++i) {
        names[i].push_back(d.nodes[i].id);
        for (size_t chains = OneIn(r, 3) ? 1 + Pick(r, 2) : 0; chains > 0; --chains) {
            std::u32string to = d.nodes[i].id;
            for (size_t links = 1 + Pick(r, 3); links > 0; --links) {
                RefPlan ref{d.nodes[i].place, FreshId(r, d), to};
                to = ref.id;
                names[i].push_back(ref.id);
                d.refs.push_back(ref);
                d.refAt.push_back(AnyContainer(r, d));
            }
        }
    }

    std::map<std::pair<size_t, size_t>, uint64_t> sums;
    std::vector<std::pair<size_t, size_t>> pairs;  // arcs so far, for parallel arcs
    for (size_t arcs = Pick(r, 20); arcs > 0; --arcs) {
        std::pair<size_t, size_t> ends;
        if (!pairs.empty() && OneIn(r, 3)) {
            ends = Any(r, pairs);
        } else {
            const size_t p = Any(r, ps), t = Any(r, ts);
            ends = Pick(r, 2) ? std::pair{p, t} : std::pair{t, p};
        }
        const uint32_t k = Pick(r, 20);
        uint64_t w = k < 12 ? 1 : k < 17 ? 2 + Pick(r, 4) : k < 19 ? Top - Pick(r, 5) : 1000000000u + Pick(r, 10);
        uint64_t& sum = sums[ends];
        w = std::min<uint64_t>(w, Top - sum);
        if (w == 0) continue;
        sum += w;
        pairs.push_back(ends);
        ArcPlan a;
        a.id = FreshId(r, d);
        a.from = ends.first;
        a.to = ends.second;
        a.weight = static_cast<uint32_t>(w);
        a.source = Any(r, names[a.from]);
        a.target = Any(r, names[a.to]);
        a.inscribed = w > 1 || OneIn(r, 3);
        a.inscriptionText = NumberText(r, w);
        if (OneIn(r, 8)) (Pick(r, 2) ? a.typeChild : a.typeAttr) = "normal";
        d.arcs.push_back(a);
        d.arcAt.push_back(AnyContainer(r, d));
    }
    return d;
}

// ----------------------------------------------------------------------------------------------------
// Writing the document.

struct Rendered {
    std::string xml;
    std::vector<size_t> order;  // the nodes in document order
    bool utf16 = false;
};

// UTF-8 text of characters up to U+00FF as ISO-8859-1.
std::string Latin1(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        out += c < 0x80 ? static_cast<char>(c) : static_cast<char>((c & 0x03) << 6 | (utf8[++i] & 0x3F));
    }
    return out;
}

class Writer {
public:
    // encodings: the document may be written in UTF-16, ISO-8859-1 or US-ASCII, not only UTF-8.
    Writer(Rng& r, const Doc& d, bool encodings = true) : r_(r), d_(d), encodings_(encodings) {}

    Rendered write() {
        std::string& o = out_.xml;
        // Mostly UTF-8, with or without a byte-order mark; now and then UTF-16 with one, or ISO-8859-1
        // or US-ASCII as the declaration names them, with references for the characters they lack.
        const uint32_t encoding = encodings_ ? Pick(r_, 16) : 15;
        out_.utf16 = encoding < 1;
        latin1_ = encoding == 1;
        limit_ = latin1_ ? 0xFF : encoding == 2 ? 0x7F : 0x10FFFF;
        if (out_.utf16) {
            if (Pick(r_, 2)) o += "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
        } else if (latin1_) {
            o += Pick(r_, 2) ? "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" : "<?xml version='1.0' encoding='iso-8859-1'?>";
        } else if (limit_ == 0x7F) {
            o += "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>";
        } else {
            if (OneIn(r_, 10)) o += "\xEF\xBB\xBF";
            static const char* const declarations[] = {
                "", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version='1.0' encoding='utf-8'?>",
                "<?xml version=\"1.0\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"};
            o += declarations[Pick(r_, 5)];
        }
        o += Gap(r_);
        if (OneIn(r_, 4)) o += "<!-- written by another tool: <net id=\"x\"/> -->" + Gap(r_);
        o += Pick(r_, 2) ? "<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">" : "<pnml>";
        o += Gap(r_);
        if (OneIn(r_, 5)) o += "<toolspecific tool=\"other\"><net id=\"ghost\"/></toolspecific>" + Gap(r_);
        std::vector<std::pair<std::string, std::u32string>> attrs = {{"id", d_.netId}};
        if (!d_.netType.empty()) attrs.push_back({"type", Wide(d_.netType)});
        o += "<net" + attributes(attrs) + ">";
        container(0);
        o += "</net>" + Gap(r_) + d_.afterNet + "</pnml>" + Gap(r_);
        if (out_.utf16) o = Utf16(o, Pick(r_, 2));
        if (latin1_) o = Latin1(o);
        return out_;
    }

private:
    // Attributes in random order, each quoted with ' or ", now and then with a foreign one among them.
    std::string attributes(std::vector<std::pair<std::string, std::u32string>> attrs) {
        if (OneIn(r_, 6)) attrs.push_back({"xmlns:g", U"http://example.org/g"});
        if (OneIn(r_, 6)) attrs.push_back({"note", U"a > b & \"c\""});
        std::shuffle(attrs.begin(), attrs.end(), r_);
        std::string s;
        for (const auto& [name, value] : attrs) {
            const char q = Pick(r_, 2) ? '"' : '\'';
            s += (OneIn(r_, 5) ? "\n    " : " ") + name + "=" + q + Escape(r_, value, q, limit_) + q;
        }
        return s;
    }

    // <text> with a value: escaped text, or a CDATA section, with only blanks around it.
    std::string text(const std::u32string& value, bool cdata) {
        std::string s = "<text>";
        // A CDATA section holds no references.
        cdata = cdata && std::all_of(value.begin(), value.end(), [&](char32_t c) { return c <= limit_; });
        if (cdata) s += Gap(r_) + "<![CDATA[" + Utf8(value) + "]]>" + Gap(r_);
        else s += Escape(r_, value, 0, limit_) + (!AllBlank(value) && OneIn(r_, 6) ? "<!-- after the value -->" : "");
        return s + "</text>";
    }
    std::string numberText(const std::string& value) {
        return "<text>" + (OneIn(r_, 5) ? "<![CDATA[" + value + "]]>" : value) + "</text>";
    }

    // An element with its children in random order and blanks between them.
    std::string element(const std::string& tag, const std::vector<std::pair<std::string, std::u32string>>& attrs,
                        std::vector<std::string> children) {
        std::shuffle(children.begin(), children.end(), r_);
        std::string s = "<" + tag + attributes(attrs);
        if (children.empty() && Pick(r_, 2)) return s + (Pick(r_, 2) ? "/>" : " />");
        s += ">";
        for (const std::string& c : children) s += Gap(r_) + c;
        return s + Gap(r_) + "</" + tag + ">";
    }

    std::string graphics() {
        static const char* const g[] = {"<graphics><position x=\"10\" y=\"20\"/><dimension x=\"40\" y=\"40\"/></graphics>",
                                        "<graphics><offset x='0' y='-10'/></graphics>",
                                        "<graphics><position x=\"1.5\" y=\"2\"/><position x=\"3\" y=\"4\"/></graphics>"};
        return g[Pick(r_, 3)];
    }
    // Foreign data that looks like what the reader reads: nothing of it may count. id is a real id.
    std::string foreign(const std::u32string& id) {
        const std::string real = Escape(r_, id, '"', limit_);
        switch (Pick(r_, 5)) {
        case 0:
            return "<toolspecific tool=\"other\" version=\"2.0\"><place id=\"" + real +
                   "\"><initialMarking><text>77</text></initialMarking></place><arc id=\"" + real + "\" source=\"" +
                   real + "\" target=\"" + real + "\"/><declaration/><type value=\"inhibitor\"/></toolspecific>";
        case 1:
            return "<toolspecific tool='other'><name><text>ghost</text></name><page id=\"" + real +
                   "\"><transition id=\"ghost\"/></page></toolspecific>";
        case 2: {
            // A comment holds no "--": there the id's "-" are written as text that looks like a reference.
            std::string quiet;
            for (const char c : real) quiet += c == '-' ? std::string("&#45;") : std::string(1, c);
            return "<!-- <place id=\"" + quiet + "\"/> <name><text>ghost</text></name> -->";
        }
        case 3: return "<?editor layout=\"grid\"?>";
        default: return "<g:extra xmlns:g=\"http://example.org/g\"><inscription><text>0</text></inscription></g:extra>";
        }
    }

    std::string name(const NamePlan& n) {
        std::vector<std::string> parts;
        if (n.form == NamePlan::None) return "";
        if (n.form != NamePlan::NoText) parts.push_back(text(n.text, n.form == NamePlan::Cdata));
        if (OneIn(r_, 4)) parts.push_back("<graphics><offset x=\"0\" y=\"0\"/></graphics>");
        return element("name", {}, parts);
    }

    void node(size_t i) {
        const NodePlan& n = d_.nodes[i];
        out_.order.push_back(i);
        std::vector<std::string> children = n.inside;
        if (n.name.form != NamePlan::None) children.push_back(name(n.name));
        if (n.marked) {
            std::vector<std::string> m = {numberText(n.markingText)};
            if (OneIn(r_, 4)) m.push_back(graphics());
            children.push_back(element("initialMarking", {}, m));
        }
        if (OneIn(r_, 3)) children.push_back(graphics());
        if (OneIn(r_, 4)) children.push_back(foreign(n.id));
        out_.xml += element(n.place ? "place" : "transition", {{"id", n.id}}, children);
    }

    void arc(size_t i) {
        const ArcPlan& a = d_.arcs[i];
        std::vector<std::string> children = a.inside;
        if (a.inscribed) {
            std::vector<std::string> parts = {numberText(a.inscriptionText)};
            if (OneIn(r_, 4)) parts.push_back("<graphics><offset x=\"5\" y=\"5\"/></graphics>");
            children.push_back(element("inscription", {}, parts));
        }
        if (!a.typeChild.empty()) children.push_back("<type value=\"" + a.typeChild + "\"/>");
        if (OneIn(r_, 3)) children.push_back(graphics());
        if (OneIn(r_, 5)) children.push_back(foreign(a.source));
        std::vector<std::pair<std::string, std::u32string>> attrs = {{"id", a.id}, {"source", a.source}, {"target", a.target}};
        if (!a.typeAttr.empty()) attrs.push_back({"type", Wide(a.typeAttr)});
        out_.xml += element("arc", attrs, children);
    }

    void ref(size_t i) {
        const RefPlan& f = d_.refs[i];
        std::vector<std::string> children;
        if (OneIn(r_, 4)) children.push_back(name(NamePlan{NamePlan::Text, U"ref"}));
        if (OneIn(r_, 4)) children.push_back(graphics());
        out_.xml += element(f.place ? "referencePlace" : "referenceTransition", {{"id", f.id}, {"ref", f.to}}, children);
    }

    // The elements of container c in random order, pages written as they come.
    void container(size_t c) {
        enum Kind { Page, Node, Ref, Arc, Extra, Junk };
        std::vector<std::pair<Kind, size_t>> items;
        for (size_t k = 0; k < d_.pageParent.size(); ++k)
            if (d_.pageParent[k] == c) items.push_back({Page, k + 1});
        for (size_t k = 0; k < d_.nodes.size(); ++k)
            if (d_.nodeAt[k] == c) items.push_back({Node, k});
        for (size_t k = 0; k < d_.refs.size(); ++k)
            if (d_.refAt[k] == c) items.push_back({Ref, k});
        for (size_t k = 0; k < d_.arcs.size(); ++k)
            if (d_.arcAt[k] == c) items.push_back({Arc, k});
        for (size_t k = 0; k < d_.extra.size(); ++k)
            if (d_.extra[k].first == c) items.push_back({Extra, k});
        for (size_t k = Pick(r_, 3); k > 0; --k) items.push_back({Junk, 0});
        if (c == 0 && !d_.netTitle.empty()) items.push_back({Junk, 1});
        if (c > 0 && OneIn(r_, 4)) items.push_back({Junk, 2});
        std::shuffle(items.begin(), items.end(), r_);
        for (const auto& [kind, k] : items) {
            out_.xml += Gap(r_);
            switch (kind) {
            case Page:
                out_.xml += "<page" + attributes({{"id", d_.pageIds[k - 1]}}) + ">";
                container(k);
                out_.xml += Gap(r_) + "</page>";
                break;
            case Node: node(k); break;
            case Ref: ref(k); break;
            case Arc: arc(k); break;
            case Extra: out_.xml += d_.extra[k].second; break;
            case Junk:
                if (k == 1) out_.xml += name(NamePlan{Pick(r_, 4) ? NamePlan::Text : NamePlan::Cdata, d_.netTitle});
                else if (k == 2) out_.xml += "<name><text>a page</text></name>";
                else out_.xml += OneIn(r_, 3) ? graphics() : foreign(Any(r_, d_.nodes).id);
                break;
            }
        }
        out_.xml += Gap(r_);
    }

    Rng& r_;
    const Doc& d_;
    const bool encodings_;
    bool latin1_ = false;
    char32_t limit_ = 0x10FFFF;
    Rendered out_;
};

// ----------------------------------------------------------------------------------------------------
// What the reader must make of it, by the documented rules.

std::string Pad(std::string s) {
    s.resize(16, ' ');
    return s;
}

// The text a node is named from: the first piece of text of its <name>, or else its id.
std::string NameText(const NodePlan& n) {
    if (n.name.form == NamePlan::Cdata || (n.name.form == NamePlan::Text && !AllBlank(n.name.text)))
        return Utf8(n.name.text);
    return Utf8(n.id);
}

struct Expected {
    std::string dump, names;
};

Expected Expect(const Doc& d, const std::vector<size_t>& order) {
    std::vector<uint32_t> number(d.nodes.size());
    std::vector<std::string> name(d.nodes.size());
    uint32_t next[2] = {1, 1};
    std::set<std::string> taken[2];
    for (const size_t i : order) {
        const bool place = d.nodes[i].place;
        number[i] = next[place]++;
        // Every byte outside "!".."z", and "#", becomes "_"; a text longer than 16 or a name an earlier
        // node of the kind has becomes its first characters, "#" and the number, 16 in all.
        const std::string text = NameText(d.nodes[i]);
        std::string s;
        for (size_t k = 0; k < text.size() && k < 16; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[k]);
            s += c < '!' || c > 'z' || c == '#' ? '_' : static_cast<char>(c);
        }
        if (text.size() > 16 || taken[place].count(s)) {
            const std::string tail = "#" + std::to_string(number[i]);
            s = s.substr(0, 16 - tail.size()) + tail;
        }
        taken[place].insert(s);
        name[i] = s;
    }
    // Weights by (number of the place, number of the transition), for both directions.
    std::map<std::pair<uint32_t, uint32_t>, uint64_t> toTrans, toPlace;
    for (const ArcPlan& a : d.arcs) {
        if (d.nodes[a.from].place) toTrans[{number[a.from], number[a.to]}] += a.weight;
        else toPlace[{number[a.to], number[a.from]}] += a.weight;
    }
    const auto bag = [](const std::map<std::pair<uint32_t, uint32_t>, uint64_t>& m, bool byPlace, uint32_t nr) {
        std::string s;
        for (const auto& [key, w] : m)
            if ((byPlace ? key.first : key.second) == nr)
                s += " " + std::to_string(byPlace ? key.second : key.first) + ":" + std::to_string(w);
        return s;
    };
    std::string title;
    for (const char c : Utf8(d.netTitle.empty() ? d.netId : d.netTitle).substr(0, 16))
        title += c < '!' || c > 'z' ? '_' : c;
    Expected x;
    x.dump = "0[" + Pad(title) + "]\n";
    for (const bool place : {true, false}) {
        std::vector<size_t> byNumber(next[place] - 1);
        for (size_t i = 0; i < d.nodes.size(); ++i)
            if (d.nodes[i].place == place) byNumber[number[i] - 1] = i;
        for (const size_t i : byNumber) {
            const NodePlan& n = d.nodes[i];
            const uint32_t nr = number[i];
            x.dump += (place ? "p" : "t") + std::to_string(nr) + "[" + Pad(name[i]) + "]" + std::to_string(n.tokens) +
                      "/0/0 <" + (place ? bag(toPlace, true, nr) : bag(toTrans, false, nr)) + " >" +
                      (place ? bag(toTrans, true, nr) : bag(toPlace, false, nr)) + " c\n";
            x.names += (place ? "p" : "t") + std::to_string(nr) + " " + Utf8(n.id) + "\r\n";
        }
    }
    return x;
}

// ----------------------------------------------------------------------------------------------------

class PnmlForeignTest : public test::EngineFixture {
protected:
    PnmlForeignTest() : EngineFixture("torv-pnmlforeign-") {}
};

} // namespace

TEST_F(PnmlForeignTest, RandomForeignDocumentsReadAsWorkedOut) {
    size_t pieced = 0;  // documents that were parsed in more than one piece
    for (uint32_t round = 0; round < 300; ++round) {
        SCOPED_TRACE("seed " + std::to_string(round));
        Rng r(9000 + round);
        const Doc d = MakeNet(r);
        const Rendered doc = Writer(r, d).write();
        const Expected x = Expect(d, doc.order);
        writeFile("doc.pnml", doc.xml);
        // What "ReadNet" takes for PNML (documents in UTF-16 are checked on their own below).
        if (!doc.utf16) {
            ASSERT_TRUE(IsPnmlFile("doc.pnml")) << doc.xml;
        }

        std::remove("doc.names");
        term.out.clear();
        ASSERT_TRUE(AutoREADPNML(e, "doc.pnml")) << term.out << doc.xml;
        ASSERT_EQ(term.out, "Net read from doc.pnml\n") << doc.xml;
        ASSERT_EQ(NetDump(e), x.dump) << doc.xml;
        ASSERT_EQ(readFile("doc.names"), x.names) << doc.xml;

        const size_t bytes = 1 + Pick(r, 200);
        SCOPED_TRACE("pieces of " + std::to_string(bytes) + " bytes");
        std::remove("doc.names");
        term.out.clear();
        size_t pieces = 0;
        ASSERT_TRUE(AutoREADPNML(e, "doc.pnml", bytes, &pieces)) << term.out << doc.xml;
        ASSERT_EQ(term.out, "Net read from doc.pnml\n") << doc.xml;
        ASSERT_EQ(NetDump(e), x.dump) << doc.xml;
        ASSERT_EQ(readFile("doc.names"), x.names) << doc.xml;
        pieced += pieces > 1;
    }
    // The documents are large enough for most piece sizes to cut them.
    EXPECT_GT(pieced, 150u);
}

namespace {

// One fault put into a generated document, and the words its refusal must hold.
struct Fault {
    std::string what;
    std::vector<std::string> reason;
    bool cut = false;  // the document is to be cut short once written
    bool entity = false;  // the reason names the position of "&nbsp;" in the written document
};

// The ids that stand for node i: its own and those of the reference nodes that lead to it.
std::vector<std::u32string> Aliases(const Doc& d, size_t i) {
    std::vector<std::u32string> ids = {d.nodes[i].id};
    for (const RefPlan& f : d.refs) {
        // A circle of references leads nowhere: the walk stops after as many steps as there are.
        std::u32string at = f.to;
        for (size_t steps = 0; steps < d.refs.size(); ++steps)
            for (const RefPlan& g : d.refs)
                if (g.id == at) {
                    at = g.to;
                    break;
                }
        if (at == d.nodes[i].id) ids.push_back(f.id);
    }
    return ids;
}

size_t AnyNode(Rng& r, const Doc& d, bool place) {
    std::vector<size_t> v;
    for (size_t i = 0; i < d.nodes.size(); ++i)
        if (d.nodes[i].place == place) v.push_back(i);
    return Any(r, v);
}

std::string Quoted(const std::u32string& s) { return "\"" + Utf8(s) + "\""; }

// A new arc between two of the given ids, in a random container.
ArcPlan& AddArc(Rng& r, Doc& d, std::u32string source, std::u32string target) {
    ArcPlan a;
    a.id = FreshId(r, d);
    a.source = std::move(source);
    a.target = std::move(target);
    a.inscribed = OneIn(r, 2);
    a.inscriptionText = NumberText(r, 1 + Pick(r, 3));
    d.arcs.push_back(a);
    d.arcAt.push_back(AnyContainer(r, d));
    return d.arcs.back();
}

ArcPlan& SomeArc(Rng& r, Doc& d) {
    if (d.arcs.empty()) AddArc(r, d, Any(r, Aliases(d, AnyNode(r, d, true))), Any(r, Aliases(d, AnyNode(r, d, false))));
    return d.arcs[Pick(r, static_cast<uint32_t>(d.arcs.size()))];
}

constexpr uint32_t FaultKinds = 13;

Fault Inject(Rng& r, Doc& d, uint32_t kind) {
    static const std::vector<std::string> arcTypes = {"inhibitor", "reset", "read", "test"};
    const auto extra = [&](const std::string& xml) { d.extra.push_back({AnyContainer(r, d), xml}); };
    switch (kind) {
    case 0:
    case 1: {
        ArcPlan& a = SomeArc(r, d);
        const std::string type = Any(r, arcTypes);
        a.typeChild = kind == 0 ? type : "";
        a.typeAttr = kind == 1 ? type : "";
        return {type + " arc", {"arc " + Quoted(a.id) + " is of type \"" + type + "\""}};
    }
    case 2:
    case 3: {
        const bool place = kind == 2;
        const ArcPlan& a = AddArc(r, d, Any(r, Aliases(d, AnyNode(r, d, place))), Any(r, Aliases(d, AnyNode(r, d, place))));
        return {"an arc between two nodes of a kind", {"arc " + Quoted(a.id) + " joins two " + (place ? "places" : "transitions")}};
    }
    case 4: {
        // An id no element has, or that of a page or an arc, which are no nodes.
        std::vector<std::u32string> others = d.pageIds;
        for (const ArcPlan& a : d.arcs) others.push_back(a.id);
        const std::u32string missing = others.empty() || Pick(r, 2) ? FreshId(r, d) : Any(r, others);
        const std::u32string known = Any(r, Aliases(d, AnyNode(r, d, Pick(r, 2))));
        const ArcPlan& a = Pick(r, 2) ? AddArc(r, d, missing, known) : AddArc(r, d, known, missing);
        return {"an arc to a missing node",
                {"arc " + Quoted(a.id) + " names " + Quoted(missing) + ", which is no place or transition"}};
    }
    case 5: {
        std::vector<std::u32string> ids;
        for (const NodePlan& n : d.nodes) ids.push_back(n.id);
        for (const RefPlan& f : d.refs) ids.push_back(f.id);
        const std::u32string twice = Any(r, ids);
        if (OneIn(r, 3)) {
            d.refs.push_back({true, twice, d.nodes[AnyNode(r, d, true)].id});
            d.refAt.push_back(AnyContainer(r, d));
        } else {
            NodePlan n;
            n.place = Pick(r, 2);
            n.id = twice;
            d.nodes.push_back(n);
            d.nodeAt.push_back(AnyContainer(r, d));
        }
        return {"an id used twice", {"the id " + Quoted(twice) + " is used twice"}};
    }
    case 6:
        switch (Pick(r, 5)) {
        case 0:
            extra("<declaration><structure><declarations><namedsort id=\"s\" name=\"S\"><dot/></namedsort>"
                  "</declarations></structure></declaration>");
            return {"a declaration", {"element <declaration> of a coloured net"}};
        case 1:
            d.nodes[AnyNode(r, d, true)].inside.push_back("<hlinitialMarking><text>1'dot</text></hlinitialMarking>");
            return {"a high-level marking", {"element <hlinitialMarking> of a coloured net"}};
        case 2:
            SomeArc(r, d).inside.push_back("<hlinscription><text>1'x</text></hlinscription>");
            return {"a high-level inscription", {"element <hlinscription> of a coloured net"}};
        case 3:
            d.nodes[AnyNode(r, d, true)].inside.push_back("<type><text>Dot</text><structure><usersort declaration=\"s\"/></structure></type>");
            return {"a typed place", {"element <type> of a coloured net"}};
        default:
            d.netType = "http://www.pnml.org/version-2009/grammar/symmetricnet";
            return {"a symmetric net", {"net type \"" + d.netType + "\" is not a place/transition net"}};
        }
    case 7: {
        static const std::vector<std::string> bad = {"0", "-1", "x", "4294967296", "1.5", "00", "", "+"};
        ArcPlan& a = SomeArc(r, d);
        const std::string v = Any(r, bad);
        a.inscribed = true;
        a.inscriptionText = (Pick(r, 2) ? " " : "") + v + (Pick(r, 2) ? "\n" : "");
        return {"an inscription that is no positive number",
                {"arc " + Quoted(a.id) + " has the inscription \"" + v + "\", not a positive number of at most 4294967295"}};
    }
    case 8: {
        static const std::vector<std::string> bad = {"4294967296", "-1", "x", "1e3", "", "99999999999"};
        NodePlan& p = d.nodes[AnyNode(r, d, true)];
        const std::string v = Any(r, bad);
        p.marked = true;
        p.markingText = (Pick(r, 2) ? "\n  " : "") + v;
        return {"a marking that is no number",
                {"place " + Quoted(p.id) + " has the initial marking \"" + v + "\", not a number of at most 4294967295"}};
    }
    case 9:
        d.afterNet = "<net id=\"second\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"><page id=\"q\"/></net>\n";
        return {"two nets", {"more than one net in the document"}};
    case 11: {
        // A parallel arc that takes the sum of the weights from one node to another beyond 32 bits.
        if (d.arcs.empty()) {
            const size_t p = AnyNode(r, d, true), t = AnyNode(r, d, false);
            ArcPlan& a = AddArc(r, d, d.nodes[p].id, d.nodes[t].id);
            a.from = p;
            a.to = t;
            a.inscribed = false;
        }
        const ArcPlan one = Any(r, d.arcs);
        uint64_t sum = 0;
        for (const ArcPlan& a : d.arcs)
            if (a.from == one.from && a.to == one.to) sum += a.weight;
        ArcPlan& over = AddArc(r, d, Any(r, Aliases(d, one.from)), Any(r, Aliases(d, one.to)));
        over.inscribed = true;
        over.inscriptionText = NumberText(r, Top - sum + 1 + Pick(r, static_cast<uint32_t>(sum)));
        return {"parallel arcs beyond 32 bits", {"the arcs from " + Quoted(d.nodes[one.from].id) + " to " +
                                                 Quoted(d.nodes[one.to].id) + " weigh more than 4294967295"}};
    }
    case 10: {
        // References in a circle of two or three, reached by an arc.
        const std::u32string t = Any(r, Aliases(d, AnyNode(r, d, false)));
        std::vector<std::u32string> circle;
        for (size_t k = 2 + Pick(r, 2); k > 0; --k) circle.push_back(FreshId(r, d));
        for (size_t k = 0; k < circle.size(); ++k) {
            d.refs.push_back({true, circle[k], circle[(k + 1) % circle.size()]});
            d.refAt.push_back(AnyContainer(r, d));
        }
        const std::u32string& start = Any(r, circle);
        Pick(r, 2) ? AddArc(r, d, start, t) : AddArc(r, d, t, start);
        // The reason names the circle's reference that comes first in the document.
        return {"references in a circle", {"reference nodes refer to each other in a circle at \""}};
    }
    default:
        switch (Pick(r, 5)) {
        case 4:
            extra("<place id=\"entity\"><name><text>a&nbsp;b</text></name></place>");
            return {"an entity XML does not know", {}, false, true};
        case 0:
            extra("<place id=\"unclosed\"><name><text>x</text></name>");
            return {"an unclosed element", {"malformed XML at line "}};
        case 1:
            extra("<page id=\"mismatched\"><transition id=\"t-in\"/></pag>");
            return {"a mismatched end tag", {"malformed XML at line "}};
        case 2:
            extra("<place id=\"lt\"><name><text>a < b</text></name></place>");
            return {"a \"<\" in text", {"malformed XML at line "}};
        default: return {"a document cut short", {"malformed XML at line "}, true};
        }
    }
}

} // namespace

TEST_F(PnmlForeignTest, RandomForeignDocumentsWithOneFaultAreRefused) {
    for (uint32_t round = 0; round < 12 * FaultKinds; ++round) {
        SCOPED_TRACE("seed " + std::to_string(round));
        Rng r(7000 + round);
        Doc d = MakeNet(r);
        // The document without the fault loads a net and writes its name map first.
        const Rendered good = Writer(r, d).write();
        writeFile("doc.pnml", good.xml);
        ASSERT_TRUE(AutoREADPNML(e, "doc.pnml")) << term.out << good.xml;
        const Expected x = Expect(d, good.order);
        ASSERT_EQ(NetDump(e), x.dump) << good.xml;
        ASSERT_EQ(readFile("doc.names"), x.names) << good.xml;

        const Fault f = Inject(r, d, round % FaultKinds);
        SCOPED_TRACE(f.what);
        // Faults found by their place in the text are put into UTF-8 documents.
        std::string bad = Writer(r, d, !f.cut && !f.entity).write().xml;
        if (f.cut) bad.resize(1 + Pick(r, static_cast<uint32_t>(bad.rfind("</pnml>") - 1)));
        std::vector<std::string> reason = f.reason;
        if (f.entity) {
            // Line and column (in bytes) from 1, worked out from the written text.
            const size_t at = bad.find("&nbsp;"), lineStart = bad.rfind('\n', at);
            const size_t line = 1 + static_cast<size_t>(std::count(bad.begin(), bad.begin() + static_cast<long>(at), '\n'));
            const size_t column = lineStart == std::string::npos ? at + 1 : at - lineStart;
            reason.push_back("malformed XML at line " + std::to_string(line) + ", column " + std::to_string(column) +
                             ": undefined entity");
        }
        writeFile("doc.pnml", bad);
        std::string whole;
        for (const size_t bytes : {size_t{0}, size_t{1 + Pick(r, 200)}}) {
            SCOPED_TRACE("pieces of " + std::to_string(bytes) + " bytes");
            term.out.clear();
            EXPECT_FALSE(bytes ? AutoREADPNML(e, "doc.pnml", bytes, nullptr) : AutoREADPNML(e, "doc.pnml")) << bad;
            EXPECT_NE(term.out.find("PNML file doc.pnml: "), std::string::npos) << term.out;
            for (const std::string& words : reason) EXPECT_NE(term.out.find(words), std::string::npos) << term.out << bad;
            EXPECT_NE(term.out.find("; no net loaded."), std::string::npos) << term.out;
            // No net, not a part of one, and the name map of the net read before is left as it was.
            EXPECT_FALSE(e.TORVSTATE.hasNet);
            EXPECT_EQ(e.PN.NUMPL + e.PN.NUMTR, 0u);
            EXPECT_EQ(readFile("doc.names"), x.names);
            if (bytes) {
                EXPECT_EQ(term.out, whole);
            }
            whole = term.out;
        }
    }
}

// A PNML document in UTF-16 with its byte-order mark is taken for PNML by "ReadNet"'s test of the
// content, which looks at the characters, not at the bytes.
TEST_F(PnmlForeignTest, Utf16DocumentsAreTakenForPnml) {
    const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<pnml><net id=\"n\"><place id=\"p\"/></net></pnml>\n";
    for (const bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        writeFile("wide.pnml", Utf16(doc, little));
        ASSERT_TRUE(AutoREADPNML(e, "wide.pnml")) << term.out;
        EXPECT_EQ(NetDump(e), "0[n               ]\np1[p               ]0/0/0 < > c\n");
        EXPECT_TRUE(IsPnmlFile("wide.pnml"));
    }
}

// A number with leading zeros or a leading "+" (XML Schema's integers allow both) is still a number of
// at most 4294967295: a marking of eleven digits "00000000007" and an inscription "+000000000002" are
// read as 7 and 2.
TEST_F(PnmlForeignTest, NumbersWithManyLeadingZerosAreRead) {
    writeFile("zeros.pnml",
              "<pnml><net id=\"n\"><place id=\"p\"><initialMarking><text>00000000007</text></initialMarking></place>"
              "<transition id=\"t\"/><arc id=\"a\" source=\"p\" target=\"t\"><inscription><text>+000000000002</text>"
              "</inscription></arc></net></pnml>\n");
    ASSERT_TRUE(AutoREADPNML(e, "zeros.pnml")) << term.out;
    EXPECT_EQ(NetDump(e), "0[n               ]\np1[p               ]7/0/0 < > 1:2 c\nt1[t               ]0/0/0 < 1:2 > c\n");
}

// Documents that no arc makes ambiguous are still refused when they are not what PNML allows: reference
// nodes in a circle, a reference place that stands for a transition, and an attribute given twice
// (the parser keeps both; which one another tool takes is anybody's guess). The column of the second
// "source" is counted by hand: 91 characters come before it.
TEST_F(PnmlForeignTest, ReferencesAndAttributesThatPnmlDoesNotAllowAreRefused) {
    const struct {
        const char* what;
        std::string net, reason;
    } cases[] = {
        {"a circle no arc reaches",
         "<place id=\"p\"/><referencePlace id=\"r\" ref=\"s\"/><referencePlace id=\"s\" ref=\"r\"/>",
         "reference nodes refer to each other in a circle at \"r\""},
        {"a reference place for a transition, through a chain",
         "<transition id=\"t\"/><referencePlace id=\"r\" ref=\"u\"/><referenceTransition id=\"u\" ref=\"t\"/>",
         "the reference node \"r\" is a <referencePlace> but stands for the transition \"t\""},
        {"a reference transition for a place",
         "<place id=\"p\"/><transition id=\"t\"/><referenceTransition id=\"u\" ref=\"p\"/>"
         "<arc id=\"a\" source=\"p\" target=\"u\"/>",
         "the reference node \"u\" is a <referenceTransition> but stands for the place \"p\""},
        {"an arc's source given twice",
         "<place id=\"p\"/><place id=\"q\"/><transition id=\"t\"/><arc id=\"a\" source=\"p\" source=\"q\" target=\"t\"/>",
         "malformed XML at line 1, column 92: duplicate attribute \"source\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("bad.pnml", "<pnml><net id=\"n\">" + c.net + "</net></pnml>\n");
        term.out.clear();
        EXPECT_FALSE(AutoREADPNML(e, "bad.pnml"));
        EXPECT_NE(term.out.find("PNML file bad.pnml: " + c.reason + "; no net loaded."), std::string::npos) << term.out;
    }
}
