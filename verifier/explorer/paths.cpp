// Paths in a graph store: the shortest path by backward waves, and all simple paths within limits.
#include <algorithm>

#include "explorer/statelist.h"

namespace quvo::explorer {

void TStateList::PathBuild(std::uint32_t from, std::uint32_t to, std::unique_ptr<SmallListLong>& path) {
  const std::uint32_t n = Count();
  if (n == 0 || from == 0 || n < to) return;
  // Reverse adjacency: for every state the states whose Desc holds it, from the last to the first, each
  // once. A wave then visits the predecessors of each member in the same order as a scan of all states
  // from the last to the first would, in time linear in the arcs.
  std::vector<std::uint32_t> start(n + 2, 0), last(n + 1, 0);
  for (std::uint32_t s = n; s >= 1; --s)
    for (std::uint32_t d : States[s - 1]->Desc)
      if (d >= 1 && d <= n && last[d] != s) {
        last[d] = s;
        ++start[d + 1];
      }
  for (std::uint32_t i = 1; i <= n + 1; ++i) start[i] += start[i - 1];
  std::vector<std::uint32_t> pred(start[n + 1]);
  std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
  std::fill(last.begin(), last.end(), 0);
  for (std::uint32_t s = n; s >= 1; --s)
    for (std::uint32_t d : States[s - 1]->Desc)
      if (d >= 1 && d <= n && last[d] != s) {
        last[d] = s;
        pred[fill[d]++] = s;
      }

  std::vector<std::uint8_t> visited(n + 1, 0);
  std::size_t visitedCount = 0;
  Waves.clear();
  SmallListLong first(1);
  first.Add(to);
  Waves.push_back(std::move(first));
  bool found = false;
  while (!Waves.back().empty() && !found) {
    auto cap = static_cast<std::uint32_t>(std::max<std::size_t>(1, visitedCount / Waves.size()));
    SmallListLong next(cap);
    const SmallListLong& wave = Waves.back();
    for (std::size_t i = 0; i < wave.Count && !found; ++i) {
      std::uint32_t m = wave[i];
      if (m == 0 || m > n) continue;
      for (std::uint32_t k = start[m]; k < start[m + 1]; ++k) {
        std::uint32_t s = pred[k];
        if (visited[s]) continue;
        next.Add(s);
        if (View)
          View->Progress("Finding a path, wave no." + std::to_string(Waves.size()) + " built, passed node:" +
                         std::to_string(s - 1));
        visited[s] = 1;
        ++visitedCount;
        if (s == from) {
          found = true;
          break;
        }
      }
    }
    if (next.empty()) break;
    Waves.push_back(std::move(next));
    if (View) View->Progress("Finding a path, wave no." + std::to_string(Waves.size()) + " built");
  }
  if (!found) {
    path.reset();
    if (View) View->Status("Path not found");
    return;
  }
  path = std::make_unique<SmallListLong>(static_cast<std::uint32_t>(Waves.size()));
  path->Add(from);
  std::uint32_t cur = from;
  std::vector<std::uint8_t> isDesc(n + 1, 0);
  for (std::size_t w = Waves.size() - 1; w-- > 0;) {
    const SmallListLong& desc = States[cur - 1]->Desc;
    for (std::uint32_t d : desc)
      if (d <= n) isDesc[d] = 1;
    std::uint32_t nextState = 0;
    for (std::uint32_t x : Waves[w])
      if (x <= n && isDesc[x]) {
        nextState = x;
        break;
      }
    for (std::uint32_t d : desc)
      if (d <= n) isDesc[d] = 0;
    if (nextState == 0) break;  // cannot happen: every wave member leads into the wave before
    path->Add(nextState);
    cur = nextState;
  }
}

void TStateList::AllPaths(std::uint32_t from, std::uint32_t to, std::vector<TPathList>& list, int limitKind,
                          std::uint64_t limit, std::uint32_t maxPaths, std::atomic<bool>& enough) {
  list.clear();
  const std::uint32_t n = Count();
  if (from == 0 || from > n) return;
  TPathList path(16);
  std::vector<std::uint8_t> onPath(n + 1, 0);
  // visit(a) of the depth-first walk, on an explicit stack (paths can be as long as the graph).
  struct Frame {
    std::uint32_t state;
    std::size_t next;
  };
  std::vector<Frame> stack;
  auto push = [&](std::uint32_t a) {
    path.Push(a);
    path.Duration += States[a - 1]->TimeInc;
    onPath[a] = 1;
    stack.push_back({a, 0});
  };
  auto pop = [&]() {
    std::uint32_t a = stack.back().state;
    std::uint32_t x = 0;
    path.Pop(x);
    path.Duration -= States[a - 1]->TimeInc;
    onPath[a] = 0;
    stack.pop_back();
  };
  auto visit = [&](std::uint32_t a) {
    if (enough) return;
    push(a);
    if (a != to) return;  // its successors are walked from the stack
    if (maxPaths > 0 && list.size() >= maxPaths) {
      enough = true;
    } else {
      bool within = limit == 0 || (limitKind == 0 && path.Count < limit) || (limitKind == 1 && path.Duration < limit);
      if (within) {
        TPathList copy(path.Count);
        copy.BlockAdd(path, path.Count);
        copy.Duration = path.Duration;
        list.push_back(std::move(copy));
        if (View)
          View->Progress("Found path no." + std::to_string(list.size()) + " duration = " + std::to_string(path.Duration));
      }
    }
    pop();
  };
  visit(from);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const SmallListLong& desc = States[f.state - 1]->Desc;
    if (enough || f.next >= desc.Count) {
      pop();
      continue;
    }
    std::uint32_t m = desc[f.next++];
    if (m >= 1 && m <= n && !onPath[m]) visit(m);
  }
}

}  // namespace quvo::explorer
