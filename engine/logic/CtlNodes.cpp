/*
 * Builds formula trees bottom-up: each constructor takes ownership of its operand subtrees and
 * returns a new node, or nullptr. Every constructor first checks whether an error is already
 * stored, so one error makes all later constructions yield nullptr and drop their operands. Height
 * records the longest chain below a node and is checked against CtlMaxHeight by Fits. PVar and
 * TVar resolve place and transition references through Bind, and DPred gets predicates through
 * LoadPredicate, which keeps them in the CTL state's PrL so repeated references share one entry.
 */
#include "engine/logic/CtlNodes.h"

#include <algorithm>
#include <new>

#include "engine/Engine.h"
#include "engine/net/ColouredNet.h"

namespace torv {

namespace {

// The token type 'C' marks a coloured net.
bool Coloured(const Engine& e) { return e.opts.TOKTYP == 'C'; }

uint32_t HeightOf(const CTLNode* n) { return n ? n->Height : 0; }
uint32_t HeightOf(const TFNode* n) { return n ? n->Height : 0; }

// Node names are 16 characters; a longer name can name no node (cutting it could bind another one).
bool NameIs(const std::string& field, const std::string& name) {
    // A name longer than NameLength is rejected before padding, so it cannot match a stored name
    // through truncation.
    return name.size() <= NameLength && field == PadName(name);
}

} // namespace

std::string PredicateFileName(const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const size_t dot = name.find_last_of('.');
    // Only a dot after the last slash starts an extension: "a/b.txt" gives "a/b.pdc", while
    // "d.v/net" gives "d.v/net.pdc".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return name.substr(0, dot) + ".pdc";
    return name + ".pdc";
}

bool CtlNodes::Fits(uint32_t height) {
    if (height <= CtlMaxHeight) return true;
    err_.TooDeep();
    return false;
}

// In an uncoloured net a colour part is an error and the node is found by name or number. In a
// coloured net a colour is required: the coloured node is found first, then its colour among its
// SONS by name or 1-based number. colour stays NoColour in an uncoloured net.
NDREC* CtlNodes::Bind(bool place, const NodeRef& ref, uint32_t& nr, uint32_t& colour) {
    const int notFound = place ? ErrPlace : ErrTransition;
    colour = NoColour;
    if (!Coloured(e_)) {
        if (ref.hasColour) {
            err_.SemError(ErrColour);
            return nullptr;
        }
        NDREC* found = nullptr;
        if (ref.byName) {
            e_.PN.forEachNode(place, [&](NDREC* n) {
                if (!found && NameIs(n->NAME, ref.name)) found = n;
            });
        } else {
            found = e_.PN.SEARCH(ref.nr, place);
        }
        if (!found) {
            err_.SemError(notFound);
            return nullptr;
        }
        nr = found->NR;
        return found;
    }
    if (!ref.hasColour) {
        err_.SemError(ErrColour);
        return nullptr;
    }
    const CNDREC* father = nullptr;
    for (const auto& cn : e_.CPN.nodes(place)) {
        if (ref.byName ? NameIs(cn->NAME, ref.name) : cn->ENR == ref.nr) {
            father = cn.get();
            break;
        }
    }
    NDREC* found = nullptr;
    if (father) {
        // Only indices below both CNUM and the size of SONS are used, so neither count can lead
        // past the other.
        const size_t colours = std::min<size_t>(father->CNUM, father->SONS.size());
        if (ref.colourByName) {
            for (size_t i = 0; i < colours && !found; ++i)
                if (father->SONS[i] && NameIs(father->SONS[i]->NAME, ref.colourName)) {
                    found = father->SONS[i];
                    // Colours are 1-based: SONS[0] is colour 1.
                    colour = static_cast<uint32_t>(i + 1);
                }
        } else if (ref.colourNr >= 1 && ref.colourNr <= colours) {
            found = father->SONS[ref.colourNr - 1];
            colour = ref.colourNr;
        }
    }
    if (!found) {
        err_.SemError(notFound);
        return nullptr;
    }
    // found can only be set once father is, so father is not null here.
    nr = father->ENR;
    return found;
}

namespace {

// A predicate read for a formula is read with the terminal output switched off.
bool ReadSilently(Engine& e, Predicate& P, const std::string& file) {
    // The destructor restores the previous TermSilent on every exit, including an exception thrown
    // by ReadPredicate.
    struct Silence {
        ReadWrite& io;
        const bool before = io.TermSilent;
        explicit Silence(ReadWrite& r) : io(r) { io.TermSilent = true; }
        ~Silence() { io.TermSilent = before; }
    } silence(e.io);
    return ReadPredicate(e, P, file);
}

} // namespace

// Returns an entry already read when one matches; a lookup by number matches only entries read by
// number (empty PredName). The entry is appended before reading and removed if the read fails, so
// PrL holds only predicates read successfully. std::list keeps element addresses stable, so nodes
// can keep the returned pointer while more entries are added.
const PListEl* CtlNodes::LoadPredicate(bool byName, uint32_t nr, const std::string& name) {
    CtlState& st = CTL(e_);
    for (const PListEl& p : st.PrL)
        if (byName ? p.PredName == name : p.PredName.empty() && p.PredNr == nr) return &p;

    ReadWrite& io = e_.io;
    std::list<PListEl>::iterator entry;
    try {
        entry = st.PrL.emplace(st.PrL.end());
    } catch (const std::bad_alloc&) {
        // When the entry cannot be allocated, " no space" is written and the predicate error is
        // stored.
        for (char c : std::string(" no space")) io.WRITE(c);
        err_.SemError(ErrPredicate);
        return nullptr;
    }
    bool read = false;
    if (byName) {
        const std::string file = PredicateFileName(name);
        io.WriteText("Read file " + file);
        io.WriteLn();
        entry->PredName = name;
        read = ReadSilently(e_, entry->pred, file);
    } else {
        for (char c : "Predicate nr." + std::to_string(nr) + ":") io.WRITE(c);
        entry->PredNr = nr;
        // A predicate given by number is read with an empty file name.
        read = ReadSilently(e_, entry->pred, "");
    }
    if (!read) {
        st.PrL.erase(entry);
        err_.SemError(ErrPredicate);
        return nullptr;
    }
    return &*entry;
}

// Path operators are never pure. The height counts a missing operand or transition formula as 0,
// so b and tf may be null.
CtlNodes::Node CtlNodes::Path(CTLNodeTypes kind, uint32_t pos, uint32_t lo, uint32_t hi, TF tf, Node a, Node b) {
    if (err_.HasErrors()) return nullptr;
    // A time window other than [0, infinity] needs a timed net.
    if (!e_.opts.TIMED && !(lo == 0 && hi == CtlInfinity)) {
        err_.SemError(ErrUntimed);
        return nullptr;
    }
    const uint32_t h = 1 + std::max({HeightOf(a.get()), HeightOf(b.get()), HeightOf(tf.get())});
    if (!Fits(h)) return nullptr;
    auto n = std::make_unique<CTLNode>();
    n->NodeType = kind;
    n->Pos = pos;
    n->pure = false;
    n->Height = h;
    n->ulimit = lo;
    n->olimit = hi;
    n->TransitionFormula = std::move(tf);
    n->Operand1 = std::move(a);
    n->Operand2 = std::move(b);
    return n;
}

CtlNodes::Node CtlNodes::Not(uint32_t pos, Node a) {
    if (err_.HasErrors() || !a) return nullptr;
    if (!Fits(a->Height + 1)) return nullptr;
    auto n = std::make_unique<CTLNode>();
    n->NodeType = CTLNodeTypes::not_;
    n->Pos = pos;
    // NOT keeps purity; Binary is pure only when both operands are.
    n->pure = a->pure;
    n->Height = a->Height + 1;
    n->Operand1 = std::move(a);
    return n;
}

CtlNodes::Node CtlNodes::Binary(CTLNodeTypes kind, uint32_t pos, Node a, Node b) {
    if (err_.HasErrors() || !a || !b) return nullptr;
    const uint32_t h = 1 + std::max(a->Height, b->Height);
    if (!Fits(h)) return nullptr;
    auto n = std::make_unique<CTLNode>();
    n->NodeType = kind;
    n->Pos = pos;
    n->pure = a->pure && b->pure;
    n->Height = h;
    n->Operand1 = std::move(a);
    n->Operand2 = std::move(b);
    return n;
}

// Constants are leaves and have no height to check.
CtlNodes::Node CtlNodes::BConst(uint32_t pos, bool v) {
    if (err_.HasErrors()) return nullptr;
    auto n = std::make_unique<CTLNode>();
    n->NodeType = CTLNodeTypes::bconst;
    n->Pos = pos;
    n->bval = v;
    return n;
}

CtlNodes::Node CtlNodes::CConst(uint32_t pos, uint32_t v) {
    if (err_.HasErrors()) return nullptr;
    auto n = std::make_unique<CTLNode>();
    n->NodeType = CTLNodeTypes::cconst;
    n->Pos = pos;
    n->cval = v;
    return n;
}

CtlNodes::Node CtlNodes::PVar(uint32_t pos, bool tokenCount, const NodeRef& ref) {
    if (err_.HasErrors()) return nullptr;
    // A clock variable (tokenCount false) needs a timed net.
    if (!tokenCount && !e_.opts.TIMED) {
        err_.SemError(ErrUntimed);
        return nullptr;
    }
    uint32_t nr = 0, colour = NoColour;
    NDREC* place = Bind(true, ref, nr, colour);
    if (!place) return nullptr;
    auto n = std::make_unique<CTLNode>();
    n->NodeType = CTLNodeTypes::pvar;
    n->Pos = pos;
    n->m_c = tokenCount;
    n->PlacePtr = place;
    n->PlaceNr = nr;
    // The names are kept only when the reference was written with them.
    if (ref.byName) n->PlaceName = ref.name;
    n->ColorNr = colour;
    if (ref.colourByName) n->ColorName = ref.colourName;
    return n;
}

CtlNodes::Node CtlNodes::Cond(uint32_t pos, CondTypes op, Node a, Node b) {
    if (err_.HasErrors() || !a || !b) return nullptr;
    const uint32_t h = 1 + std::max(a->Height, b->Height);
    if (!Fits(h)) return nullptr;
    auto n = std::make_unique<CTLNode>();
    n->NodeType = CTLNodeTypes::cond;
    n->Pos = pos;
    n->Height = h;
    n->CondType = op;
    n->Operand1 = std::move(a);
    n->Operand2 = std::move(b);
    return n;
}

CtlNodes::Node CtlNodes::Add(uint32_t pos, Node a, Node b) {
    if (err_.HasErrors() || !a || !b) return nullptr;
    const uint32_t h = 1 + std::max(a->Height, b->Height);
    if (!Fits(h)) return nullptr;
    auto n = std::make_unique<CTLNode>();
    n->NodeType = CTLNodeTypes::add;
    n->Pos = pos;
    n->Height = h;
    n->Operand1 = std::move(a);
    n->Operand2 = std::move(b);
    return n;
}

CtlNodes::Node CtlNodes::DPred(uint32_t pos, bool byName, uint32_t nr, const std::string& name) {
    if (err_.HasErrors()) return nullptr;
    const PListEl* p = LoadPredicate(byName, nr, name);
    if (!p) return nullptr;
    auto n = std::make_unique<CTLNode>();
    n->NodeType = CTLNodeTypes::dpred;
    n->Pos = pos;
    n->PredPtr = p;
    n->PredNr = p->PredNr;
    n->PredName = p->PredName;
    return n;
}

CtlNodes::TF CtlNodes::TFBinary(CTLNodeTypes kind, TF a, TF b) {
    if (err_.HasErrors() || !a || !b) return nullptr;
    const uint32_t h = 1 + std::max(a->Height, b->Height);
    if (!Fits(h)) return nullptr;
    auto n = std::make_unique<TFNode>();
    n->NodeType = kind;
    n->Height = h;
    n->Operand1 = std::move(a);
    n->Operand2 = std::move(b);
    return n;
}

CtlNodes::TF CtlNodes::TFNot(TF a) {
    if (err_.HasErrors() || !a) return nullptr;
    if (!Fits(a->Height + 1)) return nullptr;
    auto n = std::make_unique<TFNode>();
    n->NodeType = CTLNodeTypes::not_;
    n->Height = a->Height + 1;
    n->Operand1 = std::move(a);
    return n;
}

CtlNodes::TF CtlNodes::TFConst(bool v) {
    if (err_.HasErrors()) return nullptr;
    auto n = std::make_unique<TFNode>();
    n->NodeType = CTLNodeTypes::bconst;
    n->bval = v;
    return n;
}

CtlNodes::TF CtlNodes::TVar(const NodeRef& ref) {
    if (err_.HasErrors()) return nullptr;
    uint32_t nr = 0, colour = NoColour;
    NDREC* trans = Bind(false, ref, nr, colour);
    if (!trans) return nullptr;
    auto n = std::make_unique<TFNode>();
    n->NodeType = CTLNodeTypes::tvar;
    n->TransitionPtr = trans;
    n->TransitionNr = nr;
    if (ref.byName) n->TransitionName = ref.name;
    n->ColorNr = colour;
    if (ref.colourByName) n->ColorName = ref.colourName;
    return n;
}

} // namespace torv
