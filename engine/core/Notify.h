#pragma once
// The notification channel between the analyses and the front end: progress counter, property
// results, stop polling and exit requests.
#include <cstdint>
#include <functional>
#include <string>

namespace torv {

enum class NotifyInfoType { incCounter, setCounter, setProp, requestStop, askStop, requestExit, doExit, quit, nil, str, card, boolean };

struct NotifyInfoRec {
    bool bool_ = false;
    std::string str;          // at most 1000 characters are kept
    uint32_t card = 0;
    const void* adr = nullptr;
    void Clear();             // ClearNotifyInfo
};

using NotifyProcType = std::function<void(NotifyInfoType)>;

} // namespace torv
