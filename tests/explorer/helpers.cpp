/*
 * Builds module XML text for small test nets, records what the explorer shows, and sets up a
 * scratch folder holding a loaded, built model with an explorer on it. Each Explored constructor
 * writes or copies model files into the scratch folder and marks it as the start folder. Open then
 * loads and builds the model and, if that succeeded, hands the flat net and root to the explorer.
 * Generate runs one generation and returns the active store, which Steps, Targets and Markings
 * flatten into plain vectors for comparison.
 */
#include "helpers.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace quvo::explorer::test {

// LocNum is the 1-based position in the order of calls, so the first place is 1 and the third is
// 3, matching the indices tests use; capacity and clock are always written as 0.
Net& Net::P(const std::string& name, unsigned mark) {
  places_.push_back("<place Name=\"" + name + "\" LocNum=\"" + std::to_string(places_.size() + 1) + "\" Mark=\"" +
                    std::to_string(mark) + "\" Capacity=\"0\" Clock=\"0\"/>");
  return *this;
}

// attrs is pasted in raw, so it must already be well-formed attribute text; an empty attrs leaves
// only a space before the closing slash.
Net& Net::T(const std::string& name, const std::string& attrs) {
  trans_.push_back("<trans Name=\"" + name + "\" LocNum=\"" + std::to_string(trans_.size() + 1) + "\" " + attrs + "/>");
  return *this;
}

// TimeValue is written only for a non-empty time, so "[2;3]" yields an interval arc and the
// default "" yields a plain arc.
Net& Net::Arc(const std::string& from, const std::string& to, unsigned weight, const std::string& time) {
  arcs_.push_back("<arc StartPoint=\"" + from + "\" EndPoint=\"" + to + "\" ArcWeight=\"" + std::to_string(weight) +
                  "\"" + (time.empty() ? "" : " TimeValue=\"" + time + "\"") + "/>");
  return *this;
}

// Event and condition arcs share arcs_ with ordinary arcs, so all arc kinds come out in the order
// they were added.
Net& Net::Ev(const std::string& from, const std::string& to) {
  arcs_.push_back("<evarc StartPoint=\"" + from + "\" EndPoint=\"" + to + "\"/>");
  return *this;
}

Net& Net::Cond(const std::string& from, const std::string& to, unsigned weight) {
  arcs_.push_back("<condarc StartPoint=\"" + from + "\" EndPoint=\"" + to + "\" ArcWeight=\"" + std::to_string(weight) +
                  "\"/>");
  return *this;
}

// Places always precede transitions, which precede arcs, whatever order the builder calls came in.
std::string Net::Xml(const std::string& type) const {
  std::string s = "<?xml version=\"1.0\"?>\n<FBType Name=\"" + type + "\">\n<SNS>\n";
  for (const auto& l : places_) s += l + "\n";
  for (const auto& l : trans_) s += l + "\n";
  for (const auto& l : arcs_) s += l + "\n";
  return s + "</SNS>\n</FBType>\n";
}

// display keeps only the latest text per store number, while the other recorders append.
void RecordingView::SetStateNumber(int store, std::uint32_t states, std::uint32_t arcs) {
  std::lock_guard<std::mutex> g(mu);
  display[store] = StateNumberText(states, arcs);
}
void RecordingView::Status(std::string_view m) {
  std::lock_guard<std::mutex> g(mu);
  status.emplace_back(m);
}
void RecordingView::Progress(std::string_view m) {
  std::lock_guard<std::mutex> g(mu);
  progress.emplace_back(m);
}
void RecordingView::CheckLabel(std::string_view m) {
  std::lock_guard<std::mutex> g(mu);
  check.emplace_back(m);
}
void RecordingView::StateBoxText(std::string_view t) {
  std::lock_guard<std::mutex> g(mu);
  boxText = t;
}
void RecordingView::StateBoxList(const std::vector<std::uint32_t>& e) {
  std::lock_guard<std::mutex> g(mu);
  boxList = e;
}
void RecordingView::RunEnded(RunKind, int result) {
  std::lock_guard<std::mutex> g(mu);
  ended.push_back(result);
}
// Only status messages are searched, and only exact whole-string matches count.
bool RecordingView::Said(const std::string& m) {
  std::lock_guard<std::mutex> g(mu);
  for (const auto& s : status)
    if (s == m) return true;
  return false;
}

// Members are built in declaration order, so dir and mview exist before ctx uses dir.path() and
// &mview.
Explored::Explored(const std::string& xml, bool timed) : ctx(dir.path(), &mview), project(ctx), ex(&view) {
  dir.MakeStartFolder(EXPLORER_SOURCE_ROOT);
  ctx.Options.ModelTimed = timed;
  dir.Write("net.xml", xml);
  Open(dir.path() + "/net.xml", timed);
}

Explored::Explored(const std::string& exampleFolder, const std::string& model, bool timed)
    : ctx(dir.path(), &mview), project(ctx), ex(&view) {
  fs::copy(fs::path(EXPLORER_SOURCE_ROOT) / "examples" / exampleFolder, dir.path(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  dir.MakeStartFolder(EXPLORER_SOURCE_ROOT);
  ctx.Options.ModelTimed = timed;
  // Only the example-folder constructor sets the search path, after the folder copy, so the copied
  // files are in place first.
  model::InitSearchPath(ctx, project.Opt);
  Open(dir.path() + "/" + model, timed);
}

Explored::Explored(const std::vector<std::pair<std::string, std::string>>& files, const std::string& model, bool timed)
    : ctx(dir.path(), &mview), project(ctx), ex(&view) {
  dir.MakeStartFolder(EXPLORER_SOURCE_ROOT);
  ctx.Options.ModelTimed = timed;
  for (const auto& [name, text] : files) dir.Write(name, text);
  Open(dir.path() + "/" + model, timed);
}

void Explored::Open(const std::string& file, bool timed) {
  project.Load(file);
  project.Build();
  // When the build fails, the explorer never gets a model and built stays false.
  built = project.IsBuilt();
  if (built) ex.SetModel(project.FlatNet.get(), project.Root.get());
  ex.Options.ModelTimed = timed;
}

// Every option is replaced by opt, including ModelTimed set in Open, so a timed run needs
// opt.ModelTimed set as Mode(…, true) does. A limit of 0 is the default.
TStateList& Explored::Generate(ExploreOptions opt, GenerationModes mode, std::int32_t limit) {
  ex.Options = opt;
  ex.RGSizeLimit = limit;
  ex.RunGeneration(mode);
  return *ex.ActiveStore();
}

// A state without successors has null Links and yields an empty list.
std::vector<std::string> Steps(const TStateInfo& s) {
  std::vector<std::string> out;
  if (s.Links)
    for (const auto& l : *s.Links) out.push_back(l->TrList.Line());
  return out;
}

// An arc without Dest is reported as 0, as with the targetless arc in the Tulip test.
std::vector<std::uint32_t> Targets(const TStateInfo& s) {
  std::vector<std::uint32_t> out;
  if (s.Links)
    for (const auto& l : *s.Links) out.push_back(l->Dest ? l->Dest->ID : 0);
  return out;
}

// The order follows States, so the first entry is the head's marking.
std::vector<std::vector<std::uint32_t>> Markings(const TStateList& store) {
  std::vector<std::vector<std::uint32_t>> out;
  for (const auto& s : store.States) out.push_back(s->M);
  return out;
}

}  // namespace quvo::explorer::test
