#pragma once
// The analyzer's one net: places and transitions in two rings sorted by number, arcs stored at both
// ends, condition and signal arcs at the transition they point to. A node index beside the rings
// makes SEARCH constant-time and CREATE logarithmic, so reading large nets stays near-linear.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/net/Bags.h"
#include "engine/net/Sets.h"
#include "engine/net/Steps.h"

namespace torv {

constexpr uint32_t MaxNodeNr = 100000;   // node numbers are 0..MaxNodeNr
constexpr uint32_t MaxColours = 10000;   // colours of one coloured node
constexpr size_t NameLength = 16;
constexpr uint32_t NotSet = 0xFFFFFFFFu; // "not set"; as a latest firing time: infinity

std::string BlankName();                 // 16 blanks
std::string PadName(const std::string& s); // cut or blank-padded to 16 characters
std::string TrimName(const std::string& s); // the name up to its first blank

struct CNDREC;

struct NDREC {
    std::string NAME = BlankName();
    uint32_t NR = 0;
    uint32_t NUMPRE = 0;
    uint32_t NUMSUC = 0;
    NBagRec PRED; // input nodes with multiplicities
    NBagRec SUCC; // output nodes with multiplicities
    NDREC* LISTPRED = nullptr;
    NDREC* LISTSUCC = nullptr;
    CNDREC* FATHER = nullptr;
    bool PLACE = false;
    // transitions
    uint32_t PRIO = 0;
    TrListR SIG;  // signal senders
    NBagRec COND; // condition places with the tokens required
    bool KONJ = false;
    bool GRDY = false;
    // places
    uint32_t Clock = 0;
    uint32_t MARK = 0;
    uint32_t MA1 = 0;
    uint32_t MA2 = 0;
};

class PETRINET {
public:
    PETRINET() { INITPN(); }
    PETRINET(const PETRINET&) = delete;
    PETRINET& operator=(const PETRINET&) = delete;

    std::string NETNAME = BlankName();
    uint32_t NETNR = 0;
    uint32_t NUMPL = 0;
    uint32_t NUMTR = 0;
    NDREC* PENTRY = nullptr;
    NDREC* TENTRY = nullptr;

    void INITPN(); // releases every node and empties the record
    NDREC* CREATE(uint32_t nr, bool place); // nr must be at most MaxNodeNr
    NDREC* SEARCH(uint32_t nr, bool place) const; // nullptr when not found
    void CNNCT(NDREC* a, NDREC* b, uint32_t m);
    uint32_t GETMULT(const NDREC* a, const NDREC* b) const;
    void CUTOFF(NDREC* n);
    void DESTROY(NDREC* n);

    // The largest place / transition number in use (0 for an empty ring).
    uint32_t MaxPlaceNr() const { return places_.empty() ? 0 : *places_.rbegin(); }
    uint32_t MaxTransNr() const { return trans_.empty() ? 0 : *trans_.rbegin(); }

    // Walks a ring in ascending number order.
    template <class F> void forEachNode(bool place, F&& f) const {
        NDREC* entry = place ? PENTRY : TENTRY;
        if (!entry) return;
        NDREC* n = entry;
        do {
            NDREC* next = n->LISTSUCC;
            f(n);
            n = next;
        } while (n != entry);
    }
    template <class F> void forEachPlace(F&& f) const { forEachNode(true, f); }
    template <class F> void forEachTrans(F&& f) const { forEachNode(false, f); }

    // The numbers of all input (pre) or output nodes of the nodes in q of the given kind.
    PTREC NACHBAR(bool pre, bool place, const PTREC& q) const;

private:
    std::vector<std::unique_ptr<NDREC>>& index(bool place) { return place ? placeIdx_ : transIdx_; }
    const std::vector<std::unique_ptr<NDREC>>& index(bool place) const { return place ? placeIdx_ : transIdx_; }
    std::vector<std::unique_ptr<NDREC>> placeIdx_, transIdx_; // owning, indexed by number
    std::set<uint32_t> places_, trans_;                           // numbers in use, for ring insertion
};

struct STATEREC {
    bool hasGraph = false;
    bool hasDynGraph = false;
    bool hasNet = false;
    bool didPreAnalysis = false;
};

} // namespace torv
