#pragma once
// The report of a generated state graph and the property settlements that follow from it.
namespace torv {

struct Engine;
struct StateSpace;

void ReportStateGraph(Engine& e, StateSpace& S);

} // namespace torv
