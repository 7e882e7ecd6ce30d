#pragma once
// The formula tree of the timed CTL checker, as the parser builds it and the evaluation, the proofs
// and the canonical writer walk it.
//
// A formula is a tree of CTLNode records; the transition formula that may restrict a path quantifier
// is a separate tree of TFNode records hanging off the path node. Every node has all fields; which
// ones are meaningful depends on NodeType:
//
//   ex ef eg ax af ag      Operand1; ulimit/olimit (the time window, [0, CtlInfinity] when none
//                          was written; only ex, ef, ax, af can carry another one); TransitionFormula
//   eu eb au ab            Operand1 (left), Operand2 (right); ulimit/olimit (eu, au only);
//                          TransitionFormula
//   not                    Operand1
//   and or equiv impl      Operand1, Operand2
//   bconst                 bval
//   cconst                 cval (CtlInfinity for "oo")
//   pvar                   m_c (token count, or clock position when FALSE), PlacePtr (the bound
//                          place; in a coloured net the unfolded place of that colour), PlaceNr,
//                          PlaceName, ColorNr, ColorName
//   cond                   CondType; Operand1 the left term or, in a chain a < b < c, the inner cond;
//                          Operand2 the right term
//   add                    Operand1, Operand2
//   dpred                  PredPtr (the predicate loaded for this check), PredNr, PredName
//
// A reference given by name keeps the name (printed in quotes) and also gets the number of the node
// it was bound to; PlaceName/PredName/TransitionName are empty when the reference was a number.
// In a coloured net PlaceNr is the number of the coloured node and ColorNr the colour index.
//
// Nodes own their operands; releasing the root releases the whole tree with its transition
// formulas. The parser bounds the height of every tree (CtlMaxHeight), so recursive walks over a
// tree can never run out of stack.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "engine/logic/Predicates.h"

namespace torv {

struct Engine;
struct NDREC;

enum class CTLNodeTypes : uint8_t {
    ex, ef, eg, ax, af, ag, eu, eb, au, ab, // path operators
    not_, and_, or_, equiv, impl,           // connectives
    bconst, cconst, pvar, tvar, cond, add, dpred
};

enum class CondTypes : uint8_t { less, greater, equal, unequal, less_equal, greater_equal };

constexpr uint32_t CtlInfinity = 0xFFFFFFFFu; // "oo": an upper time bound or a constant
constexpr uint32_t CtlUnnumbered = 0xFFFFFFFFu;
constexpr uint32_t NoColour = 10001;          // ColorNr of a reference without colour
// The deepest tree (and the deepest nesting of parentheses and prefixes) a formula may have.
constexpr uint32_t CtlMaxHeight = 1000;

// A node of a transition formula: not, and_, or_, equiv, impl, bconst or tvar.
struct TFNode {
    CTLNodeTypes NodeType = CTLNodeTypes::bconst;
    std::unique_ptr<TFNode> Operand1, Operand2;
    bool bval = false;
    NDREC* TransitionPtr = nullptr;
    uint32_t TransitionNr = 0;
    std::string TransitionName;
    uint32_t ColorNr = NoColour;
    std::string ColorName;
    uint32_t Height = 1; // levels of the subtree, this node included
};

// A predicate read for the current check; `P<nr>` and `P"name"` references point at its predicate.
struct PListEl {
    uint32_t PredNr = 0;
    std::string PredName; // empty when referred to by number
    Predicate pred;
};

struct CTLNode {
    bool pure = true;                // no path operator in the subtree
    uint32_t Nr = CtlUnnumbered;     // under which results are recorded (DfsNumberNodes)
    uint32_t Pos = 0;                // offset of the construct's first character in the formula
    CTLNodeTypes NodeType = CTLNodeTypes::bconst;
    uint32_t Height = 1;             // levels of the subtree, this node and transition formulas included

    // path operators
    uint32_t ulimit = 0;
    uint32_t olimit = CtlInfinity;
    std::unique_ptr<TFNode> TransitionFormula;
    // path operators, connectives, cond, add
    std::unique_ptr<CTLNode> Operand1, Operand2;
    // bconst, cconst
    bool bval = false;
    uint32_t cval = 0;
    // pvar
    bool m_c = true;
    NDREC* PlacePtr = nullptr;
    uint32_t PlaceNr = 0;
    std::string PlaceName;
    uint32_t ColorNr = NoColour;
    std::string ColorName;
    // cond
    CondTypes CondType = CondTypes::greater;
    // dpred
    const PListEl* PredPtr = nullptr;
    uint32_t PredNr = 0;
    std::string PredName;
};

inline bool IsPathNode(CTLNodeTypes t) { return t <= CTLNodeTypes::ab; }
// ex, ef, eg, ax, af, ag: one operand.
inline bool IsUnaryPath(CTLNodeTypes t) { return t <= CTLNodeTypes::ag; }
inline bool IsExistential(CTLNodeTypes t) { return t <= CTLNodeTypes::eg || t == CTLNodeTypes::eu || t == CTLNodeTypes::eb; }

// The state the formula checker keeps between parsing and checking one formula.
struct CtlState {
    bool Done = true;      // the current check is still valid
    bool SynSemOK = false; // the last formula parsed without errors
    std::list<PListEl> PrL; // predicates loaded for the current check
};

// The engine's checker state, created on first use.
CtlState& CTL(Engine& e);

// Frees a tree with its transition formulas.
void ReleaseCTLTree(std::unique_ptr<CTLNode>& root);

// Numbers a parsed tree in preorder from 0: every path node and every node outside a pure subtree;
// the root of a pure subtree gets a number, the nodes below it keep CtlUnnumbered.
void DfsNumberNodes(CTLNode* f);

} // namespace torv
