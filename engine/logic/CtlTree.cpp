#include "engine/logic/CtlTree.h"

#include "engine/Engine.h"

namespace torv {

CtlState& CTL(Engine& e) {
    if (!e.ctl) e.ctl = std::make_unique<CtlState>();
    return *e.ctl;
}

void ReleaseCTLTree(std::unique_ptr<CTLNode>& root) { root.reset(); }

namespace {

void Number(CTLNode* f, uint32_t& counter) {
    if (!f) return;
    f->Nr = counter++;
    // Below the root of a pure subtree nothing is recorded, so nothing needs a number.
    if (f->pure) return;
    Number(f->Operand1.get(), counter);
    Number(f->Operand2.get(), counter);
}

} // namespace

void DfsNumberNodes(CTLNode* f) {
    uint32_t counter = 0;
    Number(f, counter);
}

} // namespace torv
