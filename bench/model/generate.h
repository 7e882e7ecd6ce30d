// Generator of a scalable model: a ring of N instances of one basic "stage" module inside a composite,
// each stage handing a token to the next by an event connection and reading its predecessor's condition.
#pragma once

#include <string>

namespace quvo::model::bench {

// Writes stage.xml and ring<N>.xml into `folder` (which must exist); returns the ring file.
std::string WriteRing(const std::string& folder, int n);

// Writes a chain of D nested composites around one basic module into `folder`: level k (1..D-1) holds
// one instance of level k-1 (level 0 is the basic module) and passes its event and condition ports
// through; the top level nest<D>.xml feeds the chain's outputs back into its inputs. Returns the top file.
std::string WriteNested(const std::string& folder, int depth);

}  // namespace quvo::model::bench
