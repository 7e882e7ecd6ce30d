// The line source, parsing helpers and store operations shared by the readers of analyzer output.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "bridge/readback_detail.h"

namespace quvo::bridge::detail {

using explorer::SmallList;
using explorer::TRGLinkInfo;
using explorer::TStateInfo;

namespace {
// Each Fill asks for at most this many bytes; Next calls Fill only when the buffer is used up, so
// after the move `end_` is 0 and the buffer stays at one chunk.
constexpr std::size_t kChunk = 1 << 16;
}

// Moves the unread bytes to the front, makes room for one chunk after them and reads it. At end of
// file or on a read error it sets `eof_`, so every later call returns false without touching the
// file; `failed_` tells a read error from a clean end.
bool LineSource::Fill() {
    if (eof_) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (buf_.size() < end_ + kChunk) buf_.resize(end_ + kChunk);
    std::size_t got = std::fread(buf_.data() + end_, 1, kChunk, file_.get());
    if (got == 0) {
        if (std::ferror(file_.get())) failed_ = true;
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

bool LineSource::Next(std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    if (inMemory_) {
        if (text_.empty()) return false;
        // A last line without a newline still counts, and text ending in "\n" gives no extra empty
        // line: "a\n" yields "a", then `text_` is empty and reading ends.
        std::size_t nl = text_.find('\n');
        std::string_view l = text_.substr(0, nl);
        text_ = nl == std::string_view::npos ? std::string_view() : text_.substr(nl + 1);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (l.size() > kMaxReadBackLine) {
            tooLong = true;
            l = l.substr(0, kMaxReadBackLine);
        }
        line.assign(l);
        ++number_;
        return true;
    }
    // From the file: scan the buffer for the line end, refilling it; only the first kMaxReadBackLine
    // characters of a line are kept, the rest is consumed chunk by chunk.
    bool any = false;
    for (;;) {
        if (pos_ == end_ && !Fill()) break;
        any = true;
        const char* start = buf_.data() + pos_;
        const void* nlp = std::memchr(start, '\n', end_ - pos_);
        std::size_t len = nlp ? static_cast<const char*>(nlp) - start : end_ - pos_;
        // Appends at most enough to bring the line to kMaxReadBackLine + 1 characters; the extra
        // one lets the check below flag an over-long line, and once the line is full, room is 0
        // and later chunks are only skipped.
        std::size_t room = kMaxReadBackLine + 1 - std::min(line.size(), kMaxReadBackLine + 1);
        line.append(start, std::min(len, room));
        pos_ += len;
        if (nlp) {
            ++pos_;
            break;
        }
    }
    // No byte was left before a line began, so a file ending in "\n" gives no empty last line.
    if (!any) return false;
    if (line.size() > kMaxReadBackLine) {
        tooLong = true;
        line.resize(kMaxReadBackLine);
    } else if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    ++number_;
    return true;
}

// The type is checked with stat before fopen, so a pipe or device is refused without being opened.
std::FILE* OpenRegularFile(const std::string& file, std::string& error) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        error = file + ": cannot be opened (" + std::strerror(errno) + ")";
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        error = file + ": is not a regular file";
        return nullptr;
    }
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) error = file + ": cannot be opened (" + std::strerror(errno) + ")";
    return f;
}

// The 41st character is replaced by "...": a 40-character token is shown whole, a 41-character one
// as its first 40 and "...". Bytes outside printable ASCII, UTF-8 included, become "?".
std::string Quote(std::string_view token) {
    std::string out = "\"";
    std::size_t n = 0;
    for (char c : token) {
        if (n++ == 40) {
            out += "...";
            break;
        }
        unsigned char u = static_cast<unsigned char>(c);
        out += u >= 0x20 && u < 0x7F ? c : '?';
    }
    return out + "\"";
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The check runs after every digit, so `v` is at most 2^32 - 1 before it is multiplied and v * 10
// + 9 fits in 64 bits; "4294967296" fails on its last digit. Leading zeros pass, and a sign fails
// as a non-digit.
std::uint32_t ParseNumber(std::string_view token, const char* what) {
    if (token.empty()) throw ReadFault{std::string(what) + " is missing"};
    std::uint64_t v = 0;
    for (char c : token) {
        if (c < '0' || c > '9') throw ReadFault{Quote(token) + " is not a " + what};
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        if (v > 0xFFFFFFFFull) throw ReadFault{Quote(token) + " is too large for a " + what};
    }
    return static_cast<std::uint32_t>(v);
}

std::string FaultText(const std::string& name, std::uint64_t line, const std::string& what) {
    return name + ", line " + std::to_string(line) + ": " + what;
}

// The new state is owned by the store; the returned pointer stays valid as long as the store holds
// it.
TStateInfo* StoreBuilder::NewState(std::uint32_t delay) {
    auto s = std::make_unique<TStateInfo>(gen_.PlaceCount(), std::size_t{gen_.NumWithTimer} + 1);
    s->Pack(gen_.PlaceCount());
    s->TimeInc = delay;
    return store_.Append(std::move(s));
}

// `seen_` holds, per transition, the number of the step that last listed it, so detecting a
// duplicate needs no clearing between steps; it is reset only when the model's transition count
// changes. "{t3, t1}" gives the step 3, 1 in that order, and "{}" gives an empty step without a
// fault.
SmallList StoreBuilder::ParseStep(std::string_view text, std::string_view& rest) const {
    std::size_t open = text.find('{');
    if (open == std::string_view::npos) throw ReadFault{"the arc has no step (no \"{\")"};
    std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) throw ReadFault{"the step of the arc is not closed by \"}\""};
    rest = text.substr(close + 1);
    std::string_view items = TrimBlanks(text.substr(open + 1, close - open - 1));
    const std::size_t trans = gen_.TransCount();
    if (seen_.size() != trans) seen_.assign(trans, 0);
    ++stepNo_;
    SmallList step(4);
    while (!items.empty()) {
        std::size_t comma = items.find(',');
        std::string_view item = TrimBlanks(items.substr(0, comma));
        items = comma == std::string_view::npos ? std::string_view() : items.substr(comma + 1);
        if (item.find(';') != std::string_view::npos)
            throw ReadFault{"the step item " + Quote(item) + " has a colour; steps of coloured nets cannot be read"};
        if (item.size() < 2 || item.front() != 't') throw ReadFault{Quote(item) + " is not a transition of a step"};
        std::uint32_t t = ParseNumber(item.substr(1), "transition number");
        if (t == 0 || t > trans)
            throw ReadFault{"the model has no transition t" + std::to_string(t) + " (it has " +
                            std::to_string(trans) + ")"};
        if (seen_[t - 1] == stepNo_) throw ReadFault{"transition t" + std::to_string(t) + " appears twice in a step"};
        seen_[t - 1] = stepNo_;
        step.Add(static_cast<std::uint16_t>(t));
    }
    return step;
}

// The arc is charged first and refunded if anything after that throws. Both vectors get their room
// before either push_back, so the arc ends up in both lists or in neither.
TRGLinkInfo* StoreBuilder::AddArc(TStateInfo* s, SmallList step) {
    const std::size_t items = step.Count;
    store_.ChargeArc(items);
    try {
        auto arc = std::make_unique<TRGLinkInfo>();
        arc->TrList = std::move(step);
        arc->Source = s;
        if (!s->Links) s->Links = std::make_unique<explorer::LinkList>();
        // Room for one more entry, growing geometrically; nothing changes when this throws.
        auto room = [](auto& v) {
            if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(4, v.capacity() * 2));
        };
        room(store_.Arcs);
        room(*s->Links);
        TRGLinkInfo* p = arc.get();
        store_.Arcs.push_back(p);
        s->Links->push_back(std::move(arc));
        return p;
    } catch (...) {
        store_.RefundArc(items);
        throw;
    }
}

// ReStoreHead and AssignFrom overwrite the head's TimeInc, so the file's delay is saved and put
// back. The equal-state index is rebuilt only after AssignMarking, because it depends on the
// markings. Unmarked counts the states AssignMarking did not reach from the head.
void StoreBuilder::AssignMarkings(ReadBackResult& r) {
    // The head gets the model's initial marking and clocks; the file's delay of state 1 stays.
    const std::uint32_t headDelay = store_.Head->TimeInc;
    gen_.ReStoreHead();
    if (gen_.StoredHead && gen_.RG != &store_) store_.Head->AssignFrom(gen_.StoredHead.get());
    store_.Head->TimeInc = headDelay;
    store_.Head->MarkingAssigned = true;
    gen_.AssignMarking(store_.Head);
    store_.Reindex();
    r.States = store_.Count();
    r.Arcs = static_cast<std::uint32_t>(store_.Arcs.size());
    r.Unmarked = static_cast<std::uint32_t>(
        std::count_if(store_.States.begin(), store_.States.end(), [](const auto& s) { return !s->MarkingAssigned; }));
}

}  // namespace quvo::bridge::detail
