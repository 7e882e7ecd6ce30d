/*
 * Drives an analysis session. Start hooks the engine's notifications and opens the session report,
 * Run reads command lines from the status window until runCmdLoop turns false, and End closes the
 * report. Execute echoes each line as a debug line and hands it to dispatch, which matches it with
 * `in` and calls the cmd:: entry. Afterwards Execute reports queued file problems and resets the
 * window. NotifyProc is called from inside the analyses and shares stopRequested and runCmdLoop
 * with the loop, which is how Stop and Exit requests reach a running computation.
 */
#include "analyzer/Interpreter.h"

#include "analyzer/Analyses.h"
#include "analyzer/Matcher.h"
#include "engine/Engine.h"
#include "engine/analyses/Invariants.h"

namespace torv {

namespace {
// The net file's name with the extension ".syn" (replacing the extension of the last path part).
std::string SyncFileName(const std::string& net) {
    const size_t slash = net.find_last_of('/');
    const size_t dot = net.find_last_of('.');
    // Example: "a/b.pnml" gives "a/b.syn"; in "dir.v/net" the last dot comes before the last
    // slash, giving "dir.v/net.syn"; "net" gives "net.syn".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return net + ".syn";
    return net.substr(0, dot) + ".syn";
}
} // namespace

std::string FormatText(const char* pattern, const std::string& arg) {
    std::string s = pattern;
    // Only the first "%s" is replaced; a pattern without one comes back unchanged apart from the
    // length limit.
    const auto at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, arg);
    // The limit applies after substitution, so a long argument can cut off the pattern text that
    // follows it.
    if (s.size() > 1023) s.resize(1023);
    return s;
}

Interpreter::Interpreter(Engine& e, StatusWindow& window, std::ostream& out)
    : e_(e), win_(window), out_(out), PBase(std::make_unique<InvBase>()), TBase(std::make_unique<InvBase>()) {}

Interpreter::~Interpreter() {
    // Start saved the engine's handler; restoring it removes the lambda that refers to this
    // object.
    if (origNotify) e_.io.Notify = origNotify;
}

// A NUL byte would end the line for a reader of the protocol: it is written as "^@".
void Interpreter::line(const std::string& s) {
    for (char c : s) {
        if (c == '\0') out_ << "^@";
        else out_ << c;
    }
    // Flushed per line so a reader of the output sees each line as soon as it is written.
    out_ << '\n';
    out_.flush();
}

void Interpreter::Debug(const std::string& s) { line("debug: " + s); }
void Interpreter::Info(const std::string& s) { line("info: " + s); }
void Interpreter::Result(const std::string& s) {
    line("result: " + s);
    // The window's result list gets the text without the "result: " prefix.
    win_.AddResult(s);
}
void Interpreter::Error(const std::string& s) {
    reportProblems(); // the cause of a failure comes before the failure line
    const std::string text = FormatText("error: %s", s);
    line(text);
    // The window gets the prefixed text, so errors stand apart from results in the list.
    win_.AddResult(text);
}

void Interpreter::NotifyProc(NotifyInfoType what) {
    auto& info = e_.io.NotifyInfo;
    switch (what) {
    case NotifyInfoType::incCounter:
        // counter is the interpreter's own count; setCounter overwrites it, so later increments
        // continue from the value the engine last set.
        ++counter;
        win_.SetCounter(counter);
        break;
    case NotifyInfoType::setCounter:
        counter = info.card;
        win_.SetCounter(counter);
        // A zero count gives no result line; only the in-process profile writes one at all.
        if (e_.profile == Profile::InProcess && info.card != 0)
            Result("Generated RG of " + std::to_string(info.card) + " states");
        break;
    case NotifyInfoType::setProp: {
        const char* name = nullptr;
        // Card values other than the six listed give no result line; the flag is written as "true"
        // or "false".
        switch (info.card) {
        case 9: name = "bound="; break;
        case 11: name = "revers="; break;
        case 12: name = "dead_states="; break;
        case 14: name = "dead_trans="; break;
        case 15: name = "conflicts="; break;
        case 16: name = "live="; break;
        default: break;
        }
        if (name) Result(std::string(name) + (info.bool_ ? "true" : "false"));
        break;
    }
    case NotifyInfoType::requestStop:
        Info("Stop");
        stopRequested = true;
        break;
    case NotifyInfoType::askStop:
        // The window processes its input first, so a Stop pressed meanwhile is seen by this poll;
        // a pending request is answered once and then cleared, so it stops only one computation.
        win_.PollMessage();
        if (stopRequested) {
            info.bool_ = true;
            stopRequested = false;
        }
        break;
    case NotifyInfoType::requestExit:
        Info("Exit");
        runCmdLoop = false;
        // Exit both ends the command loop and stops the computation in progress at its next
        // askStop.
        stopRequested = true;
        break;
    case NotifyInfoType::doExit: runCmdLoop = false; break;
    default: break;
    }
    // The saved handler still receives every notification after this one.
    if (origNotify) origNotify(what);
}

void Interpreter::Start() {
    netname.clear();
    e_.io.AutoFile = true;
    origNotify = e_.io.Notify;
    // The lambda captures this; the destructor puts the saved handler back.
    e_.io.Notify = [this](NotifyInfoType what) { NotifyProc(what); };
    e_.io.StartSESSION();
    // The rules in force open every report, so that a verdict can be read with the rules it was
    // found under.
    writeReportLines(e_.opts.NetOptionSummary(e_.io.ZL, e_.profile == Profile::Standalone));
    runCmdLoop = true;
    // Problems raised while the report was opened come out as error lines before the first
    // command.
    reportProblems();
}

void Interpreter::writeReportLines(const std::string& text) {
    size_t from = 0;
    // Only text followed by '\n' is written: "a\nb" writes just "a". That is why the reductions
    // line in Execute ends with a newline.
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1) {
        e_.io.WRITESTRING(text.substr(from, nl - from));
        e_.io.WRITELN();
    }
}

void Interpreter::reportProblems() {
    // Each problem and each file with a write error becomes one error line.
    for (const std::string& p : e_.io.TakeProblems()) Error(p);
    for (const std::string& name : e_.io.TakeWriteErrors()) Error(FormatText("write error on %s", name));
}

void Interpreter::Run() {
    std::string command;
    while (runCmdLoop) {
        // Polling before the read lets an Exit from the window end the loop before another command
        // is awaited.
        win_.PollMessage();
        if (!runCmdLoop) break;
        win_.SpecialReadString(command);
        // Empty lines are skipped without an echo.
        if (command.empty()) continue;
        Execute(command);
    }
}

void Interpreter::Execute(const std::string& command) {
    // A stop left over from before this command cannot stop it.
    stopRequested = false;
    // In-process, only "StateGraph" can be stopped.
    if (e_.profile != Profile::InProcess) win_.SetStopButton();
    win_.SetWindowCaption("");
    win_.PollMessage();
    Debug(command);
    // Taken before and compared after the command, so the report gains a reductions line only when
    // this command changed the text.
    const std::string reductions = e_.opts.ReductionsText();
    // Lines starting with '#' are echoed but never dispatched.
    if (command[0] != '#') dispatch(command);
    if (e_.opts.ReductionsText() != reductions) // a reduction starts or stops holding here
        writeReportLines("    reductions : " + e_.opts.ReductionsText() + "\n");
    reportProblems();
    // Cleared again so a Stop pressed late in this command does not carry into the next one.
    stopRequested = false;
    win_.UnSetStopButton();
    win_.SetWindowCaption("ready");
    win_.SetStatus("");
    win_.PollMessage();
}

std::string Interpreter::readArgument(bool& refused) {
    std::string arg;
    win_.SpecialReadString(arg);
    if (!arg.empty()) Debug(arg);
    // A line cut at the buffer's end or holding a NUL byte is not what was meant: its command fails.
    refused = win_.LastLineCut() || arg.find('\0') != std::string::npos;
    return arg;
}

void Interpreter::dispatch(const std::string& command) {
    Engine& e = e_;
    const bool inProcess = e.profile == Profile::InProcess;
    // Each keyword needs a line longer than k characters: "Quit" with k=3 accepts only the full
    // word, while "PreAnalyse" with k=6 accepts "PreAnal" and longer prefixes.
    auto is = [&](const char* keyword, unsigned k) { return in(command, keyword, k); };

    // Timed, ReleaseNet and WriteArcs exist only in-process; other profiles reach the
    // unknown-command error for them.
    if (inProcess && is("Timed", 4)) {
        e.opts.TIMED = true;
    } else if (is("Quit", 3)) {
        runCmdLoop = false;
    } else if (is("Wait", 3)) {
        if (inProcess) {
            win_.SetOKButton();
            win_.SetStatus("Waiting, press OK");
        } else {
            win_.SetWindowCaption("waiting");
            win_.SetStatus("waiting");
        }
        // Nobody can end the wait of a run that has no window and reads its commands from a file.
        while (!stopRequested && win_.CanAnswerWait()) {
            win_.PollMessage();
            // Idle runs only while no stop is pending, so the loop ends at its next test once one
            // arrives.
            if (!stopRequested) win_.Idle();
        }
        // "Next step" has done its job; left enabled, it would stop the next computation.
        if (inProcess) win_.UnSetOKButton();
    } else if (is("ReadNet", 6)) {
        bool refused = false;
        netname = readArgument(refused);
        win_.SetStatus(FormatText("reading net from %s", netname));
        // The kind handed to the reader follows the token type: 9 for 'B', 20 for any other type.
        reply = e.opts.TOKTYP == 'B' ? 9 : 20;
        // A refused argument is never passed to the reader.
        if (refused || !cmd::ReadNet(e, netname, reply)) {
            Error("could not read net");
        } else if (inProcess && syncSetEmulation && !ReadWrite::FileExists(SyncFileName(netname))) {
            Error("could not read synchro file");
            cmd::ReleaseNet(e);
        }
    } else if (inProcess && is("ReleaseNet", 9)) {
        cmd::ReleaseNet(e);
    } else if (is("PreAnalyse", 6)) {
        win_.SetStatus("pre analysis");
        if (!cmd::PreAnalyse(e)) Error("pre analyse failed");
    } else if (is("ReleasePreAnalyse", 13)) {
        cmd::ReleasePreAnalyse(e);
    } else if (is("InitCTL", 6)) {
        if (!cmd::InitCTL(e)) Error("could not initialize model checker");
    } else if (is("ReleaseCTL", 9)) {
        if (!cmd::ReleaseCTL(e)) Error("could not release model checker");
    } else if (is("CheckCTL", 7) || is("ProofCTL", 7)) {
        // opt records whether the line named ProofCTL; CheckCTL receives it as the proof flag.
        opt = in(command, "ProofCTL", 1);
        bool refused = false;
        formula = readArgument(refused);
        win_.SetCounterLabel("computed states");
        // Only the first 15 characters of the formula appear in the status and in the result or
        // error line.
        const std::string s2 = formula.substr(0, 15);
        const std::string s1 = FormatText("check %s...", s2);
        win_.SetStatus(s1);
        // result keeps the last verdict, which lastResult returns.
        if (!refused && cmd::CheckCTL(e, formula, opt, result))
            Result(FormatText(result ? "formula %s... =true" : "formula %s... =false", s2));
        else
            Error(FormatText("could not %s", s1));
    } else if (is("StateGraph", 9)) {
        if (inProcess) {
            win_.SetStopButton();
            win_.SetStatus("computed states");
        } else {
            win_.SetStatus("generating stategraph");
            win_.SetCounterLabel("computed states");
        }
        // In-process, a graph that STOP ended is the command's failure as well: the run's end step
        // treats it as not completed, and the result list must not show it like a finished one.
        if (!cmd::StateGraph(e) || (inProcess && cmd::StateGraphStopped(e))) Error("could not generate state graph");
    } else if (is("ReleaseStateGraph", 16)) {
        cmd::ReleaseStateGraph(e);
    } else if (inProcess && is("WriteArcs", 8)) {
        cmd::WriteArcs(e);
    } else if (is("WritePNML", 6)) {
        bool refused = false;
        const std::string file = readArgument(refused);
        win_.SetStatus(FormatText("writing PNML to %s", file));
        if (refused || !cmd::WritePNML(e, file)) Error("could not write PNML");
    } else if (is("ComputeSCCs", 9)) {
        if (!cmd::ComputeSCCs(e)) {
            win_.SetStatus("compute SCCs");
            Error("could not compute sccs");
        }
    } else if (is("ReleaseSCCs", 8)) {
        cmd::ReleaseSCCs(e);
    } else if (is("Liveness", 7)) {
        win_.SetStatus("check liveness");
        if (!cmd::Liveness(e)) Error("could not check liveness");
    } else if (is("Symmetry", 7)) {
        win_.SetStatus("compute symmetries");
        win_.SetCounterLabel("computed symms");
        // SymRed is set before the computation and cleared on failure, so it stays set only after
        // a successful Symmetry until ReleaseSymmetry.
        e.opts.SymRed = true;
        if (!cmd::Symmetry(e)) {
            e.opts.SymRed = false;
            Error("symmetric reduction not possible");
        }
    } else if (is("ReleaseSymmetry", 14)) {
        e.opts.SymRed = false;
        cmd::ReleaseSymmetry(e);
    } else if (is("Stubborn", 7)) {
        if (!cmd::Stubborn(e)) Error("stubborn reduction not possible");
    } else if (is("ReleaseStubborn", 14)) {
        cmd::ReleaseStubborn(e);
    } else if (is("PlaceInvariants", 7)) {
        win_.SetStatus("compute invariants");
        // PBase and TBase hold each base until its Release command; a repeated computation reuses
        // the same object.
        if (!cmd::Invariants(e, true, *PBase)) Error("could not compute place invariants");
    } else if (is("TransitionInvariants", 12)) {
        win_.SetStatus("compute invariants");
        if (!cmd::Invariants(e, false, *TBase)) Error("could not compute transition invariants");
    } else if (is("ReleasePlaceInvariants", 13)) {
        cmd::ReleaseInvariants(*PBase);
    } else if (is("ReleaseTransitionInvariants", 18)) {
        cmd::ReleaseInvariants(*TBase);
    } else {
        // The error line for an unknown command is the command line itself.
        Error(command);
    }
}

bool Interpreter::writeFailed() const { return e_.io.AnyWriteError(); }

void Interpreter::End() {
    // The trailer comes before reportProblems, so write errors from closing the report are still
    // reported, ahead of "Quit".
    e_.io.EndSESSION();
    reportProblems();
    Info("Quit");
}

} // namespace torv
