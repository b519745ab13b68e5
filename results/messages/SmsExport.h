// SmsExport: the frozen export of the messages view: the ticked conversations (whole, as
// delivered), written into a new folder named by the localised "SMS" key as one CSV file per
// conversation, named by its address. Made on the main thread; RecoryData runs on the save
// thread and reads only the immutable conversations.
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "NSSMSHeadData.h"
#include "RecoryExport.h"

class SmsExport : public RecoryExport {
public:
    explicit SmsExport(std::vector<std::shared_ptr<const NSSMSHeadData>> conversations)
        : m_conversations(std::move(conversations)) {}

    void RecoryData(SaveRun& run) override;

    // The CSV fields of one message of a conversation.
    static QStringList Row(const NSSMSHeadData& conversation, const NSSMSData& message);
    // Messages of any other alignment than received (0) and sent (1) are notes and not exported.
    static bool isExported(const NSSMSData& message) { return message.Alignment == 0 || message.Alignment == 1; }

private:
    std::vector<std::shared_ptr<const NSSMSHeadData>> m_conversations;
};
