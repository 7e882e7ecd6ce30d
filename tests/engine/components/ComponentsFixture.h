#pragma once
// An engine in a fresh temporary folder with its session report open, a front end that records the
// property announcements, nets built through the net operations, and the steps from a net to its
// terminal components: pre-analysis, state graph, then the analysis under test.
#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/analyses/PreAnalysis.h"
#include "engine/analyses/Properties.h"
#include "engine/analyses/components/Components.h"
#include "engine/firing/StateGraph.h"
#include "engine/firing/StateSpace.h"
#include "tests/engine/support/EngineFixture.h"

namespace torv::test {

class ComponentsFixture : public EngineFixture {
protected:
    explicit ComponentsFixture(Profile profile = Profile::Standalone) : EngineFixture("torv-comp-", profile) {}

    void SetUp() override {
        EngineFixture::SetUp();
        e.io.SetDefault("net.pnt");
        e.io.Notify = [this](NotifyInfoType w) {
            if (w == NotifyInfoType::setProp) announced.emplace_back(e.io.NotifyInfo.card, e.io.NotifyInfo.bool_ ? 'Y' : 'N');
            if (w == NotifyInfoType::askStop && stopAtAsk && ++asks >= stopAtAsk) e.io.NotifyInfo.bool_ = true;
        };
        e.io.StartSESSION();
    }

    // Pre-analysis and state graph; afterwards report() and console() start empty.
    void graph() {
        ASSERT_TRUE(PreAnalyse(e, false));
        ASSERT_TRUE(AutoSTATEGRAPH(e, true));
        mark();
    }
    void mark() {
        mark_ = session().size();
        term.out.clear();
        announced.clear();
    }
    std::string report() { return session().substr(mark_); }
    std::string console() const { return term.out; }
    const std::vector<scc>& list() { return Graf(e).sccList; }
    std::vector<std::pair<uint32_t, uint32_t>> intervals() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const scc& c : list()) out.emplace_back(c.Min, c.Max);
        return out;
    }

    // Nets. Every transition here has one input and one output arc unless said otherwise.
    void arcs(bench::NetBuilder& b, std::initializer_list<std::array<uint32_t, 3>> trs) {
        for (const auto& [t, from, to] : trs) {
            b.trans(t);
            b.in(from, t);
            b.out(t, to);
        }
    }
    // a(1) --t1--> b(2) --t2--> c(3) --t3--> b; t4 puts the token back on a. One token on a: state 1
    // is left for good, the terminal component is {b, c}, and t1 and t4 fire only outside it.
    void transient() {
        bench::NetBuilder b(e);
        b.place(1, 1);
        b.place(2);
        b.place(3);
        arcs(b, {{{1, 1, 2}}, {{2, 2, 3}}, {{3, 3, 2}}, {{4, 1, 1}}});
    }

    std::vector<std::pair<uint32_t, char>> announced;
    int stopAtAsk = 0, asks = 0;

private:
    size_t mark_ = 0;
};

} // namespace torv::test
