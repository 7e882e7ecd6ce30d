#pragma once
// The node constructors of the formula tree. They bind place, transition, colour and predicate
// references to the loaded net and report what does not fit (time windows in a net without time,
// colours in an uncoloured net, unknown nodes, unreadable predicates). Once an error has been
// stored a constructor builds nothing and drops the operands it was handed, so a formula with an
// error never yields a tree.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/logic/CtlTree.h"

namespace torv {

// Semantic error numbers.
constexpr int ErrUntimed = 200;
constexpr int ErrPredicate = 201;
constexpr int ErrColour = 202;
constexpr int ErrPlace = 203;
constexpr int ErrTransition = 204;

// What the constructors need from the parse that calls them.
class CtlErrorSink {
public:
    virtual ~CtlErrorSink() = default;
    virtual bool HasErrors() const = 0;
    virtual void SemError(int nr) = 0; // at the last token consumed
    virtual void TooDeep() = 0;        // the tree would grow beyond CtlMaxHeight
};

// A place or transition reference as written: a number or a name, optionally "." and a colour.
struct NodeRef {
    bool byName = false;
    uint32_t nr = 0;
    std::string name;
    bool hasColour = false;
    bool colourByName = false;
    uint32_t colourNr = NoColour;
    std::string colourName;
};

// The file a predicate name refers to: the name with the extension "pdc".
std::string PredicateFileName(const std::string& name);

class CtlNodes {
public:
    CtlNodes(Engine& e, CtlErrorSink& err) : e_(e), err_(err) {}

    using Node = std::unique_ptr<CTLNode>;
    using TF = std::unique_ptr<TFNode>;

    // ex .. ab; b only for eu, eb, au, ab.
    Node Path(CTLNodeTypes kind, uint32_t pos, uint32_t lo, uint32_t hi, TF tf, Node a, Node b);
    Node Not(uint32_t pos, Node a);
    Node Binary(CTLNodeTypes kind, uint32_t pos, Node a, Node b); // and_, or_, equiv, impl
    Node BConst(uint32_t pos, bool v);
    Node CConst(uint32_t pos, uint32_t v);
    Node PVar(uint32_t pos, bool tokenCount, const NodeRef& ref);
    Node Cond(uint32_t pos, CondTypes op, Node a, Node b);
    Node Add(uint32_t pos, Node a, Node b);
    Node DPred(uint32_t pos, bool byName, uint32_t nr, const std::string& name);

    TF TFBinary(CTLNodeTypes kind, TF a, TF b);
    TF TFNot(TF a);
    TF TFConst(bool v);
    TF TVar(const NodeRef& ref);

private:
    // The node a reference names, or nullptr after reporting why there is none; nr and colour get
    // the number (of the coloured node in a coloured net) and the colour index it was bound to.
    NDREC* Bind(bool place, const NodeRef& ref, uint32_t& nr, uint32_t& colour);
    const PListEl* LoadPredicate(bool byName, uint32_t nr, const std::string& name);
    bool Fits(uint32_t height);

    Engine& e_;
    CtlErrorSink& err_;
};

} // namespace torv
