// Predicates: reverse Polish conversion, compilation, evaluation, search in a complete store and the
// depth-first search on the fly.
#include "explorer/predicate.h"

#include <algorithm>

#include "explorer/evolution.h"
#include "explorer/statelist.h"

namespace quvo::explorer {

namespace {

// Strips every leading and trailing byte at or below the space character, so tabs, line breaks and
// other control bytes go as well as spaces.
std::string_view TrimView(std::string_view t) {
  while (!t.empty() && static_cast<unsigned char>(t.front()) <= ' ') t.remove_prefix(1);
  while (!t.empty() && static_cast<unsigned char>(t.back()) <= ' ') t.remove_suffix(1);
  return t;
}

// The 80-character cap is applied to each partial result as well as to the whole, so a long
// operand chain is truncated and may lose its trailing operators.
std::string Cut(std::string s) {
  if (s.size() > kPredicateTextMax) s.resize(kPredicateTextMax);
  return s;
}

// Splits at the first top-level '+' if there is one, and otherwise at the first top-level '*'.
// Both halves are converted recursively and the operator is appended. For "a*b + c" the split is
// at '+': "a*b" becomes "a b *", so the result is "a b * c +". Only when no operator lies outside
// parentheses is one enclosing pair stripped and the scan repeated.
std::string Convert(std::string_view text) {
  std::string_view t = TrimView(text);
  for (;;) {
    int depth = 0;
    std::size_t star = std::string_view::npos, plus = std::string_view::npos;
    for (std::size_t i = 0; i < t.size(); ++i) {
      char c = t[i];
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        --depth;
      } else if (depth == 0) {
        if (c == '*' && star == std::string_view::npos) star = i;
        if (c == '+') {
          plus = i;
          break;
        }
      }
    }
    // A plus is preferred over a star, which makes '+' the weaker-binding operator: it is split
    // last, so its operator is emitted last.
    std::size_t at = plus != std::string_view::npos ? plus : star;
    if (at != std::string_view::npos)
      return Cut(Convert(t.substr(0, at)) + " " + Convert(t.substr(at + 1)) + " " + t[at]);
    if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
      t = TrimView(t.substr(1, t.size() - 2));
      continue;
    }
    return Cut(std::string(t));
  }
}

// StrToInt: an optional sign and decimal digits.
bool ParseNumber(std::string_view s, std::int64_t& v) {
  if (s.empty()) return false;
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // At most ten digits, so the accumulation below fits in 64 bits; the final check then limits the
  // value to the 32-bit signed range.
  if (s.empty() || s.size() > 10) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (neg) v = -v;
  return v >= -2147483648LL && v <= 2147483647LL;
}

}  // namespace

// The input is cut to 80 characters before conversion as well as after.
std::string InfixToRPN(std::string_view text) { return Convert(text.substr(0, std::min(text.size(), kPredicateTextMax))); }

// Tokens are separated by spaces. An operand's first character is a kind letter: 't' means a
// transition, and any other letter means a place. It may be preceded by '~' for negation. Numbers
// in the text are 1-based. Example: "~t3" with at least three transitions compiles to index 2 |
// kTransitionOperand | kNegatedOperand = 0x00FF0002. Operators keep a nonzero top byte, which is
// how Compute tells them apart from operands.
bool TOPZStack::Make(std::string_view text, bool& ok, std::size_t transitions, std::size_t places, std::string& message) {
  Init();
  ok = false;
  message.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    std::size_t e = i;
    while (e < text.size() && text[e] != ' ') ++e;
    if (e == i) break;
    std::string_view token = text.substr(i, e - i);
    i = e;
    if (token == "+") {
      Add(kOpOr);
      continue;
    }
    if (token == "*") {
      Add(kOpAnd);
      continue;
    }
    std::string_view rest = token;
    bool negated = false;
    if (rest.front() == '~') {
      negated = true;
      rest.remove_prefix(1);
    }
    if (rest.empty()) {
      message = "'' is not a valid integer value";
      return false;
    }
    bool transition = rest.front() == 't';
    std::string_view digits = rest.substr(1);
    std::int64_t v = 0;
    if (!ParseNumber(digits, v)) {
      message = "'" + std::string(digits) + "' is not a valid integer value";
      return false;
    }
    if (v < 1) {
      message = "Range check error: operand " + std::string(token);
      return false;
    }
    // The text uses 1-based numbers and the code stores 0-based ones; v < 1 has already been
    // rejected, so the subtraction cannot wrap.
    std::uint64_t index = static_cast<std::uint64_t>(v - 1);
    // Operands keep their index in 16 bits beside the flags.
    if (index >= (transition ? transitions : places) || index > 0xFFFF) {
      message = "Too big number of operand:" + std::string(token);
      return false;
    }
    Add(static_cast<std::uint32_t>(index) | (transition ? kTransitionOperand : 0u) | (negated ? kNegatedOperand : 0u));
  }
  ok = true;
  return true;
}

bool TOPZStack::Compute(const TStateInfo& state, bool& result) const {
  result = false;
  // The evaluation stack is rebuilt on every call, so nothing is carried over from a previous
  // state. It is mutable so that a const predicate can be evaluated.
  Stack = SmallStack(8);
  for (std::uint32_t code : *this) {
    if ((code >> 24) != 0) {
      std::uint16_t a = 0, b = 0;
      // Two values are popped for each operator; an operator that finds fewer than two reports
      // failure instead of reading past the stack.
      if (Stack.Count < 2) return false;
      Stack.Pop(a);
      Stack.Pop(b);
      // Any operator code other than kOpAnd is evaluated as OR.
      Stack.Push(code == kOpAnd ? std::uint16_t(a & b) : std::uint16_t(a | b));
      continue;
    }
    std::uint32_t index = code & 0xFFFF;
    bool v = false;
    if (code & kTransitionOperand) {
      if (state.Links)
        for (const auto& l : *state.Links)
          if (l->TrList.Exists(static_cast<std::uint16_t>(index + 1))) {
            v = true;
            break;
          }
    } else {
      // A place index beyond the state's marking counts as unmarked instead of failing.
      v = index < state.M.size() && state.M[index] != 0;
    }
    if (code & kNegatedOperand) v = !v;
    Stack.Push(v ? 1 : 0);
  }
  // Only the top of the stack decides the result, and it must be exactly 1; an empty program is
  // false.
  result = Stack.Count > 0 && Stack.Elem(0) == 1;
  return true;
}

// Appends matching state IDs to res without clearing it. An empty program adds nothing. A failed
// evaluation stops the scan, keeping the matches found so far.
void TStateList::Find(const std::string& rpn, SmallListLong& res) {
  TOPZStack z;
  bool ok = false;
  std::string message;
  z.Make(rpn, ok, Model ? Model->TransCount() : 0, Model ? Model->PlaceCount() : 0, message);
  if (!ok) {
    if (View && !message.empty()) View->Status(message);
    return;
  }
  if (z.empty()) return;
  for (const auto& s : States) {
    bool r = false;
    if (!z.Compute(*s, r)) return;
    if (r) res.Add(s->ID);
  }
}

void TEvolution::RGOnTheFly(TStateInfo* s, const std::string& rpn, SmallListLong& res, bool resume) {
  TOPZStack z;
  bool ok = false;
  std::string message;
  // The predicate is compiled before the state and graph are checked, so a compile error is
  // reported even when no search can run.
  z.Make(rpn, ok, TransCount(), PlaceCount(), message);
  if (!ok) {
    if (FaceForm && !message.empty()) FaceForm->Status(message);
    return;
  }
  if (!s || !RG) return;
  if (FaceForm) FaceForm->SetStateNumber(RG->Number, s->ID, 0);
  TStateInfo* found = nullptr;
  if (RGFindFirst(s, z, found, resume) && found) res.Add(found->ID);
}

void TEvolution::DropSearch() {
  searchStack_.clear();
  foundFrame_ = SearchFrame{};
  searchStore_ = nullptr;
}

bool TEvolution::RGFindFirst(TStateInfo* start, const TOPZStack& predicate, TStateInfo*& found, bool resume) {
  // The recursion of the search, on an explicit stack that outlives the run: a resume goes on with the
  // successors of the state found last and then with the frames below it, so that resumes one after the
  // other walk the whole graph. The store is complete only when every state in it has been expanded.
  bool stopped = false, cut = false;
  found = nullptr;
  // Each state is expanded before the predicate is tested on it, so even the state that matches
  // has its successors computed.
  auto enter = [&](TStateInfo* s) {
    if (StopRequested()) {
      stopped = true;
      return false;
    }
    bool limitOk = LimitAllows();
    SearchFrame f;
    // Step delivers the successors through CurrentListOfSuccessorStates. The pointer is cleared
    // right afterwards because f is local, and a later Step must not write into it.
    CurrentListOfSuccessorStates = &f.list;
    ShowCount(0);
    Step(*RG, s);
    CurrentListOfSuccessorStates = nullptr;
    LastSuccessors = f.list;
    bool r = false;
    if (predicate.Compute(*s, r) && r) {
      found = s;
      // Keeping the matching state's successor frame lets a resume continue below the match
      // instead of restarting from the start state.
      if (limitOk) foundFrame_ = std::move(f);
      else if (!f.list.empty()) cut = true;
      return true;
    }
    if (!f.list.empty()) {
      if (limitOk)
        searchStack_.push_back(std::move(f));
      else
        cut = true;
    }
    return false;
  };
  bool result = false;
  if (resume && SearchKept()) {
    // On resume, the successors of the last match are pushed back on top, so they are walked
    // before the older frames beneath them.
    if (!foundFrame_.list.empty()) searchStack_.push_back(std::move(foundFrame_));
    foundFrame_ = SearchFrame{};
  } else {
    DropSearch();
    searchStore_ = RG;
    result = enter(start);
  }
  while (!result && !stopped && !searchStack_.empty()) {
    SearchFrame& top = searchStack_.back();
    // Each frame keeps its own next index, so a frame interrupted by a match picks up at its next
    // sibling.
    if (top.next < top.list.size()) {
      TStateInfo* s = top.list[top.next++];
      result = enter(s);
    } else {
      searchStack_.pop_back();
    }
  }
  // A stopped search cannot be resumed where it stopped: the state being entered was not expanded.
  if (stopped) DropSearch();
  // The graph counts as incomplete after a stop or whenever some state is still unexpanded, for
  // example after a match ended the walk early.
  RG->Incomplete = stopped || !RG->AllExpanded();
  LimitCut = cut && !result;
  return result;
}

}  // namespace quvo::explorer
