// Writing the loaded net as a PNML document: the P/T part in PNML's own elements, everything else in
// this program's tool-specific elements.
#include <pugixml.hpp>

#include <sstream>
#include <string>

#include "engine/Engine.h"
#include "engine/pnml/Pnml.h"
#include "engine/pnml/PnmlTool.h"

namespace torv {

namespace {

// The one way to name nodes, so arc ends match node ids: place 12 gives "p12", transition 3 gives
// "t3".
std::string Id(bool place, uint32_t nr) { return Tagged(place ? 'p' : 't', nr); }

// Only trailing spaces go: "ab  " gives "ab", while an empty or all-space name gives an empty
// text.
std::string Trim(const std::string& name) {
    const size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

// Each tool element carries the tool name, which ToolElement matches when the file is read back.
pugi::xml_node AddTool(pugi::xml_node parent) {
    pugi::xml_node t = parent.append_child("toolspecific");
    t.append_attribute("tool") = ToolName;
    t.append_attribute("version") = ToolVersion;
    return t;
}

// The label form PNML uses, with the value inside a text child.
void AddText(pugi::xml_node parent, const char* element, const std::string& text) {
    parent.append_child(element).append_child("text").text().set(text.c_str());
}

std::string Card(uint32_t v) { return std::to_string(v); }

} // namespace

// Builds the whole document in memory first, so a failure leaves any existing file untouched;
// without a loaded net it writes nothing.
bool WritePNML(Engine& e, const std::string& file, std::string& reason) {
    const PETRINET& pn = e.PN;
    if (!e.TORVSTATE.hasNet) {
        reason = "no net loaded";
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("pnml");
    root.append_attribute("xmlns") = "http://www.pnml.org/version-2009/grammar/pnml";
    pugi::xml_node net = root.append_child("net");
    net.append_attribute("id") = "net";
    net.append_attribute("type") = "http://www.pnml.org/version-2009/grammar/ptnet";
    // The PNML name appears only when not blank, while the tool header always carries number and
    // name, even an empty one.
    if (!Trim(pn.NETNAME).empty()) AddText(net, "name", Trim(pn.NETNAME));
    pugi::xml_node header = AddTool(net).append_child("net");
    header.append_attribute("number") = Card(pn.NETNR).c_str();
    header.append_attribute("name") = Trim(pn.NETNAME).c_str();
    pugi::xml_node page = net.append_child("page");
    page.append_attribute("id") = "page";

    auto node = [&](const NDREC* n) {
        pugi::xml_node x = page.append_child(n->PLACE ? "place" : "transition");
        x.append_attribute("id") = Id(n->PLACE, n->NR).c_str();
        if (!Trim(n->NAME).empty()) AddText(x, "name", Trim(n->NAME));
        // An empty place gets no initialMarking element.
        if (n->PLACE && n->MARK > 0) AddText(x, "initialMarking", Card(n->MARK));
        pugi::xml_node tool = AddTool(x);
        pugi::xml_node own = tool.append_child("node");
        own.append_attribute("number") = Card(n->NR).c_str();
        own.append_attribute("name") = Trim(n->NAME).c_str();
        if (n->PLACE) {
            own.append_attribute("clock") = Card(n->Clock).c_str();
            // Interval records are read only when the ArcTim table exists, and a place may have
            // none.
            if (const auto* recs = e.ArcTim.exists() ? e.ArcTim.records(n->NR) : nullptr)
                for (const IntRec& r : *recs) {
                    if (r.eft == NotSet) continue;
                    pugi::xml_node i = tool.append_child("interval");
                    i.append_attribute("transition") = Id(false, r.trs).c_str();
                    i.append_attribute("eft") = Card(r.eft).c_str();
                    // An interval without an eft is skipped, and an unset lft is written as "oo".
                    i.append_attribute("lft") = r.lft == NotSet ? "oo" : Card(r.lft).c_str();
                }
            // Priority, mode, conditions and signals belong to transitions only.
            return;
        }
        own.append_attribute("priority") = Card(n->PRIO).c_str();
        // Greedy is tested first, so a transition with both flags is written as greedy.
        own.append_attribute("mode") = n->GRDY ? "greedy" : n->KONJ ? "and" : "none";
        for (const auto& c : n->COND) {
            pugi::xml_node x2 = tool.append_child("condition");
            x2.append_attribute("place") = Id(true, c.PL).c_str();
            x2.append_attribute("tokens") = Card(c.MLT).c_str();
        }
        for (uint32_t s : n->SIG) tool.append_child("signal").append_attribute("from") = Id(false, s).c_str();
    };
    // All places, then all transitions, then all arcs, so every arc follows the nodes it names.
    pn.forEachPlace(node);
    pn.forEachTrans(node);
    // Arc ids count up from a1 across places' and transitions' arcs together.
    uint64_t arcs = 0;
    auto arc = [&](const NDREC* from, const NBagRec& succ) {
        for (const auto& s : succ) {
            pugi::xml_node a = page.append_child("arc");
            a.append_attribute("id") = Tagged('a', ++arcs).c_str();
            a.append_attribute("source") = Id(from->PLACE, from->NR).c_str();
            // The target is taken as the other kind of node than the source, so a place's
            // successors are written as transition ids and a transition's as place ids.
            a.append_attribute("target") = Id(!from->PLACE, s.PL).c_str();
            // A weight of 1 is written as no inscription.
            if (s.MLT > 1) AddText(a, "inscription", Card(s.MLT));
        }
    };
    pn.forEachPlace([&](const NDREC* p) { arc(p, p->SUCC); });
    pn.forEachTrans([&](const NDREC* t) { arc(t, t->SUCC); });

    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return WriteWholeFile(file, out.str(), reason);
}

} // namespace torv
