// Expressions with variables: the search expression of the state search in numbered form.
#pragma once

#include <string>
#include <string_view>

namespace quvo::model {

class TBlock;

// Translates `expression`; on success returns true with `result` set. On a refused token `error` is
// "Illegal variable used" and no result is delivered. `root` (may be null) resolves qualified names.
bool SubstituteVariablesByNumbers(std::string_view expression, std::string& error, std::string& result,
                                  const TBlock* root);

}  // namespace quvo::model
