#pragma once
// What the command loop needs from the status window: status texts, the counter, the result list,
// the Stop button, message polling and the reading of command lines.
#include <cstdint>
#include <string>

namespace torv {

class StatusWindow {
public:
    virtual ~StatusWindow() = default;
    virtual void SetStatus(const std::string& text) = 0;
    virtual void SetCounter(uint32_t n) = 0;
    virtual void SetCounterLabel(const std::string& text) = 0;
    virtual void AddResult(const std::string& text) = 0;
    virtual void SetWindowCaption(const std::string& text) = 0;
    virtual void SetStopButton() = 0;
    virtual void UnSetStopButton() = 0;
    // Handles what is pending (window messages, signals); may raise requestStop or requestExit.
    virtual void PollMessage() = 0;
    // The next non-empty command line; an empty line when input has ended.
    virtual void SpecialReadString(std::string& line) = 0;
    // The last line read was longer than the line buffer; what did not fit was dropped.
    virtual bool LastLineCut() const { return false; }
    // Blocks briefly while waiting for something to happen ("Wait").
    virtual void Idle() = 0;
    // Whether anybody can end a "Wait" (press Stop or OK); when nobody can, "Wait" ends at once.
    virtual bool CanAnswerWait() const { return true; }
    // The OK button ("Next step") that the in-process interpreter's "Wait" enables.
    virtual void SetOKButton() {}
    virtual void UnSetOKButton() {}
};

} // namespace torv
