// The cut follows the markup as an XML parser reads it: comments, CDATA sections and instructions are
// skipped whole, and a ">" inside a quoted attribute value does not end a tag. It checks nothing else:
// the parser checks each piece and the skeleton, and a document that fails there is read again in one.
#include "engine/pnml/PnmlPieces.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torv {

namespace {

// An element whose end has not been read yet, with the run of its complete children since the last cut.
struct OpenElement {
    size_t start = 0;
    bool split = false;  // a piece was cut inside it: it stays in the skeleton
    bool run = false;
    size_t runStart = 0, runEnd = 0;
};

constexpr std::string_view Marker = "<_/>";

// The first position from at on of the byte c, or n: sixteen bytes at a time, since between two
// marks lie a name, a value or a run of blanks.
inline size_t Find(const char* s, size_t at, size_t n, char c) {
#if defined(__SSE2__)
    const __m128i cc = _mm_set1_epi8(c);
    for (; at + 16 <= n; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        if (const int m = _mm_movemask_epi8(_mm_cmpeq_epi8(v, cc)))
            return at + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(m)));
    }
#endif
    for (; at < n; ++at)
        if (s[at] == c) return at;
    return n;
}

// The first ">" from at on when no "'" comes before it and the '"' before it pair up, so that it is
// outside quotes; otherwise (or when there is none) n.
inline size_t PlainTagEnd(const char* s, size_t at, size_t n) {
    unsigned odd = 0;  // an odd number of '"' so far
#if defined(__SSE2__)
    const __m128i gt = _mm_set1_epi8('>'), dq = _mm_set1_epi8('"'), sq = _mm_set1_epi8('\'');
    for (; at + 16 <= n; at += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        const unsigned g = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, gt)));
        // The bits of the bytes before the first ">" of the sixteen (all when there is none).
        const unsigned before = g ? (g & -g) - 1 : 0xFFFFu;
        if (static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sq))) & before) return n;
        odd ^= static_cast<unsigned>(
            __builtin_parity(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, dq))) & before));
        if (g) return odd ? n : at + static_cast<size_t>(__builtin_ctz(g));
    }
#endif
    for (; at < n; ++at) {
        if (s[at] == '>') return odd ? n : at;
        if (s[at] == '\'') return n;
        odd ^= s[at] == '"';
    }
    return n;
}

// TRUE when the start tag at s (just after its "<") is that of a place, a transition or a reference
// node.
inline bool NodeTag(const char* s, size_t n) {
    const auto is = [&](std::string_view name) {
        if (n <= name.size() || std::memcmp(s, name.data(), name.size()) != 0) return false;
        const char c = s[name.size()];
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
    };
    switch (s[0]) {
    case 'p': return is("place");
    case 't': return is("transition");
    case 'r': return is("referencePlace") || is("referenceTransition");
    default: return false;
    }
}

} // namespace

DocumentPieces CutIntoPieces(std::string_view text, size_t pieceBytes) {
    DocumentPieces none;
    if (pieceBytes == 0 || text.size() <= pieceBytes) return none;
    std::vector<std::pair<size_t, size_t>> ranges;
    std::vector<OpenElement> open;
    size_t nodeTags = 0;
    const auto cut = [&](OpenElement& e) {
        if (e.run) ranges.emplace_back(e.runStart, e.runEnd);
        e.run = false;
    };
    // An element ends at end: it joins its parent's run, or, when pieces were cut inside it, ends the
    // parent's run before it.
    const auto close = [&](size_t end) {
        OpenElement done = open.back();
        open.pop_back();
        if (done.split) cut(done);
        if (open.empty()) return;
        OpenElement& parent = open.back();
        if (done.split) {
            cut(parent);
            parent.split = true;
            return;
        }
        if (!parent.run) {
            parent.run = true;
            parent.runStart = done.start;
        }
        parent.runEnd = end;
        if (parent.runEnd - parent.runStart >= pieceBytes) {
            cut(parent);
            parent.split = true;
        }
    };
    const char* s = text.data();
    const size_t n = text.size();
    // Past the first close from from on, or n + 1 when there is none.
    const auto past = [&](size_t from, std::string_view close) {
        const size_t at = text.find(close, from);
        return at == std::string_view::npos ? n + 1 : at + close.size();
    };
    size_t i = Find(s, 0, n, '<');
    while (i < n) {
        const char next = i + 1 < n ? s[i + 1] : 0;
        if (next == '!' || next == '?') {
            const std::string_view rest = text.substr(i);
            if (rest.starts_with("<!--")) i = past(i + 4, "-->");
            else if (rest.starts_with("<![CDATA[")) i = past(i + 9, "]]>");
            else if (next == '?') i = past(i + 2, "?>");
            else return none;  // a document type declaration, or malformed
        } else if (next == '/') {
            i = Find(s, i + 2, n, '>') + 1;
            if (i > n || open.empty()) return none;
            close(i);
        } else {
            // A start tag ends at the first ">" outside quotes: mostly the first ">", with the quotes
            // before it in pairs.
            const size_t start = i;
            nodeTags += NodeTag(s + i + 1, n - i - 1);
            size_t at = PlainTagEnd(s, i + 1, n);
            if (at >= n) {
                at = i + 1;
                while (at < n && s[at] != '>') {
                    if (s[at] == '"' || s[at] == '\'') {
                        at = Find(s, at + 1, n, s[at]);
                        if (at >= n) return none;
                    }
                    ++at;
                }
            }
            if (at >= n) return none;
            open.push_back(OpenElement{start});
            i = at + 1;
            if (s[at - 1] == '/') close(i);
        }
        if (i > n) return none;
        i = Find(s, i, n, '<');
    }
    if (!open.empty() || ranges.empty()) return none;

    // Pieces are cut when an element ends, which for the run before a large element is after the
    // pieces inside it.
    std::sort(ranges.begin(), ranges.end());
    DocumentPieces p;
    size_t kept = n;
    for (const auto& [b, e] : ranges) kept -= e - b;
    p.skeleton.reserve(kept + ranges.size() * Marker.size());
    size_t from = 0;
    for (const auto& [b, e] : ranges) {
        p.skeleton.append(text.substr(from, b - from));
        p.markers.push_back(p.skeleton.size() + 1);
        p.skeleton.append(Marker);
        from = e;
    }
    p.skeleton.append(text.substr(from));
    p.ranges = std::move(ranges);
    p.nodeTags = nodeTags;
    return p;
}

} // namespace torv
