#pragma once
// The version of both programs: the CMake project's version, and the commit they were built from
// when the source tree is a git checkout.

namespace torv {

// "0.1.0"
const char* Version();
// The abbreviated commit ("3f2a9c1", with "-dirty" when the tree had changes), or "" outside git.
const char* Commit();
// "NAME 0.1.0 (commit 3f2a9c1)" or "NAME 0.1.0".
const char* VersionLine(const char* program);

} // namespace torv
