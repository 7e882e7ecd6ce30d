// libFuzzer target for the reader of witness and counterexample paths in a session report: any bytes
// give a result and a store whose arcs lead to its own states, numbered as the result says.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ReadbackFuzzModel.h"
#include "bridge/readback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quvo::explorer::TEvolution& gen = torv::fuzz::ReadbackModel();
    const bool timed = size > 0 && (data[0] & 1);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = quvo::bridge::ReadWitnessText(gen, 1 + (size & 1), timed, text, "fuzz.sna", {});
    if (!r.Complete && r.Error.rfind("fuzz.sna, line ", 0) != 0) __builtin_trap();
    quvo::explorer::TStateList& store = *gen.RG;
    if (r.PathRead && (r.LastState != store.Count() || r.AnalyzerNumbers.size() != store.Count())) __builtin_trap();
    for (const auto& s : store.States)
        if (s->Links)
            for (const auto& a : *s->Links)
                if (a->Dest && store.State(a->Dest->ID) != a->Dest) __builtin_trap();
    return 0;
}
