// Generator of a scalable model: a ring of N instances of one basic "stage" module inside a composite,
// each stage handing a token to the next by an event connection and reading its predecessor's condition.
#pragma once

#include <string>

namespace quvo::model::bench {

// Writes stage.xml and ring<N>.xml into `folder` (which must exist); returns the ring file.
std::string WriteRing(const std::string& folder, int n);

}  // namespace quvo::model::bench
