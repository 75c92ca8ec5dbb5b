#pragma once

// A recording stand-in for the main window's side of the page editor's WM_SRC_ messages:
// every message is kept in arrival order, a sent WM_SRC_RELEASE is answered from
// `releaseResult`, and `onMessage` lets a test act as the main window does (calling back into
// the editor while a sent message runs). Posted messages arrive from the event loop: flush it
// (QCoreApplication::processEvents) before reading them.

#include "editor/src_messages.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class RecordingSrcHost : public TSrcWindowHost {
public:
    struct Message {
        std::uint32_t message = 0;
        std::intptr_t wParam = 0;
        std::intptr_t lParam = 0;
        bool operator==(const Message&) const = default;
    };

    std::intptr_t SrcMessage(std::uint32_t message, std::intptr_t wParam, std::intptr_t lParam) override;

    std::vector<Message> messages;
    std::intptr_t releaseResult = 0;
    std::function<void(const Message&)> onMessage;

    // "SELECTION(1,2) MOVING(1,0) ..." for compact assertions.
    QString Trace() const;
    void Clear() { messages.clear(); }
};
