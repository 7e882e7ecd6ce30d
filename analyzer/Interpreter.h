#pragma once
// The command interpreter: reads command lines, dispatches each to the analysis it names and reports
// through "debug: ", "info: ", "error: " and "result: " lines, while the analyses write their detailed
// results to the session report.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "analyzer/StatusWindow.h"
#include "engine/core/Notify.h"

namespace torv {

struct Engine;
struct InvBase;

class Interpreter {
public:
    Interpreter(Engine& e, StatusWindow& window, std::ostream& out);
    ~Interpreter();

    // Start-up after the options: automatic naming, the notification handler, the session report.
    void Start();
    // The command loop, until "Quit" or an exit request.
    void Run();
    // Writes the session trailer and the info line "Quit".
    void End();
    // Runs one command line as the loop does (the line is echoed first).
    void Execute(const std::string& line);

    void Debug(const std::string& s);
    void Info(const std::string& s);
    void Error(const std::string& s);
    void Result(const std::string& s);
    void NotifyProc(NotifyInfoType what);

    bool running() const { return runCmdLoop; }
    // Some output file of the run could not be written completely.
    bool writeFailed() const;
    bool lastResult() const { return result; }

    // In-process runs: the synchronisation sets emulate greediness, so "ReadNet" needs the net's
    // synchronisation file beside it.
    bool syncSetEmulation = false;

private:
    std::string readArgument(bool& refused);
    void writeReportLines(const std::string& text); // each line of text to the session report
    void reportProblems(); // failure lines for files that could not be read or written
    void dispatch(const std::string& command);
    void line(const std::string& s);

    Engine& e_;
    StatusWindow& win_;
    std::ostream& out_;
    std::string netname, formula;
    bool result = false;
    bool opt = false;
    bool stopRequested = false;
    bool runCmdLoop = false;
    uint32_t reply = 9;
    uint32_t counter = 0;
    NotifyProcType origNotify;
    std::unique_ptr<InvBase> PBase, TBase; // kept between an invariant command and its release
};

// Formats like the analyzer's formatter: at most 1023 characters.
std::string FormatText(const char* pattern, const std::string& arg);

} // namespace torv
