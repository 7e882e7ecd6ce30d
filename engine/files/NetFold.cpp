// Folding a place/transition net into a coloured net when a coloured net was asked for but the net
// file has no aggregation section.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/files/NetFile.h"
#include "engine/files/TextScanner.h"

namespace torv {

namespace {

// Used only to build the prompt and the messages, so the words "place" and "transition" appear in
// the dialogue exactly as given here.
const char* KindWord(bool place) { return place ? "place" : "transition"; }

// The numbers come in the order forEachNode visits the nodes of one kind. FoldByHand
// binary-searches this list, so it relies on that order being ascending.
std::vector<uint32_t> AllNumbers(const PETRINET& pn, bool place) {
    std::vector<uint32_t> nrs;
    pn.forEachNode(place, [&](const NDREC* n) { nrs.push_back(n->NR); });
    return nrs;
}

// Way C, and what is left over in way B: every node a coloured node of one colour, named like it.
void FoldEachAlone(Engine& e, bool place, const std::vector<uint32_t>& nrs, bool byNodeNumber, uint32_t& next) {
    // Each number must belong to an existing node, because the search result is used without a
    // check. With byNodeNumber the coloured node takes the node's own number (way C). Otherwise it
    // takes next, which then moves on: after two coloured nodes made by hand, the leftovers become
    // 3, 4, and so on.
    for (uint32_t nr : nrs) {
        const NDREC* n = e.PN.SEARCH(nr, place);
        AGGRE(e, place, byNodeNumber ? nr : next++, n->NAME, {nr});
    }
}

// Way B for one kind: the user lists the colours of one coloured node after another.
void FoldByHand(Engine& e, bool place) {
    ReadWrite& io = e.io;
    std::vector<uint32_t> left = AllNumbers(e.PN, place); // ascending, not folded yet
    // The number of the next coloured node of this kind. It starts at 1 for places and again at 1
    // for transitions, since FOLDNET calls this once per kind.
    uint32_t next = 1;
    auto show = [&](const std::string& s) {
        io.WriteText(s);
        io.WriteLn();
    };
    while (!left.empty()) {
        io.WriteText(std::string("coloured ") + KindWord(place) + " " + std::to_string(next) + ": ");
        std::string answer;
        const bool typed = ReadAnswer(io, answer);
        // When ReadAnswer reports no typed answer, the line is ended here and the branch below
        // folds everything left one node at a time.
        if (!typed) io.WriteLn();
        // Words and numbers, separated by blanks or commas.
        std::vector<std::string> items;
        std::string item;
        // The appended blank flushes the last item. For example, "3,5 7" gives the items "3", "5"
        // and "7".
        for (char c : answer + " ") {
            if (c == ' ' || c == ',') {
                if (!item.empty()) items.push_back(item);
                item.clear();
            } else {
                item += c;
            }
        }
        // The keywords are matched in capitals.
        if (!typed || items.empty() || (items.size() == 1 && items[0] == "BLACK")) {
            FoldEachAlone(e, place, left, false, next);
            return;
        }
        if (items.size() == 1 && (items[0] == "UNIQUE" || items[0] == (place ? "ALLPLACES" : "ALLTRANSITIONS"))) {
            // On too many colours the same coloured node number is asked for again.
            if (left.size() > MaxColours) {
                show("more than 10000 colours");
                continue;
            }
            AGGRE(e, place, next++, BlankName(), left);
            return;
        }
        std::vector<uint32_t> chosen;
        for (const std::string& it : items) {
            // Items with more than 6 digits, or with any character that is not a digit, are
            // rejected one by one; the other items of the answer still count. Six digits keep
            // stoul well inside the uint32_t range.
            if (it.size() > 6 || it.find_first_not_of("0123456789") != std::string::npos) {
                show("wrong input " + it);
                continue;
            }
            const uint32_t nr = static_cast<uint32_t>(std::stoul(it));
            // A number missing from left is told apart by a search of the whole net: it was either
            // folded earlier or never existed.
            if (!std::binary_search(left.begin(), left.end(), nr)) {
                show(std::string(KindWord(place)) + " " + it +
                     (e.PN.SEARCH(nr, place) ? " is already folded" : " not found"));
                continue;
            }
            chosen.push_back(nr);
        }
        // AGGRE needs a sorted list without repeats. For example, "5,3,5" gives {3,5}, so colour 1
        // is node 3.
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        // An answer made only of rejected items asks again for the same coloured node.
        if (chosen.empty()) continue;
        if (chosen.size() > MaxColours) {
            show("more than 10000 colours");
            continue;
        }
        AGGRE(e, place, next++, BlankName(), chosen);
        // erase_if keeps the order of the remaining numbers, so left stays ascending for the next
        // binary searches.
        std::erase_if(left, [&](uint32_t nr) { return std::binary_search(chosen.begin(), chosen.end(), nr); });
    }
}

} // namespace

void FOLDNET(Engine& e) {
    ReadWrite& io = e.io;
    // Clearing the coloured net and every FATHER link first means no link from an earlier fold
    // survives a fold that makes fewer coloured nodes.
    e.CPN.INITCPN();
    for (bool place : {true, false}) e.PN.forEachNode(place, [](NDREC* n) { n->FATHER = nullptr; });
    std::string way;
    // The question is repeated until one way has finished. An unknown key, or way A with too many
    // nodes, leaves way empty.
    while (way.empty()) {
        io.WriteText("Fold the P/T-net to a 1-place;1-transition CPN.....A");
        io.WriteLn();
        io.WriteText("                 by hand...........................B");
        io.WriteLn();
        io.WriteText("                 to a trivially coloured CPN.......C");
        io.WriteLn();
        char ch;
        io.ReadB(ch);
        ch = ch == ESC ? 'C' : static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (ch != 'A' && ch != 'B' && ch != 'C') continue;
        io.Write(ch);
        io.WriteLn();
        if (ch == 'A') {
            // Way A puts every node of a kind into one coloured node, so the node counts
            // themselves are the colour counts.
            if (e.PN.NUMPL > MaxColours || e.PN.NUMTR > MaxColours) {
                io.WriteText("more than 10000 colours");
                io.WriteLn();
                continue;
            }
            for (bool place : {true, false}) {
                const auto nrs = AllNumbers(e.PN, place);
                // A kind without nodes gets no coloured node at all.
                if (!nrs.empty()) AGGRE(e, place, 1, BlankName(), nrs);
            }
            way = "to a 1-place;1-transition CPN";
        } else if (ch == 'B') {
            FoldByHand(e, true);
            FoldByHand(e, false);
            way = "by hand";
        } else {
            // With byNodeNumber set, FoldEachAlone never reads or changes this counter.
            uint32_t unused = 0;
            for (bool place : {true, false}) FoldEachAlone(e, place, AllNumbers(e.PN, place), true, unused);
            way = "to a trivially coloured CPN";
        }
    }
    io.WRITESTRING("P/T-net folded " + way);
    io.WRITELN();
}

} // namespace torv
