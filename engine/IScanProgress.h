// IScanProgress: the scan sink. The scan engine calls it on the scan worker thread after each
// finished kind (OnScanResult) and while it works (OnScanProgress). The result names the
// engine's list of that kind; the sink reads it during the call and keeps no pointer into it
// (the WeChat and WhatsApp chat lists are consumed: the sink unlinks what it delivers).
#pragma once

#include <cstdint>
#include <variant>

#include "ScanNodes.h"

// The result of one kind: the engine's list of it, or nothing (a kind reported with "null",
// and the end of the scan, category code 0).
using ScanResultList = std::variant<std::monostate,
                                    ScanNodeList<MediaFileNode>*,
                                    ScanNodeList<SmsThreadNode>*,
                                    ScanNodeList<CallRecordNode>*,
                                    ScanNodeList<ContactNode>*,
                                    ScanNodeList<BookmarkNode>*,
                                    ScanNodeList<ReminderNode>*,
                                    ScanNodeList<NoteNode>*,
                                    ScanNodeList<CalendarEventNode>*,
                                    ScanNodeList<WxContactNode>*,
                                    ScanNodeList<WxChatNode>*,
                                    ScanNodeList<WaChatNode>*>;

class IScanProgress {
public:
    virtual ~IScanProgress() = default;
    // nCategory: a ScanCategory bit, or 0 once, last, when the scan is over.
    virtual void OnScanResult(uint32_t nCategory, ScanResultList result) = 0;
    // nPhase: 1 media pass, 2 reading and carving, 3 merging and publishing.
    virtual void OnScanProgress(uint32_t nCategory, int32_t nPhase, int64_t nCurrent, int64_t nTotal,
                                int32_t nFinishedSteps, int32_t nStepCount) = 0;
};
