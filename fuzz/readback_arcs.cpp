// libFuzzer target for the arcs-file reader: any bytes give a result (complete, or an error naming the
// line) and a store whose arcs lead to its own states, with markings for every state reached.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ReadbackFuzzModel.h"
#include "bridge/readback.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quvo::explorer::TEvolution& gen = torv::fuzz::ReadbackModel();
    const bool timed = size > 0 && (data[0] & 1);
    quvo::explorer::TStateList& store = gen.NewStore(1);
    gen.Init(timed);
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto r = quvo::bridge::ReadArcsText(gen, store, text, "fuzz.arc", {});
    if (!r.Complete && r.Error.rfind("fuzz.arc, line ", 0) != 0) __builtin_trap();
    if (r.States != store.Count() || store.State(1) != store.Head) __builtin_trap();
    for (const auto& s : store.States) {
        if (s->MarkingAssigned && s->M.size() != gen.PlaceCount()) __builtin_trap();
        if (s->Links)
            for (const auto& a : *s->Links)
                if (a->Dest && store.State(a->Dest->ID) != a->Dest) __builtin_trap();
    }
    return 0;
}
