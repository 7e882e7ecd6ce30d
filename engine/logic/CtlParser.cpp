/*
 * Parses a CTL formula by recursive descent, one method per production, with one token of
 * lookahead in sym_ read from the scanner s_ by Get. The productions hand subtrees to nodes_,
 * which binds references and reports semantic errors back through SemError and TooDeep. errDist_
 * drops errors closer than two tokens to the last one; Enter limits nesting, and once abandoned_
 * is set Get yields only EOF so every production unwinds. ParseFormula drives one parse and then
 * writes either the formula or the source listing with error markers from WRITEErrors.
 */
#include "engine/logic/CtlParser.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/logic/CtlWriter.h"

namespace torv {

namespace {

void WriteChars(ReadWrite& io, std::string_view s) {
    for (char c : s) io.WRITE(c);
}

void WriteLine(ReadWrite& io, std::string_view s) {
    WriteChars(io, s);
    io.WRITELN();
}

// Relies on the comparison symbols being numbered contiguously from lessSym to greaterEqualSym.
bool IsCondition(int sym) { return sym >= lessSym && sym <= greaterEqualSym; }

} // namespace

// ---------------------------------------------------------------- parser primitives

void CtlParser::Get() {
    // After abandonment no token is read, so every production sees EOF and returns.
    if (abandoned_) {
        sym_ = EOFSym;
        return;
    }
    s_.Get(sym_);
    // errDist_ counts the tokens read since the last error.
    ++errDist_;
}

void CtlParser::Expect(int n) {
    if (sym_ == n) Get();
    else SynError(n);
}

// An error right after another one is mostly its echo: only errors at least two tokens apart are
// stored.
void CtlParser::SynError(int errNo) {
    if (abandoned_) return;
    // A syntax error is placed at the current token; a semantic error (706) is placed at the
    // previous one, the token just consumed.
    if (errDist_ >= 2) s_.StoreError(errNo, s_.cur.line, s_.cur.col);
    errDist_ = 0;
}

void CtlParser::SemError(int errNo) {
    if (abandoned_) return;
    if (errDist_ >= 2) s_.StoreError(errNo, s_.prev.line, s_.prev.col);
    errDist_ = 0;
}

// Too deep a formula is not parsed further: the rest of the text reads as its end.
void CtlParser::TooDeep() {
    if (abandoned_) return;
    // Stored whatever errDist_ is, so this error is never dropped.
    s_.StoreError(ErrTooDeep, s_.cur.line, s_.cur.col);
    errDist_ = 0;
    abandoned_ = true;
    sym_ = EOFSym;
}

bool CtlParser::Enter() {
    if (++nesting_ <= CtlMaxHeight) return true;
    TooDeep();
    return false;
}

void CtlParser::GetNumber(uint32_t& v) {
    v = 0;
    if (sym_ != numberSym) {
        SynError(numberSym);
        return;
    }
    Get();
    // The scanner has reported a number beyond 32 bits; it reads as the largest one.
    uint64_t x = 0;
    // Clamps at 0xFFFFFFFF: "99999999999" reads as 4294967295.
    for (char c : s_.GetString(s_.prev.pos, s_.prev.len)) x = std::min<uint64_t>(x * 10 + static_cast<uint64_t>(c - '0'), 0xFFFFFFFFull);
    v = static_cast<uint32_t>(x);
}

void CtlParser::GetName(std::string& v) {
    v.clear();
    if (sym_ != nameSym) {
        SynError(nameSym);
        return;
    }
    Get();
    const std::string t = s_.GetString(s_.prev.pos, s_.prev.len);
    // A name token begins with a double quote or an apostrophe; a double-quoted one loses its
    // first and last characters. Example: 'ab'c gives ab, and 'ab with no closing apostrophe gives
    // ab too.
    if (t[0] == '"') {
        v = t.substr(1, t.size() - 2);
    } else {
        // 'name'rest': the name ends at the second apostrophe, the rest of the token is ignored.
        const size_t close = t.find('\'', 1);
        v = t.substr(1, close - 1);
    }
    // An empty name is replaced by "?" so that it does not read as missing.
    if (v.empty()) v = "?";
}

// ---------------------------------------------------------------- productions

std::unique_ptr<CTLNode> CtlParser::Parse() {
    s_.Reset();
    // Starting at 2 lets the first error be stored.
    errDist_ = 2;
    nesting_ = 0;
    abandoned_ = false;
    Get();
    Node root = ctl();
    // A tree is returned only when the parse stored no errors.
    if (!Successful()) root.reset();
    return root;
}

CtlParser::Node CtlParser::ctl() {
    Node f = formula();
    Expect(EOFSym);
    return f;
}

CtlParser::Node CtlParser::formula() { return impl_expr(); }

// At most one implication at one level: "a IMPL b IMPL c" needs parentheses.
CtlParser::Node CtlParser::impl_expr() {
    // pos is taken at the first token of the left operand, so every node of a chain carries the
    // position of its start.
    const uint32_t pos = s_.cur.pos;
    Node a = equiv_expr();
    if (sym_ == implSym) {
        Get();
        Node b = equiv_expr();
        // After one implication any further IMPL is left unread and is reported by the Expect that
        // follows (EOF or ")").
        a = nodes_.Binary(CTLNodeTypes::impl, pos, std::move(a), std::move(b));
    }
    return a;
}

CtlParser::Node CtlParser::equiv_expr() {
    const uint32_t pos = s_.cur.pos;
    Node a = or_expr();
    // Left-associative: a EQUIV b EQUIV c builds (a EQUIV b) EQUIV c.
    while (sym_ == equivSym) {
        Get();
        Node b = or_expr();
        a = nodes_.Binary(CTLNodeTypes::equiv, pos, std::move(a), std::move(b));
    }
    return a;
}

CtlParser::Node CtlParser::or_expr() {
    const uint32_t pos = s_.cur.pos;
    Node a = and_expr();
    while (sym_ == orSym) {
        Get();
        Node b = and_expr();
        a = nodes_.Binary(CTLNodeTypes::or_, pos, std::move(a), std::move(b));
    }
    return a;
}

CtlParser::Node CtlParser::and_expr() {
    const uint32_t pos = s_.cur.pos;
    Node a = factor();
    while (sym_ == andSym) {
        Get();
        Node b = factor();
        a = nodes_.Binary(CTLNodeTypes::and_, pos, std::move(a), std::move(b));
    }
    return a;
}

CtlParser::Node CtlParser::factor() {
    // Every NOT, parenthesis and path operator passes through factor, so this bounds the parse's
    // recursion depth.
    if (!Enter()) return nullptr;
    const uint32_t pos = s_.cur.pos;
    Node r;
    switch (sym_) {
    case notSym:
        Get();
        r = nodes_.Not(pos, factor());
        break;
    case trueSym:
    case falseSym:
        r = nodes_.BConst(pos, sym_ == trueSym);
        Get();
        break;
    case lparSym:
        Get();
        r = formula();
        Expect(rparSym);
        break;
    case ESym:
    case ASym:
        r = path_part();
        break;
    case numberSym:
    case infinitySym:
    case PSym:
    case mSym:
    case pSym:
    case uSym:
        r = predicate();
        break;
    default:
        // Error 50 is listed as "invalid factor".
        SynError(50);
    }
    Leave();
    return r;
}

// "E" or "A", an optional transition formula, then X, F, G or [ f U g ] / [ f B g ].
CtlParser::Node CtlParser::path_part() {
    const uint32_t pos = s_.cur.pos;
    const bool exists = sym_ == ESym;
    Get();
    TF tf;
    switch (sym_) {
    // The transition formula is optional and is recognised by the tokens it can start with.
    case numberSym: case nameSym: case notSym: case trueSym: case falseSym: case lparSym: case tSym:
        tf = transition_formula();
        break;
    default:
        break;
    }
    uint32_t lo = 0, hi = CtlInfinity;
    switch (sym_) {
    case XSym:
    case FSym: {
        const bool next = sym_ == XSym;
        Get();
        // Only X, F and U accept a time interval; G and B always use [0, infinity].
        if (sym_ == lbrackSym) interval(lo, hi);
        Node op = factor();
        // Example: E X gives ex, A F gives af.
        const CTLNodeTypes kind = next ? (exists ? CTLNodeTypes::ex : CTLNodeTypes::ax)
                                       : (exists ? CTLNodeTypes::ef : CTLNodeTypes::af);
        return nodes_.Path(kind, pos, lo, hi, std::move(tf), std::move(op), nullptr);
    }
    case GSym: {
        Get();
        Node op = factor();
        return nodes_.Path(exists ? CTLNodeTypes::eg : CTLNodeTypes::ag, pos, lo, hi, std::move(tf), std::move(op),
                           nullptr);
    }
    case lbrackSym: {
        Get();
        Node a = formula();
        CTLNodeTypes kind = exists ? CTLNodeTypes::eu : CTLNodeTypes::au;
        if (sym_ == USym) {
            Get();
            if (sym_ == lbrackSym) interval(lo, hi);
        } else if (sym_ == BSym) {
            Get();
            kind = exists ? CTLNodeTypes::eb : CTLNodeTypes::ab;
        } else {
            // A missing U or B is reported, and parsing continues as an until formula.
            SynError(48);
        }
        Node b = formula();
        Expect(rbrackSym);
        return nodes_.Path(kind, pos, lo, hi, std::move(tf), std::move(a), std::move(b));
    }
    default:
        SynError(49);
        return nullptr;
    }
}

// Reads [lo, hi], where hi is a number or infinity.
void CtlParser::interval(uint32_t& lo, uint32_t& hi) {
    Expect(lbrackSym);
    GetNumber(lo);
    Expect(commaSym);
    if (sym_ == numberSym) {
        GetNumber(hi);
    } else if (sym_ == infinitySym) {
        Get();
        hi = CtlInfinity;
    } else {
        SynError(46);
    }
    Expect(rbrackSym);
}

CtlParser::TF CtlParser::transition_formula() { return transition_impl_expr(); }

CtlParser::TF CtlParser::transition_impl_expr() {
    TF a = transition_equiv_expr();
    if (sym_ == implSym) {
        Get();
        TF b = transition_equiv_expr();
        a = nodes_.TFBinary(CTLNodeTypes::impl, std::move(a), std::move(b));
    }
    return a;
}

CtlParser::TF CtlParser::transition_equiv_expr() {
    TF a = transition_or_expr();
    while (sym_ == equivSym) {
        Get();
        TF b = transition_or_expr();
        a = nodes_.TFBinary(CTLNodeTypes::equiv, std::move(a), std::move(b));
    }
    return a;
}

CtlParser::TF CtlParser::transition_or_expr() {
    TF a = transition_and_expr();
    while (sym_ == orSym) {
        Get();
        TF b = transition_and_expr();
        a = nodes_.TFBinary(CTLNodeTypes::or_, std::move(a), std::move(b));
    }
    return a;
}

CtlParser::TF CtlParser::transition_and_expr() {
    TF a = transition_factor();
    while (sym_ == andSym) {
        Get();
        TF b = transition_factor();
        a = nodes_.TFBinary(CTLNodeTypes::and_, std::move(a), std::move(b));
    }
    return a;
}

CtlParser::TF CtlParser::transition_factor() {
    if (!Enter()) return nullptr;
    TF r;
    switch (sym_) {
    case trueSym:
    case falseSym:
        // The constant is built from the token before it is consumed.
        r = nodes_.TFConst(sym_ == trueSym);
        Get();
        break;
    case tSym:
    case numberSym:
    case nameSym: {
        // The transition number or name may be preceded by "t".
        if (sym_ == tSym) Get();
        const NodeRef ref = node();
        r = nodes_.TVar(ref);
        break;
    }
    case notSym:
        Get();
        r = nodes_.TFNot(transition_factor());
        break;
    case lparSym:
        Get();
        r = transition_formula();
        Expect(rparSym);
        break;
    default:
        SynError(45);
    }
    Leave();
    return r;
}

CtlParser::Node CtlParser::predicate() {
    switch (sym_) {
    case PSym:
        return def_pred();
    // A number or infinity can start a comparison, so it leads into atomic_pred.
    case mSym: case pSym: case uSym: case numberSym: case infinitySym:
        return atomic_pred();
    default:
        SynError(47);
        return nullptr;
    }
}

CtlParser::Node CtlParser::def_pred() {
    const uint32_t pos = s_.cur.pos;
    Expect(PSym);
    uint32_t nr = 0;
    std::string name;
    bool byName = false;
    if (sym_ == numberSym) {
        GetNumber(nr);
    } else if (sym_ == nameSym) {
        GetName(name);
        byName = true;
    } else {
        SynError(42);
        return nullptr;
    }
    return nodes_.DPred(pos, byName, nr, name);
}

// a op1 b op2 c is read as (a op1 b) op2 c.
CtlParser::Node CtlParser::atomic_pred() {
    const uint32_t pos = s_.cur.pos;
    Node a = atomic_term();
    while (IsCondition(sym_)) {
        const CondTypes op = condition();
        Node b = atomic_term();
        // All comparisons of a chain share the position of its first term.
        a = nodes_.Cond(pos, op, std::move(a), std::move(b));
    }
    return a;
}

CondTypes CtlParser::condition() {
    // Without a comparison token error 41 is stored, nothing is consumed and greater is returned.
    CondTypes op = CondTypes::greater;
    switch (sym_) {
    case lessSym: op = CondTypes::less; break;
    case greaterSym: op = CondTypes::greater; break;
    case equalSym: op = CondTypes::equal; break;
    case unequalSym: op = CondTypes::unequal; break;
    case lessEqualSym: op = CondTypes::less_equal; break;
    case greaterEqualSym: op = CondTypes::greater_equal; break;
    default:
        SynError(41);
        return op;
    }
    Get();
    return op;
}

CtlParser::Node CtlParser::atomic_term() {
    const uint32_t pos = s_.cur.pos;
    Node a = atomic_factor();
    while (sym_ == addSym) {
        Get();
        Node b = atomic_factor();
        a = nodes_.Add(pos, std::move(a), std::move(b));
    }
    return a;
}

CtlParser::Node CtlParser::atomic_factor() {
    switch (sym_) {
    case mSym: case pSym: case uSym:
        return variable();
    case numberSym: case infinitySym:
        return constant();
    default:
        SynError(40);
        return nullptr;
    }
}

CtlParser::Node CtlParser::variable() {
    if (sym_ == uSym) return clock();
    if (sym_ == mSym || sym_ == pSym) return marking();
    SynError(39);
    return nullptr;
}

CtlParser::Node CtlParser::clock() {
    const uint32_t pos = s_.cur.pos;
    Expect(uSym);
    Expect(lparSym);
    // The place inside u( ) may be preceded by "p".
    if (sym_ == pSym) Get();
    const NodeRef ref = node();
    Expect(rparSym);
    return nodes_.PVar(pos, false, ref);
}

CtlParser::Node CtlParser::marking() {
    const uint32_t pos = s_.cur.pos;
    if (sym_ == mSym) {
        Get();
        Expect(lparSym);
        if (sym_ == pSym) Get();
        const NodeRef ref = node();
        Expect(rparSym);
        return nodes_.PVar(pos, true, ref);
    }
    // "p" followed by a node is a marking written without parentheses.
    if (sym_ == pSym) {
        Get();
        const NodeRef ref = node();
        return nodes_.PVar(pos, true, ref);
    }
    SynError(37);
    return nullptr;
}

CtlParser::Node CtlParser::constant() {
    const uint32_t pos = s_.cur.pos;
    if (sym_ == numberSym) {
        uint32_t v = 0;
        GetNumber(v);
        return nodes_.CConst(pos, v);
    }
    if (sym_ == infinitySym) {
        Get();
        return nodes_.CConst(pos, CtlInfinity);
    }
    SynError(38);
    return nullptr;
}

// A number or name, then an optional "." and a colour number or name; hasColour is set even when
// the colour part is invalid.
NodeRef CtlParser::node() {
    NodeRef ref;
    if (sym_ == numberSym) {
        GetNumber(ref.nr);
    } else if (sym_ == nameSym) {
        GetName(ref.name);
        ref.byName = true;
    } else {
        SynError(43);
    }
    if (sym_ == pointSym) {
        Get();
        ref.hasColour = true;
        if (sym_ == numberSym) {
            GetNumber(ref.colourNr);
        } else if (sym_ == nameSym) {
            GetName(ref.colourName);
            ref.colourByName = true;
        } else {
            SynError(44);
        }
    }
    return ref;
}

// ---------------------------------------------------------------- messages and the listing

std::string CtlErrorMessage(int nr, bool coloured, Profile profile) {
    // Numbers 0 to 17 name tokens, 18 to 35 name single-character tokens, quoted according to the
    // profile. Example: 20 gives singles[2], so "'E' expected".
    static const char* const tokens[] = {
        "EOF", "number", "name", "add", "less", "greater", "equal", "unequal", "less_equal", "greater_equal",
        "not", "and", "or", "impl", "equiv", "infinity", "true", "false"};
    static const char singles[] = "()EA[UB]XFGt,Pmpu.";
    if (nr >= 0 && nr <= 17) return std::string(tokens[nr]) + " expected";
    if (nr >= 18 && nr <= 35) {
        const char q = profile == Profile::InProcess ? '"' : '\'';
        return std::string{q, singles[nr - 18], q} + " expected";
    }
    switch (nr) {
    case 36: return "not expected";
    case 37: return "invalid marking";
    case 38: return "invalid constant";
    case 39: return "invalid variable";
    case 40: return "invalid atomic_factor";
    case 41: return "invalid condition";
    case 42: return "invalid def_pred";
    case 43: case 44: return "invalid node";
    case 45: return "invalid transition_factor";
    case 46: return "invalid interval";
    case 47: return "invalid predicate";
    case 48: case 49: case 50: return "invalid factor";
    case ErrUntimed: return "time intervalls not allowed for an untimed net";
    case ErrPredicate: return "could not read the predicate";
    case ErrColour: return coloured ? "color not found" : "colors not allowed for an uncolored net";
    case ErrPlace: return "place not found";
    case ErrTransition: return "transition not found";
    case ErrNumberTooLarge: return "number too large (more than 32 bits)";
    case ErrTooDeep: return "formula nested too deeply";
    // Any other number is written as is.
    default: return "Error: " + std::to_string(nr);
    }
}

// Echoes each source line, cut to 1023 characters, followed by a caret line for each error in it;
// errors beyond the last line are written at the end. Returns the number of caret lines written.
uint32_t WRITEErrors(Engine& e, const std::string& source, const std::vector<ErrDesc>& errs) {
    ReadWrite& io = e.io;
    const bool coloured = e.opts.TOKTYP == 'C';
    uint32_t written = 0;
    auto writeError = [&](const ErrDesc& d, std::string_view line) {
        std::string lead;
        // col is 1-based: col - 1 padding characters precede the caret, and tabs are copied from
        // the line so the caret lines up. Column 1 gets none.
        for (uint32_t k = 0; k + 1 < d.col; ++k) lead += k < line.size() && line[k] == '\t' ? '\t' : ' ';
        WriteLine(io, lead + "^ " + CtlErrorMessage(d.nr, coloured, e.profile));
        ++written;
    };
    uint32_t lineNr = 0;
    for (size_t i = 0; i < source.size();) {
        size_t end = i;
        while (end < source.size() && source[end] != '\r' && source[end] != '\n') ++end;
        const std::string_view line(source.data() + i, std::min<size_t>(end - i, 1023));
        ++lineNr;
        WriteLine(io, line);
        for (const ErrDesc& d : errs)
            if (d.line == lineNr) writeError(d, line);
        i = end;
        // A line ends at "\r", "\n" or "\r\n", the last counting as a single break.
        if (i < source.size() && source[i++] == '\r' && i < source.size() && source[i] == '\n') ++i;
    }
    for (const ErrDesc& d : errs)
        if (d.line > lineNr) writeError(d, {});
    return written;
}

bool ParseFormula(Engine& e, std::string_view F, std::unique_ptr<CTLNode>& CTLRoot) {
    CtlState& st = CTL(e);
    ReadWrite& io = e.io;
    // Cleared first, so every failing exit leaves SynSemOK false and no tree.
    st.SynSemOK = false;
    CTLRoot.reset();
    // The text is scanned from memory; the two messages remain for a source that cannot be set up.
    CtlScanner scanner;
    if (!scanner.SetSource(F)) {
        WriteLine(io, "Could not open temporary output file");
        st.Done = false;
        return false;
    }
    if (!scanner.Reset()) {
        WriteLine(io, "Could not open temporary input file");
        st.Done = false;
        return false;
    }
    // Scanner errors go into the same list as the parser's, so the listing shows both.
    scanner.Error = [&scanner](int nr, uint32_t line, uint32_t col, uint32_t) { scanner.StoreError(nr, line, col); };
    WriteLine(io, "Parsing formula:");
    // The nodes built by this parse point into PrL, so it is cleared before parsing, never after.
    st.PrL.clear();
    CtlParser parser(e, scanner);
    std::unique_ptr<CTLNode> root = parser.Parse();
    // The session output goes either to the report or to the terminal, never to both, so the
    // copies meant for the report alone are not needed.
    if (root && parser.Successful()) {
        st.SynSemOK = true;
        // Nodes are numbered before the formula is written.
        DfsNumberNodes(root.get());
        WRITECTL(e, root.get());
        io.WRITELN();
        io.WRITELN();
        CTLRoot = std::move(root);
        return true;
    }
    WRITEErrors(e, scanner.Source(), scanner.ErrList);
    WriteLine(io, "The formula has errors.");
    // A formula with errors clears Done.
    st.Done = false;
    return false;
}

} // namespace torv
