#pragma once
// Coloured nodes: groups of ordinary nodes, each ordinary node being one colour of its coloured node.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/PetriNet.h"

namespace torv {

struct CNDREC {
    uint32_t ENR = 0;
    uint32_t CNUM = 0;
    std::string NAME = BlankName();
    std::vector<NDREC*> SONS; // colour i (1-based) is SONS[i - 1]; colours ascend by node number
};

class COLNET {
public:
    COLNET() = default;
    COLNET(const COLNET&) = delete;
    COLNET& operator=(const COLNET&) = delete;

    void INITCPN();
    static std::unique_ptr<CNDREC> NEWCND(uint32_t nr, uint32_t colours);
    // Enters a coloured node into the place or transition list, sorted by ENR.
    CNDREC* INCLUDCND(bool place, std::unique_ptr<CNDREC> cn);
    uint32_t NUMCPL() const { return static_cast<uint32_t>(places_.size()); }
    uint32_t NUMCTR() const { return static_cast<uint32_t>(trans_.size()); }
    const std::vector<std::unique_ptr<CNDREC>>& nodes(bool place) const { return place ? places_ : trans_; }
    CNDREC* CPENTRY() const { return places_.empty() ? nullptr : places_.front().get(); }
    CNDREC* CTENTRY() const { return trans_.empty() ? nullptr : trans_.front().get(); }

private:
    std::vector<std::unique_ptr<CNDREC>> places_, trans_;
};

struct Origin {
    CNDREC* father = nullptr;
    uint32_t colour = 0; // 1-based, 0 when there is no such node or no father
};
Origin ORIGIN(const PETRINET& pn, bool place, uint32_t nr);

} // namespace torv
