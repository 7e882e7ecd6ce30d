/*
 * Runs reachability-graph generation and predicate searches for a built model on one worker
 * thread, and serves the main window's store commands on the caller's thread. A start goes through
 * Busy, which checks the running flag, the calling thread and the shared run guard. Launch then
 * runs RunGeneration or RunSearch on the worker; both call Prepare, drive the generator, finish
 * with PostCheck and route memory failures to MemoryExhausted. Each store command first calls
 * Refuse and works on ActiveStore, or on Store(1) and Store(2). Flags, running_, guard_ and
 * CurrentPath are the state shared between the two threads.
 */
#include "explorer/explorer.h"

#include <exception>

#include "explorer/graphfiles.h"
#include "explorer/predicate.h"
#include "model/expression.h"
#include "model/text.h"

namespace quvo::explorer {

// A null view is replaced by the member nullView_, so view_ is never null and no later view_ call
// needs a check.
Explorer::Explorer(ExplorerView* view) : view_(view ? view : &nullView_) {}

Explorer::~Explorer() {
  // The stop flags are set before the join so the join does not wait for a whole generation;
  // destroying a joinable std::thread would call std::terminate.
  Stop();
  Wait();
}

void Explorer::SetModel(const model::TNCES* flat, const model::TBlock* root) {
  // The worker must end before gen_ is reset, or it would go on using a freed generator.
  Wait();
  gen_.reset();
  root_ = root;
  CurrentPath.reset();
  PathSegment.reset();
  Paths.clear();
  // With no flat net gen_ stays empty: Store returns nullptr and runs report that no model is
  // built.
  if (!flat) return;
  // gen_ is assigned only after all setup calls return, so an exception during setup leaves gen_
  // empty as reset above.
  auto g = std::make_unique<TEvolution>(*flat, view_, &Flags);
  g->PrepareToCheck();
  g->GetAllGreedy();
  g->SetHeadState();
  g->StoreHead();
  gen_ = std::move(g);
}

TStateList* Explorer::Store(int number) const {
  if (!gen_) return nullptr;
  // Any number other than 2 selects RG1, so Store(0) and Store(3) both give RG1.
  return number == 2 ? gen_->RG2.get() : gen_->RG1.get();
}

TStateList* Explorer::ActiveStore() const { return Store(ActiveRGNumber); }

bool Explorer::SetSizeLimit(std::string_view text) {
  std::int64_t v = 0;
  // Accepts only 1..2147483647 after trimming: " 500 " sets 500, while "0", "-3" and "3000000000"
  // return false and leave RGSizeLimit unchanged.
  if (!model::ParseInt64(model::Trim(text), v) || v <= 0 || v > 0x7FFFFFFF) return false;
  RGSizeLimit = static_cast<std::int32_t>(v);
  return true;
}

bool Explorer::Refuse() {
  // Checks only running_ and never touches the guard, so store commands do not compete with engine
  // runs for it.
  if (!Running()) return false;
  view_->Status(kBusyMessage);
  return true;
}

bool Explorer::Busy() {
  // A start from the worker itself (an end handler that starts the next run at once) must wait too.
  bool self = worker_.joinable() && worker_.get_id() == std::this_thread::get_id();
  // Taking the guard last: it is held from here until the worker ends.
  if (!Running() && !self && (!guard_ || guard_->TryAcquire())) return false;
  view_->Status(kBusyMessage);
  return true;
}

void Explorer::Launch(RunKind kind, std::function<int()> body) {
  // running_ is already false here, but the last worker may still be inside RunEnded, so this join
  // can wait for the handler to return.
  if (worker_.joinable()) worker_.join();
  // Set before the thread starts, so Running() is already true when Launch returns.
  running_ = true;
  worker_ = std::thread([this, kind, body = std::move(body)] {
    // Nothing may escape the worker: an exception there would end the whole program.
    int rc = -1;
    try {
      rc = body();
    } catch (const std::bad_alloc&) {
      Flags.GenerationRunning = false;
    } catch (...) {
      Flags.GenerationRunning = false;
    }
    // Cleared before RunEnded, so the handler sees Running() as false and its store commands pass
    // Refuse.
    running_ = false;
    if (guard_) guard_->Release();
    try {
      // Exceptions from the view's handler are swallowed for the same reason as the body's.
      view_->RunEnded(kind, rc);
    } catch (...) {
    }
  });
}

bool Explorer::StartGeneration(GenerationModes mode) {
  if (Busy()) return false;
  if (gen_) gen_->RGmode = mode;
  if (mode == GenerationModes::WholeGraph) Flags.StopGeneration = false;
  Launch(RunKind::Generation, [this, mode] { return RunGeneration(mode); });
  return true;
}

bool Explorer::StartSearch(const std::string& formula, SearchCommand command) {
  if (Busy()) return false;
  if (model::Trim(formula).empty()) {
    // Busy has already taken the guard, and no worker will give it back, so it is released here.
    if (guard_) guard_->Release();
    return false;
  }
  if (gen_) gen_->RGmode = GenerationModes::FindPredicate;
  // FindInRG forces a search of RG1 as stored; CheckOnTheFly makes RunSearch rebuild RG1 from the
  // head; Resume continues from the generator's successors; Menu keeps the flags as they are.
  switch (command) {
    case SearchCommand::FindInRG:
      SearchStoredGraph = true;
      break;
    case SearchCommand::CheckOnTheFly:
      Flags.StopGeneration = false;
      SearchStoredGraph = false;
      ResumeSearch = false;
      break;
    case SearchCommand::Resume:
      ResumeSearch = true;
      break;
    case SearchCommand::Menu:
      break;
  }
  // The formula is captured by value because the caller's string may not outlive the run.
  Launch(RunKind::Search, [this, formula] { return RunSearch(formula); });
  return true;
}

void Explorer::Wait() {
  // Skipped on the worker's own thread, because a thread joining itself makes join throw.
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void Explorer::Stop() {
  // Only sets flags and never joins: Wait or the destructor does that.
  Flags.StopGeneration = true;
  Flags.GenerationRunning = false;
  Flags.EnoughPaths = true;
}

void Explorer::Prepare(int storeNumber) {
  // The order of the main window: tables, the status text, a new store as the active one, the limit,
  // Init, then the firing modes.
  gen_->PrepareToCheck();
  view_->Status("The model checking is in progress");
  gen_->NewStore(storeNumber);
  gen_->LastSuccessors.clear();
  gen_->Limit = RGSizeLimit;
  // Firing modes are set after Init, so the options replace whatever Init leaves in them.
  gen_->Init(Options.ModelTimed);
  gen_->GreedyFiringMode = Options.GreedyMode;
  gen_->SpontFiringMode = Options.SpontMode;
  gen_->UsePriorities = Options.Priorities;
  gen_->RG->SetMemoryLimit(Options.MemoryLimit);
}

// Ends a run that ran out of memory: the generator's scratch no longer points into the unwound run, the
// store keeps what was found and is marked incomplete, and the message says so.
void Explorer::MemoryExhausted() {
  // Clears scratch that still points into the frames unwound by the exception.
  gen_->CurrentListOfSuccessorStates = nullptr;
  gen_->DropSearch();
  gen_->NewSt.clear();
  gen_->NewNewSt.clear();
  // The state being expanded when memory ran out is not marked expanded.
  if (gen_->RG && !gen_->RG->AllExpanded()) gen_->RG->Incomplete = true;
  view_->Status(kMemoryExhausted);
}

int Explorer::RunGeneration(GenerationModes mode) {
  view_->CheckLabel("");
  // Cleared so an earlier Stop does not end this run at once.
  Flags.StopGeneration = false;
  if (!gen_) {
    view_->CheckLabel("The model is not built or not loaded!");
    return 1;
  }
  // 1 means the run ended normally; -1 means an exception ended it.
  int rc = 1;
  try {
    gen_->RGmode = mode;
    view_->SetStateNumber(ActiveRGNumber, 0, 0);
    Prepare(ActiveRGNumber);
    // Recursive stepping is used for RecursiveMC and for deadlock search; only linear stepping
    // sets GenerationRunning.
    if (Options.RecursiveMC || mode == GenerationModes::FindDeadlock) {
      gen_->SetToRecursiveMode();
      gen_->RecursiveStep(gen_->RG->Head);
    } else {
      Flags.GenerationRunning = true;
      gen_->LinearStep(*gen_->RG);
    }
  } catch (const std::bad_alloc&) {
    MemoryExhausted();
    rc = -1;
  } catch (const std::exception& e) {
    gen_->CurrentListOfSuccessorStates = nullptr;
    view_->Status(e.what());
    rc = -1;
  }
  // The end handler.
  Flags.GenerationRunning = false;
  if (TStateList* store = gen_->RG) {
    // PostCheck has its own handler, so a memory failure in the deadlock or maximum-marking scan
    // still lets the store's Incomplete flag be set below.
    try {
      PostCheck(*store);
    } catch (const std::bad_alloc&) {
      if (rc == 1) view_->Status(kMemoryExhausted);  // said once
      rc = -1;
    }
    // A graph cut by the size limit is as incomplete as a stopped one: it has unexpanded states.
    store->Incomplete = Flags.StopGeneration || gen_->LimitCut || rc != 1 || !store->AllExpanded();
  }
  return rc;
}

void Explorer::PostCheck(TStateList& store) {
  store.SetDeadlocks();
  if (!store.Deadlocks.empty()) {
    // The list is emptied before the heading so old entries do not stay above it.
    view_->StateBoxList({});
    view_->StateBoxText("Deadlocks");
    view_->StateBoxList(std::vector<std::uint32_t>(store.Deadlocks.begin(), store.Deadlocks.end()));
  } else {
    view_->StateBoxText(std::to_string(store.Count()));
  }
  store.SetMaxMarking();
  view_->Status(store.MaxMarkingMessage());
}

int Explorer::RunSearch(const std::string& formula) {
  int rc = 1;
  // Returns 1 with no message for a missing generator or a blank formula.
  if (!gen_ || model::Trim(formula).empty()) {
    Flags.GenerationRunning = false;
    return rc;
  }
  try {
    view_->CheckLabel("");
    view_->Status("Searching...");
    // Text longer than kPredicateTextMax is cut, the same way CheckPredicate cuts it.
    std::string text = formula.substr(0, std::min(formula.size(), kPredicateTextMax));
    std::string error, numbered;
    // Qualified variable names are resolved against root_ into numbers before the conversion to
    // RPN.
    if (!model::SubstituteVariablesByNumbers(text, error, numbered, root_)) {
      view_->Status(error);
      Flags.GenerationRunning = false;
      return rc;
    }
    std::string rpn = InfixToRPN(numbered);
    TStateList* rg1 = gen_->RG1.get();
    std::unique_ptr<SmallListLong> res;
    // A complete RG1 is always searched as stored, even after CheckOnTheFly; on-the-fly search
    // runs only when RG1 is missing or incomplete and FindInRG was not chosen.
    if ((rg1 && !rg1->Incomplete) || SearchStoredGraph) {
      if (!rg1) {
        view_->Status("There is no reachability graph built yet");
        Flags.GenerationRunning = false;
        return rc;
      }
      // Room for one entry fewer than the store has states: 0 for a one-state store, which still grows.
      res = std::make_unique<SmallListLong>(rg1->Count() - 1);
      rg1->Find(rpn, *res);
    } else {
      bool resume = ResumeSearch && rg1;
      // Without a resume, Prepare(1) makes a new RG1, dropping the old one.
      if (!resume) Prepare(1);
      // The generator is pointed at RG1 even when ActiveRGNumber is 2, because this search only
      // ever grows RG1.
      gen_->RG = gen_->RG1.get();
      gen_->SetToRecursiveMode();
      res = std::make_unique<SmallListLong>(5);
      // A resume continues at the first pending successor if there is one; otherwise the search
      // starts again from the head state.
      TStateInfo* start = resume && gen_->SuccessorsExist() ? gen_->GetFirstSuccessorState() : gen_->RG->Head;
      gen_->RGOnTheFly(start, rpn, *res, resume);
      PostCheck(*gen_->RG);
    }
    if (res->empty()) {
      view_->StateBoxList({});
      view_->Status("No state found");
    } else {
      view_->StateBoxList({});
      view_->StateBoxText("Found states:");
      view_->StateBoxList(std::vector<std::uint32_t>(res->begin(), res->end()));
      view_->Status("Project tree:");
    }
  } catch (const std::bad_alloc&) {
    MemoryExhausted();
    rc = -1;
  } catch (const std::exception& e) {
    // The same cleanup as MemoryExhausted except for NewSt and NewNewSt, and the message is the
    // exception's own.
    gen_->CurrentListOfSuccessorStates = nullptr;
    gen_->DropSearch();
    if (gen_->RG && !gen_->RG->AllExpanded()) gen_->RG->Incomplete = true;
    view_->Status(e.what());
    rc = -1;
  }
  Flags.GenerationRunning = false;
  return rc;
}

// Runs nothing: it substitutes and compiles exactly as RunSearch does, then checks the stack shape
// of the compiled codes.
bool Explorer::CheckPredicate(const std::string& formula, std::string& error) const {
  error.clear();
  if (!gen_) {
    error = "The model is not built or not loaded!";
    return false;
  }
  std::string text = formula.substr(0, std::min(formula.size(), kPredicateTextMax));
  if (model::Trim(text).empty()) {
    error = "The predicate is empty";
    return false;
  }
  std::string numbered;
  if (!model::SubstituteVariablesByNumbers(text, error, numbered, root_)) return false;
  std::string rpn = InfixToRPN(numbered);
  TOPZStack z;
  bool ok = false;
  z.Make(rpn, ok, gen_->TransCount(), gen_->PlaceCount(), error);
  if (!ok) {
    if (error.empty()) error = "The predicate cannot be compiled: " + rpn;
    return false;
  }
  // Every operator needs two operands, and one value must be left at the end.
  std::int64_t depth = 0;
  for (std::uint32_t code : z) {
    // A code with any bit set in its top byte counts as an operator; every other code counts as an
    // operand.
    if ((code & 0xFF000000u) != 0) {
      if (depth < 2) {
        error = "An operator without two operands in the predicate: " + text;
        return false;
      }
      // An operator takes two operands and leaves one. For RPN "1 2 op 3" the depth goes 1, 2, 1,
      // 2 and ends at 2, giving "Operands without an operator".
      --depth;
    } else {
      ++depth;
    }
  }
  if (depth != 1) {
    error = depth == 0 ? "The predicate has no operand: " + text : "Operands without an operator in the predicate: " + text;
    return false;
  }
  return true;
}

bool Explorer::ResetRG() {
  if (Refuse() || !gen_) return false;
  gen_->SetHeadState();
  gen_->NewStore(ActiveRGNumber);
  gen_->LastSuccessors.clear();
  // The firing modes are saved from the generator, not from Options, and restored across Init.
  int greedy = gen_->GreedyFiringMode, spont = gen_->SpontFiringMode;
  gen_->Init(Options.ModelTimed);
  gen_->GreedyFiringMode = greedy;
  gen_->SpontFiringMode = spont;
  // Its one state is not expanded: a search must not take the store for a complete graph.
  gen_->RG->Incomplete = true;
  view_->SetStateNumber(ActiveRGNumber, 0, 0);
  return true;
}

bool Explorer::MakePath(std::uint32_t from, std::uint32_t to, const std::vector<std::uint32_t>& via) {
  if (Refuse()) return false;
  TStateList* store = ActiveStore();
  if (!store) return false;
  std::vector<std::uint32_t> targets = via;
  // The first target is the first via state, or `to` when via is empty.
  targets.push_back(to);
  CurrentPath.reset();
  auto inStore = [&](std::uint32_t n) { return n >= 1 && n <= store->Count(); };
  if (!inStore(from) || !inStore(targets.front())) {
    view_->Status("Path not found");
    // An out-of-range start or first target shows both messages, the second one replacing the
    // first in a single-line status.
    view_->Status("Path of length 1 cannot be shown as a time diagram");
    return false;
  }
  store->PathBuild(from, targets.front(), CurrentPath);
  if (!CurrentPath) {
    view_->Status("Path of length 1 cannot be shown as a time diagram");
    return false;
  }
  std::uint32_t prev = targets.front();
  for (std::size_t i = 1; i < targets.size(); ++i) {
    PathSegment.reset();
    if (inStore(targets[i])) store->PathBuild(prev, targets[i], PathSegment);
    if (!PathSegment) {
      if (!inStore(targets[i])) view_->Status("Path not found");
      return false;  // the path built so far stays
    }
    // For from 1, via {4}, to 9: 1→4 is built first, then its final 4 is removed before 4→9 is
    // appended, so the joining state appears once.
    CurrentPath->DeleteLast();
    CurrentPath->BlockAdd(*PathSegment, PathSegment->Count);
    prev = targets[i];
  }
  return true;
}

bool Explorer::FindAllPaths(std::uint32_t from, std::uint32_t to, std::uint32_t maxPaths, int limitKind,
                            std::uint64_t limit) {
  if (Refuse()) return false;
  TStateList* store = ActiveStore();
  if (!store) return false;
  // Cleared so an earlier Stop does not cut this enumeration; Stop sets it again to end it. The
  // enumeration runs in the calling thread.
  Flags.EnoughPaths = false;
  Paths.clear();
  store->AllPaths(from, to, Paths, limitKind, limit, maxPaths, Flags.EnoughPaths);
  for (std::size_t i = 0; i < Paths.size(); ++i) view_->Progress("Assigned to view path no." + std::to_string(i));
  return true;
}

bool Explorer::CompareStates(SmallListLong& unique, std::vector<CompareMessage>& msgs) {
  if (Refuse()) return false;
  TStateList* a = Store(1);
  TStateList* b = Store(2);
  if (!a || !b) return false;
  // gen_ is non-null here because Store returned both stores.
  a->FindUniqueStates(*b, unique, gen_->Timed, msgs);
  return true;
}

bool Explorer::CompareStructure(int first, std::vector<CompareMessage>& msgs, bool& equivalent) {
  equivalent = false;
  if (Refuse()) return false;
  // first == 2 swaps the order; any other value compares RG1 against RG2.
  TStateList* a = Store(first == 2 ? 2 : 1);
  TStateList* b = Store(first == 2 ? 1 : 2);
  if (!a || !b) return false;
  msgs.clear();
  // Suspect marks left by an earlier comparison are cleared from both stores before this one.
  a->ClearSuspects();
  b->ClearSuspects();
  TStateInfo* dif = a->CompareByArcs(*b, gen_->Timed, msgs);
  equivalent = dif == nullptr;
  if (equivalent) view_->Status("Graphs are equivalent");
  return true;
}

namespace {
// Turns a std::exception from the writer into a status message and false; other exceptions pass
// through.
template <class F>
bool WriteWith(ExplorerView* view, F&& write) {
  try {
    write();
    return true;
  } catch (const std::exception& e) {
    view->Status(e.what());
    return false;
  }
}
}  // namespace

bool Explorer::SaveGraph(const std::string& file) {
  if (Refuse()) return false;
  TStateList* store = ActiveStore();
  if (!store) {
    view_->Status("There is no reachability graph built yet");
    return false;
  }
  return WriteWith(view_, [&] { SaveLines(file, GraphListing(*store)); });
}

bool Explorer::SaveTulip(const std::string& file) {
  if (Refuse()) return false;
  TStateList* store = ActiveStore();
  if (!store) {
    view_->Status("There is no reachability graph built yet");
    return false;
  }
  return WriteWith(view_, [&] { SaveLines(file, TulipLines(*store)); });
}

bool Explorer::SaveAiSee(const std::string& file) {
  if (Refuse()) return false;
  TStateList* store = ActiveStore();
  if (!store) {
    view_->Status("There is no reachability graph built yet");
    return false;
  }
  return WriteWith(view_, [&] { SaveLines(file, AiSeeLines(*store)); });
}

// The graph view's picture as a DOT file, with the current path highlighted; a store too large to draw
// whole is written as the neighbourhood of `selected`, and the message saying so is shown.
bool Explorer::SaveDot(const std::string& file, const GraphDrawOptions& options, std::uint32_t selected) {
  if (Refuse()) return false;
  TStateList* store = ActiveStore();
  if (!store) {
    view_->Status("There is no reachability graph built yet");
    return false;
  }
  GraphPicture picture = MakeGraphPicture(*store, options, selected);
  if (!picture.Message.empty()) view_->Status(picture.Message);
  // The current path is highlighted only when it is filled; otherwise nullptr draws no path.
  return WriteWith(view_, [&] { explorer::SaveDot(file, picture, Filled(CurrentPath.get()) ? CurrentPath.get() : nullptr, selected); });
}

bool Explorer::SavePath(const std::string& file, const std::vector<std::uint32_t>& placeRows) {
  if (Refuse()) return false;
  TStateList* store = ActiveStore();
  if (!Filled(CurrentPath.get()) || !store) {
    view_->Status("There is no path built yet");
    return false;
  }
  return WriteWith(view_, [&] { SaveLines(file, PathReport(*store, *CurrentPath, placeRows)); });
}

bool Explorer::LoadPath(const std::string& file) {
  if (Refuse()) return false;
  // States are checked against RG1, whichever store is active.
  if (!gen_ || !gen_->RG1) {
    view_->Status("Please load the model and make the reachability graph first");
    return false;
  }
  if (!CurrentPath) CurrentPath = std::make_unique<SmallListLong>(10);
  // The old path is emptied before loading, so a failed load leaves CurrentPath empty.
  CurrentPath->Init();
  // CurrentPath takes the loaded path only after every state has passed the check: with a 20-state
  // RG1, a file naming state 0 or 21 throws before the assignment.
  return WriteWith(view_, [&] {
    SmallListLong p;
    explorer::LoadPath(file, p);
    // The states must exist in the store the path is shown from, or the diagram would read nothing.
    for (std::uint32_t n : p)
      if (n == 0 || n > gen_->RG1->Count())
        throw ListFileError(file + ": state " + std::to_string(n) + " is not in the reachability graph");
    *CurrentPath = std::move(p);
  });
}

}  // namespace quvo::explorer
