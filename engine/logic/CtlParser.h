#pragma once
// The parser of the formula language (module ctlP): recursive descent over the tokens of
// CtlScanner, building the tree through the node constructors, and ParseFormula, which parses one
// formula text and reports the canonical form or the error listing to the session output.
//
// Nesting is bounded: a formula whose parentheses, prefixes (NOT, path operators) or tree grow
// deeper than CtlMaxHeight levels gets error 206 at that point and is not parsed further, so hostile
// input can overflow neither the parser's stack nor that of any later walk over the tree.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Options.h"
#include "engine/logic/CtlNodes.h"
#include "engine/logic/CtlScanner.h"
#include "engine/logic/CtlTree.h"

namespace torv {

class ReadWrite;

class CtlParser : private CtlErrorSink {
public:
    CtlParser(Engine& e, CtlScanner& s) : e_(e), s_(s), nodes_(e, *this) {}

    // Resets the scanner, reads the first token and parses a whole formula; the root, or nullptr
    // when an error was stored.
    std::unique_ptr<CTLNode> Parse();
    bool Successful() const { return s_.errors == 0; }

    void Expect(int n);
    void SynError(int errNo); // at the token read ahead
    void SemError(int errNo) override; // at the last token consumed
    void GetNumber(uint32_t& v);
    void GetName(std::string& v);

private:
    using Node = std::unique_ptr<CTLNode>;
    using TF = std::unique_ptr<TFNode>;

    bool HasErrors() const override { return s_.errors > 0; }
    void TooDeep() override;
    void Get();
    bool Enter(); // one level deeper; FALSE when that is too deep
    void Leave() { --nesting_; }

    Node ctl();
    Node formula();
    Node impl_expr();
    Node equiv_expr();
    Node or_expr();
    Node and_expr();
    Node factor();
    Node path_part();
    void interval(uint32_t& lo, uint32_t& hi);
    TF transition_formula();
    TF transition_impl_expr();
    TF transition_equiv_expr();
    TF transition_or_expr();
    TF transition_and_expr();
    TF transition_factor();
    Node predicate();
    Node def_pred();
    Node atomic_pred();
    CondTypes condition();
    Node atomic_term();
    Node atomic_factor();
    Node variable();
    Node clock();
    Node marking();
    Node constant();
    NodeRef node();

    Engine& e_;
    CtlScanner& s_;
    CtlNodes nodes_;
    int sym_ = EOFSym;
    int errDist_ = 2;      // tokens read since the last error
    uint32_t nesting_ = 0; // recursive productions entered and not left
    bool abandoned_ = false;
};

// The message of an error number; the desktop program's engine quotes single characters with
// double quotes. Error 202 reads differently in a coloured net.
std::string CtlErrorMessage(int nr, bool coloured, Profile profile);

// Writes the source line by line, each followed by its errors with a caret under the error column,
// then the errors that lie beyond the last line. Returns the number of errors written.
uint32_t WRITEErrors(Engine& e, const std::string& source, const std::vector<ErrDesc>& errs);

// Parses the formula text F (up to its first at sign) against the loaded net. On success CTLRoot is
// the numbered tree, SynSemOK is set and the canonical form is written to the session output; on
// failure CTLRoot is empty, the error listing is written and Done is cleared.
bool ParseFormula(Engine& e, std::string_view F, std::unique_ptr<CTLNode>& CTLRoot);

} // namespace torv
