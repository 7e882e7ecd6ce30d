#pragma once
// Sets of cardinals (node, state and step numbers) as bit vectors worked on 32 elements at a time.
// The empty set holds no words at all and a non-empty set never ends in a zero word, so equality is a
// plain comparison of the words.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace torv {

class PTREC {
public:
    bool empty() const { return w_.empty(); }
    const std::vector<uint32_t>& words() const { return w_; }
    size_t count() const;
    // Calls f(n) for every element in ascending order.
    template <class F> void forEach(F&& f) const {
        for (size_t i = 0; i < w_.size(); ++i)
            for (uint32_t bits = w_[i]; bits; bits &= bits - 1)
                f(static_cast<uint32_t>(i * 32 + __builtin_ctz(bits)));
    }
    friend bool operator==(const PTREC&, const PTREC&) = default;

private:
    friend void INEXCL(PTREC&, uint32_t, bool);
    friend void CLEAN(PTREC&);
    friend void UNION(PTREC&, const PTREC&);
    friend void INTERS(PTREC&, const PTREC&);
    friend void DIFF(PTREC&, const PTREC&);
    std::vector<uint32_t> w_;
};

void CLEARSET(PTREC& s);
void INEXCL(PTREC& s, uint32_t n, bool include);
bool EL(uint32_t n, const PTREC& s);
bool INCLUSIO(const PTREC& a, const PTREC& b);
bool EQUAL(const PTREC& a, const PTREC& b);
void UNION(PTREC& a, const PTREC& b);
bool NonEmptyInters(const PTREC& a, const PTREC& b);
void INTERS(PTREC& a, const PTREC& b);
void DIFF(PTREC& a, const PTREC& b);
uint32_t MINEL(const PTREC& s); // only for non-empty sets
uint32_t MAXEL(const PTREC& s); // only for non-empty sets
void CLEAN(PTREC& s);

} // namespace torv
