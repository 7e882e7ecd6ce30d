// Model numbering, link numbers resolved across module boundaries and the flat net.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "model/block.h"

namespace quvo::model {

namespace {

using Hits = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // (number, weight)

// One resolution: the weight rule of the options, the default sources, a guard against connection
// cycles (a composite's input fed from its own output) and a budget against exponential fan-out.
class Resolver {
 public:
  // The MinCapacityOnPath option decides whether weights along a path are combined by minimum or
  // by maximum.
  explicit Resolver(ModelContext& ctx) : ctx_(ctx), min_(ctx.Options.MinCapacityOnPath) {}

  // For weights 3 and 5, the result is 3 under the minimum rule and 5 otherwise.
  std::uint32_t Combine(std::uint32_t a, std::uint32_t b) const { return min_ ? std::min(a, b) : std::max(a, b); }

  // FindSources of an interface element of a module net.
  void NetSources(TInputOutput* n, std::uint32_t w, Hits& out) {
    // An input of a module net has no sources inside the net, so resolution moves out through its
    // shell link.
    if (n->Input) {
      if (n->ShellLink) Through(n->ShellLink, w, out);
      return;
    }
    for (std::size_t i = 0; i < n->Sources.size(); ++i) {
      TVisualObject* s = n->Sources[i];
      // Only places and transitions count as sources. Sources and InArcs are parallel, and a
      // missing arc counts as weight 1.
      if (!s || (s->TypeIdentifier != kind::Place && s->TypeIdentifier != kind::Trans)) continue;
      std::uint32_t aw = i < n->InArcs.size() && n->InArcs[i] ? n->InArcs[i]->Weight : 1;
      out.emplace_back(s->ID, Combine(w, aw));
    }
  }

  // Resolution through an interface element of an instance (or a composite's port).
  void Through(TInputOutput* e, std::uint32_t w, Hits& out) {
    // The step count covers the whole Resolver. The path guard returns nothing for an element
    // already on the current path and is released on exit. Sibling branches may revisit an
    // element, so the budget caps the fan-out.
    if (++steps_ > kBudget)
      throw ModelException("Resolution of module interfaces exceeds " + ToStr(kBudget) + " steps at " + e->Label());
    if (!onPath_.insert(e).second) return;
    std::size_t before = out.size();
    std::uint32_t found = w;
    // An instance output that is not composite descends into the module net. An unfed input falls
    // back to the context's default source with the current weight. Event elements follow every
    // source with weight 1. Condition elements follow only the first source, combining its arc
    // weight.
    if (!e->Composite && !e->Input && e->ShellLink) {
      NetSources(e->ShellLink, w, out);
    } else if (e->Sources.empty()) {
      if (e->Input) {
        if (e->Event && ctx_.DefaultEventSource) out.emplace_back(ctx_.DefaultEventSource->ID, w);
        if (!e->Event && ctx_.DefaultCondSource) out.emplace_back(ctx_.DefaultCondSource->ID, w);
      }
    } else if (e->Event) {
      for (TVisualObject* s : e->Sources)
        if (auto* io = dynamic_cast<TInputOutput*>(s)) Through(io, 1, out);
    } else if (auto* io = dynamic_cast<TInputOutput*>(e->Sources[0])) {
      std::uint32_t cw = !e->InArcs.empty() && e->InArcs[0] ? e->InArcs[0]->Weight : 1;
      found = Combine(w, cw);
      Through(io, found, out);
    }
    // Origins is rebuilt from all of out, including hits gathered before this element was entered.
    // InWeight takes the weight of the last hit, or the incoming weight when nothing was found.
    if (out.size() > before) found = out.back().second;
    e->Origins.clear();
    for (const auto& h : out) e->Origins.push_back(h.first);
    if (!e->Event) e->InWeight = found;
    onPath_.erase(e);
  }

  // FindTargets of an output of a module net.
  void NetTargets(TInputOutput* n, std::vector<std::uint32_t>& out) {
    // Targets are sought outside the module, among the elements fed by the instance's copy of this
    // output.
    if (!n->ShellLink) return;
    for (TVisualObject* t : n->ShellLink->Targets) TargetsThrough(t, out);
  }

 private:
  // Entering a module through a shell link yields the transitions fed by that element inside the
  // net. Otherwise resolution follows further interface elements, and anything else is ignored.
  void TargetsThrough(TVisualObject* t, std::vector<std::uint32_t>& out) {
    auto* io = dynamic_cast<TInputOutput*>(t);
    if (!io) return;
    if (++steps_ > kBudget)
      throw ModelException("Resolution of module interfaces exceeds " + ToStr(kBudget) + " steps at " + io->Label());
    if (!onPath_.insert(io).second) return;
    if (io->ShellLink) {
      for (TVisualObject* x : io->ShellLink->Targets)
        if (x && x->TypeIdentifier == kind::Trans) out.push_back(x->ID);
    } else {
      for (TVisualObject* x : io->Targets) TargetsThrough(x, out);
    }
    onPath_.erase(io);
  }

  static constexpr std::size_t kBudget = 2000000;
  ModelContext& ctx_;
  bool min_;
  std::size_t steps_ = 0;
  std::unordered_set<TInputOutput*> onPath_;
};

TInputOutput* NetIO(TVisualObject* o) {
  return o && o->TypeIdentifier >= kind::EventIn && o->TypeIdentifier <= kind::CondOut
             ? static_cast<TInputOutput*>(o)
             : nullptr;
}

// Callers check for null before calling.
bool IsPT(const TVisualObject* o) { return o->TypeIdentifier == kind::Place || o->TypeIdentifier == kind::Trans; }

}  // namespace

// Converts link pointers into model-wide numbers, so SetGlobalNumbers must have assigned the IDs
// first. Event links (3 and 4) of interface elements are resolved through the instances. Interface
// elements in links 1 and 2 give no number.
void TNCES::AbsoluteNumbers() {
  ModelContext& ctx = Ctx();
  for (TTransition* t : Transitions()) {
    for (int k = 1; k <= 4; ++k) {
      t->LinkNum[k].clear();
      for (TSNSNode* o : t->Links[k]) {
        // A null entry ends the list at that point.
        if (!o) break;
        if (IsPT(o)) {
          t->LinkNum[k].push_back(o->ID);
        } else if (TInputOutput* io = NetIO(o)) {
          // A fresh Resolver is used per link, so the budget and the path guard apply to one link
          // at a time.
          Resolver r(ctx);
          if (k == 3) {
            Hits h;
            r.NetSources(io, 1, h);
            for (auto& x : h) t->LinkNum[k].push_back(x.first);
          } else if (k == 4) {
            r.NetTargets(io, t->LinkNum[k]);
          }
        }
      }
    }
    // Condition sources: LinkNum[5] and InCapCond are kept parallel, one weight per number; a condition
    // input that resolves to several places gives several entries, one that resolves to none gives none.
    std::vector<std::uint32_t> nums, weights;
    for (std::size_t i = 0; i < t->Links[5].size(); ++i) {
      TSNSNode* o = t->Links[5][i];
      if (!o) break;
      // The arc's weight is preferred, then the stored capacity, then 1.
      std::uint32_t w = i < t->InCondArcs.size() && t->InCondArcs[i] ? t->InCondArcs[i]->Weight
                        : i < t->InCapCond.size()                     ? t->InCapCond[i]
                                                                       : 1;
      if (IsPT(o)) {
        nums.push_back(o->ID);
        weights.push_back(w);
      } else if (TInputOutput* io = NetIO(o)) {
        Resolver r(ctx);
        Hits h;
        r.NetSources(io, w, h);
        for (auto& x : h) {
          nums.push_back(x.first);
          weights.push_back(x.second);
        }
      }
    }
    // A repeated number folds its weight into the first entry and is left with weight 0, which
    // TransitionLine skips. For example, place 7 with weights 2 and 3 becomes 5 and 0 when
    // capacities are summed, and 3 and 0 otherwise. The sum is clamped at kInfinite.
    std::unordered_map<std::uint32_t, std::size_t> first;
    for (std::size_t i = 0; i < nums.size(); ++i) {
      auto it = first.find(nums[i]);
      if (it != first.end()) {
        std::uint32_t& wj = weights[it->second];
        if (ctx.Options.SumOfCapacities)
          wj = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{wj} + weights[i], kInfinite));
        else
          wj = std::max(wj, weights[i]);
        weights[i] = 0;
      } else if (weights[i] != 0) {
        first.emplace(nums[i], i);
      }
    }
    t->LinkNum[5] = std::move(nums);
    t->InCapCond = std::move(weights);
    t->Numbered = true;
  }
  for (TPlace* p : Places())
    for (int k = 1; k <= 2; ++k) {
      p->LinkNum[k].clear();
      // A null link is written as number 0.
      for (TSNSNode* o : p->Links[k]) p->LinkNum[k].push_back(o ? o->ID : 0);
    }
}

// Numbers are assigned depth first: a composite builds its body when needed and passes its prefix
// to its children. A leaf numbers its places, then its transitions, following the counters. For
// example, PlaceCounter 10 and three places give IDs 11..13 and FirstNum.P 11, LastNum.P 13, and
// the counter ends at 13. An empty module gets LastNum one below FirstNum.
void TBlock::SetGlobalNumbers(const std::string& prefix) {
  ModelContext& ctx = *ctx_;
  ++ctx.ModuleCounter;
  ctx.Status("Set global numbers in modules: " + ToStr(ctx.ModuleCounter));
  FirstNum.P = static_cast<std::int32_t>(ctx.PlaceCounter + 1);
  FirstNum.T = static_cast<std::int32_t>(ctx.TransCounter + 1);
  if (!prefix.empty() || !Name.empty()) InstPrefix = prefix + "/" + Name;
  if (NodeInTree >= 0) ctx.View().TreeAppendText(NodeInTree, "/t" + ToStr(FirstNum.T) + "/p" + ToStr(FirstNum.P));
  if (Composite) {
    if (!Net) CreateBody();
    if (Net)
      for (TBlock* b : Net->Instances) b->SetGlobalNumbers(InstPrefix);
    return;
  }
  std::size_t np = 0, nt = 0;
  if (Modul) {
    for (TPlace* p : Modul->Places()) p->ID = ctx.PlaceCounter + static_cast<std::uint32_t>(++np);
    for (TTransition* t : Modul->Transitions()) t->ID = ctx.TransCounter + static_cast<std::uint32_t>(++nt);
  }
  LastNum.P = FirstNum.P + static_cast<std::int32_t>(np) - 1;
  LastNum.T = FirstNum.T + static_cast<std::int32_t>(nt) - 1;
  ctx.PlaceCounter += static_cast<std::uint32_t>(np);
  ctx.TransCounter += static_cast<std::uint32_t>(nt);
  InstPrefix += "/";
}

// Must run after SetGlobalNumbers, because AbsoluteNumbers reads the IDs.
void TBlock::Connections() {
  if (Composite) {
    for (TBlock* b : Instances()) b->Connections();
  } else if (Modul) {
    Modul->AbsoluteNumbers();
  }
}

// The flat net receives the modules' own place objects, not copies. AppendShared does no duplicate
// checks.
void TBlock::CopyPlaces(TNCES& flat) const {
  if (Composite) {
    for (TBlock* b : Instances()) b->CopyPlaces(flat);
  } else if (Modul) {
    for (TPlace* p : Modul->Places()) flat.AppendShared(p);
  }
}

void TBlock::CopyTransitions(TNCES& flat) const {
  if (Composite) {
    for (TBlock* b : Instances()) b->CopyTransitions(flat);
  } else if (Modul) {
    for (TTransition* t : Modul->Transitions()) flat.AppendShared(t);
  }
}

// Maps a model-wide place number back to the path of its instance and its local Num. A composite
// returns the first child's non-empty answer. For example, with FirstNum.P 11, number 12 selects
// Places()[1].
std::string TBlock::GetPrefixP(std::uint32_t n) const {
  if (Composite) {
    for (TBlock* b : Instances()) {
      std::string s = b->GetPrefixP(n);
      if (!s.empty()) return s;
    }
    return {};
  }
  if (!Modul || n < static_cast<std::uint32_t>(std::max(FirstNum.P, 1)) ||
      static_cast<std::int64_t>(n) > LastNum.P)
    return {};
  return InstPrefix + "/p" + ToStr(Modul->Places()[n - FirstNum.P]->Num);
}

// Same lookup as GetPrefixP, over the transition numbers of each leaf.
std::string TBlock::GetPrefixT(std::uint32_t n) const {
  if (Composite) {
    for (TBlock* b : Instances()) {
      std::string s = b->GetPrefixT(n);
      if (!s.empty()) return s;
    }
    return {};
  }
  if (!Modul || n < static_cast<std::uint32_t>(std::max(FirstNum.T, 1)) ||
      static_cast<std::int64_t>(n) > LastNum.T)
    return {};
  return InstPrefix + "/t" + ToStr(Modul->Transitions()[n - FirstNum.T]->Num);
}

}  // namespace quvo::model
