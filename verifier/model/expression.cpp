/*
 * Translates a search expression over place variables into numbered form, and resolves dotted
 * qualified names to model-wide place numbers through a block tree. SubstituteVariablesByNumbers
 * pads operator characters with blanks, splits the text at blanks and parentheses, and rewrites
 * each token: AND and & become " * ", OR and ! become " + ", NOT and a leading "~" become " ~".
 * Undotted tokens starting with 'p' or 't' are copied, and dotted ones go to FindVarPlace.
 * FindVarPlace walks instance names down from the root block, and FindLocalVarPlace resolves the
 * last part in the reached block's module or condition ports.
 */
#include "model/expression.h"

#include <algorithm>
#include <vector>

#include "model/block.h"

namespace quvo::model {

bool SubstituteVariablesByNumbers(std::string_view expression, std::string& error, std::string& result,
                                  const TBlock* root) {
  // Both outputs are cleared first, so after a failure `result` is empty and after a success
  // `error` is empty.
  error.clear();
  result.clear();
  std::string text;
  // Only the first kShortStringMax characters are read; the rest of a longer expression is
  // ignored.
  for (char c : expression.substr(0, std::min(expression.size(), kShortStringMax))) {
    // Each operator character gets a blank on both sides, so "p1&p2" becomes "p1 & p2" and the
    // operator is a token of its own.
    if (std::string_view("&!><=").find(c) != std::string_view::npos) {
      text += ' ';
      text += c;
      text += ' ';
    } else {
      text += c;
    }
  }
  text = Trim(text);
  std::string out;
  std::size_t i = 0;
  auto isSep = [](char c) { return c == ' ' || c == '(' || c == ')'; };
  while (i < text.size()) {
    char c = text[i];
    if (isSep(c)) {
      out += c;
      ++i;
      continue;
    }
    // A token runs up to the next blank or parenthesis, and blanks after it are skipped, so only
    // separators met before a token are copied.
    std::size_t e = i;
    while (e < text.size() && !isSep(text[e])) ++e;
    std::string token = text.substr(i, e - i);
    i = e;
    while (i < text.size() && text[i] == ' ') ++i;
    // A leading "~" is emitted as negation and stripped; a lone "~" emits nothing more.
    if (token[0] == '~') {
      out += " ~";
      token.erase(0, 1);
      if (token.empty()) continue;
    }
    std::string up = Upper(token);
    if (up == "AND" || up == "&") {
      out += " * ";
    } else if (up == "OR" || up == "!") {
      out += " + ";
    } else if (up == "NOT") {
      out += " ~";
    } else if (token.find('.') == std::string::npos) {
      // An undotted token passes only if it starts with 'p' or 't' and is copied as written: "p3"
      // passes, "x1" is refused.
      if (token[0] != 'p' && token[0] != 't') {
        error = "Illegal variable used";
        return false;
      }
      out += token;
    } else {
      std::uint32_t n = 0;
      // Without a root, every dotted name is refused. A resolved name becomes "p" and the
      // model-wide number, so a name resolving to place ID 12 gives "p12".
      if (!root || !root->FindVarPlace(token, n)) {
        error = "Illegal variable used";
        return false;
      }
      out += "p" + ToStr(n);
    }
  }
  result = ShortStr(out);
  return true;
}

// Qualified names (docs/model.md): instance names from the root network down, separated by ".", and
// last the element: "p" + local number, a place's symbolic name, or a condition port of that instance.
// The root's own name (for instance TestOf_M) may stand first.
bool TBlock::FindVarPlace(std::string_view name, std::uint32_t& number) const {
  // The name is split at each "." into trimmed parts; a trailing dot adds an empty last part, so
  // "a.b." is refused.
  std::vector<std::string> parts;
  std::string rest(name);
  while (!rest.empty()) {
    std::size_t d = rest.find('.');
    parts.push_back(Trim(rest.substr(0, d)));
    rest = d == std::string::npos ? std::string() : rest.substr(d + 1);
    if (d != std::string::npos && rest.empty()) parts.push_back("");
  }
  if (parts.empty() || parts.back().empty()) return false;
  std::size_t k = 0;
  // A first part matching this block's own name (normalized) is skipped, but only when more parts
  // follow, so a single part is always a local element.
  if (parts.size() > 1 && !Name.empty() && NormalizedName(parts[0]) == NormalizedName(Name)) k = 1;
  const TBlock* b = this;
  // Every part but the last selects a child instance by normalized name, and the first match wins.
  // For "plant.tank.p2" the walk goes through plant and then tank, and "p2" is resolved in tank.
  for (; k + 1 < parts.size(); ++k) {
    if (parts[k].empty()) return false;
    const TBlock* next = nullptr;
    for (TBlock* c : b->Instances())
      if (NormalizedName(c->Name) == NormalizedName(parts[k])) {
        next = c;
        break;
      }
    if (!next) return false;
    b = next;
  }
  return b->FindLocalVarPlace(parts.back(), number);
}

bool TBlock::FindLocalVarPlace(std::string_view element, std::uint32_t& number) const {
  std::string el = Trim(element);
  if (el.empty()) return false;
  if (Modul) {
    // "p" followed by digits is looked up by the local number Num, and the character after 'p'
    // must be a digit. The answer is the place's model-wide ID, not its local number.
    if (el.size() > 1 && el[0] == 'p') {
      std::int64_t n = 0;
      if (ParseInt64(std::string_view(el).substr(1), n) && el[1] >= '0' && el[1] <= '9')
        for (TPlace* p : Modul->Places())
          if (p->Num == n) {
            number = p->ID;
            return true;
          }
    }
    // Otherwise the first place whose symbolic name matches is taken, in Places order.
    for (TPlace* p : Modul->Places())
      if (!p->SymbName.empty() && NormalizedName(p->SymbName) == NormalizedName(el)) {
        number = p->ID;
        return true;
      }
  }
  // Condition outputs are tried before condition inputs. A port yields its first origin if it has
  // one, else the first place among its ShellLink sources.
  for (int k : {kind::InstCondOut, kind::InstCondIn})
    for (TInputOutput* io : IOs(k)) {
      if (!io->MatchesName(el)) continue;
      if (!io->Origins.empty()) {
        number = io->Origins.front();
        return true;
      }
      if (io->ShellLink)
        for (TVisualObject* s : io->ShellLink->Sources)
          if (s && s->TypeIdentifier == kind::Place) {
            number = s->ID;
            return true;
          }
    }
  return false;
}

}  // namespace quvo::model
