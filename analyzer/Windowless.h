#pragma once
// The analyzer without its status window: command lines come from standard input, SIGINT acts as the
// Stop button, SIGTERM or a second SIGINT in the same run as Exit (a user who presses Ctrl-C twice
// during a queued batch wants the batch to end, not each queued command stopped in turn), and the end
// of standard input ends the run as Exit does. Read from a regular file, "Wait" ends at once.
#include <functional>
#include <string>

#include "analyzer/StatusWindow.h"
#include "engine/core/Notify.h"

namespace torv {

class Windowless : public StatusWindow {
public:
    // notify raises requestStop / requestExit through the engine's notification handler.
    Windowless(int inputFd, std::function<void(NotifyInfoType)> notify);
    ~Windowless() override;

    void SetStatus(const std::string&) override {}
    void SetCounter(uint32_t) override {}
    void SetCounterLabel(const std::string&) override {}
    void AddResult(const std::string&) override {}
    void SetWindowCaption(const std::string& text) override { caption = text; }
    void SetStopButton() override {}
    void UnSetStopButton() override {}
    void PollMessage() override;
    void SpecialReadString(std::string& line) override;
    bool LastLineCut() const override { return lineCut_; }
    void Idle() override;
    // Standard input is a file (a command file, as the desktop program gives it): nobody is there to
    // stop a "Wait", which would hold the run for ever.
    bool CanAnswerWait() const override { return !inputIsFile_; }
    // The run has ended (its report is complete): later SIGINT and SIGTERM are ignored rather than
    // ending the process by their default action while it shuts down.
    void EndRun();

    std::string caption;
    static constexpr size_t MaxLine = 1000;

protected:
    // With a window: a descriptor whose readability wakes a wait for input (the window's requests),
    // and the end of input (or a read error) leaves the run idle instead of ending it.
    int wakeFd_ = -1;
    bool exitAtEndOfInput_ = true;
    bool inputEnded() const { return stopReading_; }

private:
    bool fill(); // reads more input; false at end of input or error
    int fd_;
    std::function<void(NotifyInfoType)> notify_;
    std::string pending_;
    bool stopReading_ = false;
    bool eof_ = false;
    bool stopSeen_ = false;
    bool lineCut_ = false;    // the last line was longer than MaxLine
    bool discarding_ = false; // dropping the rest of such a line
    unsigned handledInts_ = 0;
    unsigned handledTerms_ = 0;
    bool ended_ = false;
    bool inputIsFile_ = false;
};

} // namespace torv
