/*
 * Builds, stores and parses the map between model-wide place and transition numbers and
 * hierarchical names, and rewrites the names in formula texts into "p"/"t" numbers. NameMap keeps
 * two name vectors indexed by number, a lower-case lookup index and a record of ambiguous names.
 * Set never indexes an ambiguous name, so MarkAmbiguous must come before the Set calls for a
 * shared name to keep it out of the index. Parse and Read rebuild a map from the text that Text
 * writes; Resolve, Substitute and UnknownName answer lookups. BuildNameMap walks the block tree
 * through Collector and gathers warnings about names a formula could confuse.
 */
#include "model/namemap.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>

#include "model/block.h"
#include "model/nces.h"
#include "model/text.h"

namespace quvo::model {

namespace {

// Lower-cases byte by byte through tolower on unsigned char. Every index key goes through it,
// which makes lookups case-insensitive.
std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// A name a formula can carry unquoted: letters, digits and "_", not starting with a digit.
bool PlainWord(std::string_view s) {
  if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// The '.' is included, so a whole dotted path is one token in Substitute.
bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// The analyzer files keep 16 characters of a place's name.
constexpr std::size_t kAnalyzerNameLength = 16;

}  // namespace

void NameMap::Set(char kind, std::uint32_t number, std::string name) {
  // Number 0 is ignored because names are stored at index number - 1.
  if (number == 0) return;
  auto& list = kind == 'p' ? places_ : transitions_;
  // The vector grows to the number, and the gaps stay empty names that Text skips.
  if (list.size() < number) list.resize(number);
  list[number - 1] = name;
  // An empty name is stored but not indexed. A later Set of the same name overwrites the index
  // entry, so the last one wins unless the name was marked ambiguous.
  if (!name.empty() && !ambiguous_.count(Lower(name))) index_[Lower(name)] = {kind, number};
}

void NameMap::MarkAmbiguous(std::string_view name) {
  // The entry is erased and the name recorded, so no later Set with that name indexes it again.
  index_.erase(Lower(name));
  ambiguous_[Lower(name)] = 1;
}

std::string NameMap::Text() const {
  std::string t;
  for (std::size_t i = 0; i < places_.size(); ++i)
    if (!places_[i].empty()) t += "p" + std::to_string(i + 1) + " " + places_[i] + "\r\n";
  for (std::size_t i = 0; i < transitions_.size(); ++i)
    if (!transitions_[i].empty()) t += "t" + std::to_string(i + 1) + " " + transitions_[i] + "\r\n";
  return t;
}

bool NameMap::Parse(std::string_view text, NameMap& map, std::string& error) {
  // The map is reset first, so after a failure it holds the lines read before the bad one.
  map = NameMap();
  std::map<std::string, int> seen;
  std::size_t pos = 0, lineNo = 0;
  while (pos < text.size()) {
    std::size_t e = text.find('\n', pos);
    std::string_view line = text.substr(pos, e == std::string_view::npos ? std::string_view::npos : e - pos);
    pos = e == std::string_view::npos ? text.size() : e + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    auto bad = [&](const std::string& what) {
      error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    std::size_t blank = line.find(' ');
    // The check blank < 2 requires something between the letter and the blank, so "p 5" is
    // refused.
    if (blank == std::string_view::npos || blank < 2 || (line[0] != 'p' && line[0] != 't'))
      return bad("expected \"p\" or \"t\", a number, a blank and a name");
    std::int64_t n = 0;
    // The text between the letter and the first blank must parse as a number from 1 to 1000000;
    // "p0 x" and "pq x" are refused.
    if (!ParseInt64(line.substr(1, blank - 1), n) || n < 1 || n > 1000000)
      return bad("\"" + std::string(line.substr(1, blank - 1)) + "\" is no node number");
    std::string name(line.substr(blank + 1));
    // The name is everything after the first blank, and a second blank refuses the line, so "p3 a
    // b" fails.
    if (name.empty() || name.find(' ') != std::string::npos) return bad("the name is empty or holds a blank");
    // The count is case-insensitive across places and transitions. For "p1 X" then "t2 x", the
    // second line marks the name ambiguous (erasing p1's entry), and Set then skips indexing it,
    // so neither resolves.
    if (++seen[Lower(name)] > 1) map.MarkAmbiguous(name);
    map.Set(line[0], static_cast<std::uint32_t>(n), name);
  }
  return true;
}

bool NameMap::Read(const std::string& file, NameMap& map, std::string& error) {
  // Binary mode keeps the CR characters, and Parse strips them itself.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot open " + file;
    return false;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!Parse(text, map, error)) {
    // The file name is put in front of the "line N: ..." message.
    error = file + ", " + error;
    return false;
  }
  return true;
}

bool NameMap::Resolve(std::string_view name, char& kind, std::uint32_t& number) const {
  auto it = index_.find(Lower(name));
  if (it == index_.end()) return false;
  kind = it->second.first;
  number = it->second.second;
  return true;
}

bool NameMap::Ambiguous(std::string_view name) const { return ambiguous_.count(Lower(name)) != 0; }

std::string NameMap::NameOf(char kind, std::uint32_t number) const {
  const auto& list = kind == 'p' ? places_ : transitions_;
  // Numbers outside 1 to the vector size give an empty name.
  return number >= 1 && number <= list.size() ? list[number - 1] : std::string();
}

std::string NameMap::Label(char kind, std::uint32_t number) const {
  std::string id = std::string(1, kind) + std::to_string(number);
  std::string n = NameOf(kind, number);
  // A named node gives "plant.tank.overflow [p12]"; an unnamed one gives just "p12".
  return n.empty() ? id : n + " [" + id + "]";
}

namespace {
// The number of single-character edits that turn a into b.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // A single-row edit distance: row[j] holds the distance between a's first i characters and b's
  // first j, and diag carries the previous row's row[j-1]. "tank" against "tanks" gives 1.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}
}  // namespace

std::string NameMap::UnknownName(std::string_view name) const {
  std::string text = "no place or transition is named " + std::string(name);
  const std::string key = Lower(name);
  // Names at most half as long as the name away; the three nearest, in the order of the map's numbers.
  std::vector<std::pair<std::size_t, std::string>> near;
  auto consider = [&](const std::string& n) {
    if (n.empty()) return;
    const std::size_t d = EditDistance(key, Lower(n));
    // The limit is max(2, half the key length), and the key is the whole dotted name: a
    // 4-character name allows 2 edits, a 20-character one 10.
    if (d <= std::max<std::size_t>(2, key.size() / 2)) near.emplace_back(d, n);
  };
  for (const std::string& n : places_) consider(n);
  for (const std::string& n : transitions_) consider(n);
  // The stable sort keeps places before transitions, and number order, among names at equal
  // distance.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (near.size() > 3) near.resize(3);
  for (std::size_t i = 0; i < near.size(); ++i) text += (i == 0 ? " (closest: " : ", ") + near[i].second;
  if (!near.empty()) text += ")";
  return text;
}

bool NameMap::Substitute(std::string_view text, std::string& out, std::string& error, bool keepUnknown,
                         const std::function<bool(std::string_view)>& alsoKnown) const {
  out.clear();
  error.clear();
  std::size_t i = 0;
  // Counts nested "(*" openings; inside a comment only the delimiters are interpreted and every
  // other character is copied.
  int comment = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '(' && i + 1 < text.size() && text[i + 1] == '*') {
      ++comment;
      out += "(*";
      i += 2;
    } else if (comment > 0 && c == '*' && i + 1 < text.size() && text[i + 1] == ')') {
      --comment;
      out += "*)";
      i += 2;
    } else if (comment == 0 && (c == '"' || c == '\'')) {
      // A quoted name is the analyzer's flat name: copied as it is.
      std::size_t e = text.find(c, i + 1);
      e = e == std::string_view::npos ? text.size() : e + 1;
      out += text.substr(i, e - i);
      i = e;
    } else if (comment == 0 && NameChar(c) && c != '.') {
      std::size_t e = i;
      while (e < text.size() && NameChar(text[e])) ++e;
      std::string_view token = text.substr(i, e - i);
      i = e;
      char kind = 0;
      std::uint32_t number = 0;
      // Numbers, "p6", and a node with its colour ("p6.2") are the language's own.
      bool numeric = token.find_first_not_of("0123456789.", 1) == std::string_view::npos;
      // Tokens without a dot are copied unchanged, so an undotted name is never looked up.
      if (token.find('.') == std::string_view::npos || numeric) {
        out += token;
      } else if (Resolve(token, kind, number)) {
        out += std::string(1, kind) + std::to_string(number);
      } else if (Ambiguous(token)) {
        error = "the name " + std::string(token) + " stands for more than one place or transition";
        return false;
      } else if (keepUnknown && (!alsoKnown || alsoKnown(token))) {
        out += token;
      } else {
        error = UnknownName(token);
        return false;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return true;
}

std::string NameMapFileOf(const std::string& pntFile) { return WithoutExtension(pntFile) + ".names"; }

namespace {

// Recursion state for BuildNameMap: the map being built, the caller's warning list, and the IDs of
// places that share an analyzer name.
struct Collector {
  NameMap map;
  std::vector<std::string>& warnings;
  // Analyzer (flat) place names, for the names a quoted formula name could confuse.
  std::map<std::string, std::vector<std::uint32_t>> flatNames;

  void Instance(const TBlock& b, const std::string& path) {
    if (b.Composite) {
      // A composite block contributes only through its instances, and the path grows one name per
      // level: "plant", then "plant.tank".
      for (const TBlock* c : b.Instances()) Instance(*c, path.empty() ? c->Name : path + "." + c->Name);
      return;
    }
    if (!b.Modul) return;
    // At the root the path is empty and the type name TypeN serves as prefix, so element p1 of a
    // root module M is named "M.p1".
    std::string where = path.empty() ? b.TypeN : path;
    std::string prefix = path.empty() ? b.TypeN + "." : path + ".";
    // Local names first, to find the ones two elements of this instance share.
    std::map<std::string, int> count;
    auto localName = [](const TVisualObject& o, char kind) {
      // The symbolic name is used only if it is a plain word; "level 2" on a place with Num 3
      // gives "p3".
      return PlainWord(o.SymbName) ? o.SymbName : std::string(1, kind) + std::to_string(o.Num);
    };
    bool noLocNum = false;
    for (const TPlace* p : b.Modul->Places()) {
      // Places and transitions share one count, so a place and a transition with the same local
      // name clash too.
      ++count[Lower(localName(*p, 'p'))];
      noLocNum |= p->Num == 0;
    }
    for (const TTransition* t : b.Modul->Transitions()) {
      ++count[Lower(localName(*t, 't'))];
      noLocNum |= t->Num == 0;
    }
    for (const auto& [name, n] : count)
      if (n > 1) {
        // The clashing name is marked before any Set of this instance, so all the elements
        // carrying it are left unnamed in the map.
        map.MarkAmbiguous(prefix + name);
        warnings.push_back(where + ": " + std::to_string(n) + " elements are named " + name +
                           "; a formula cannot name them by it (use their numbers)");
      }
    if (noLocNum)
      warnings.push_back(where + ": an element without LocNum gets the local number 0; the model-wide numbers "
                         "follow the order of the file, so adding one renumbers every later element");
    for (const TPlace* p : b.Modul->Places()) {
      std::string name = prefix + localName(*p, 'p');
      if (!map.Ambiguous(name)) map.Set('p', p->ID, name);
      // This only warns; the map still uses the full symbolic name.
      if (p->SymbName.size() > kAnalyzerNameLength)
        warnings.push_back(name + " [p" + std::to_string(p->ID) + "]: the analyzer files keep 16 characters of its name (" +
                           p->SymbName.substr(0, kAnalyzerNameLength) + ")");
      // The key is the lower-cased first 16 characters, so names that agree in those share a key,
      // even within one instance.
      if (!p->SymbName.empty()) flatNames[Lower(p->SymbName.substr(0, kAnalyzerNameLength))].push_back(p->ID);
    }
    for (const TTransition* t : b.Modul->Transitions()) {
      std::string name = prefix + localName(*t, 't');
      if (!map.Ambiguous(name)) map.Set('t', t->ID, name);
    }
  }
};

}  // namespace

NameMap BuildNameMap(const TBlock& root, std::vector<std::string>& warnings) {
  Collector c{NameMap(), warnings, {}};
  c.Instance(root, "");
  // One line for all short names that places of several instances share: a model that uses a module
  // type twice has many of them, and each says the same.
  std::string shared;
  std::size_t count = 0;
  // std::map iterates in name order; the first 8 shared names are listed and the rest only
  // counted. With 10 of them the line ends in " and 2 more".
  for (const auto& [name, ids] : c.flatNames) {
    if (ids.size() < 2) continue;
    if (++count > 8) continue;
    std::string list;
    for (std::uint32_t id : ids) list += (list.empty() ? "p" : ", p") + std::to_string(id);
    shared += (shared.empty() ? "" : ", ") + name + " (" + list + ")";
  }
  if (count > 8) shared += " and " + std::to_string(count - 8) + " more";
  if (count > 0)
    warnings.push_back("places of several instances share a name in the analyzer files, and a quoted name in a "
                       "formula means the first of them: " + shared);
  return std::move(c.map);
}

}  // namespace quvo::model
