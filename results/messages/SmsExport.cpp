/*
 * Saves message conversations as CSV. RecoryData makes the folder, opens a file for each
 * conversation and passes the messages that isExported accepts through Row. With no conversations
 * it returns before the folder is made, so no empty folder is left behind.
 */
#include "SmsExport.h"

#include "CsvFile.h"
#include "ExportEach.h"
#include "NSLanguage.h"
#include "SaveRun.h"

QStringList SmsExport::Row(const NSSMSHeadData& conversation, const NSSMSData& message) {
    // Any non-zero alignment takes the sent text; RecoryData filters with isExported first, so
    // from there only 0 and 1 arrive.
    return {CsvFile::Text(conversation.Phone, Localized("Unknown")),
            CsvFile::Text(conversation.Name),
            CsvFile::Text(message.Time, QStringLiteral(" ")),
            message.Alignment != 0 ? Localized("SMSState2") : Localized("SMSState1"),
            CsvFile::DeletedText(message.bDelete),
            CsvFile::Text(message.Content, QStringLiteral(" "))};
}

void SmsExport::RecoryData(SaveRun& run) {
    if (m_conversations.empty()) return;
    const SaveFolder folder = run.MakeFolder(run.Folder(), Localized("SMS"));
    if (!folder.IsOpen()) return;
    ExportEach(run, m_conversations.size(), [&](size_t i) {
        const NSSMSHeadData& conversation = *m_conversations[i];
        const QString name = CsvFile::Text(conversation.Phone, Localized("Unknown")) + QStringLiteral(".csv");
        auto csv = CsvFile::Create(run, folder, name, QStringLiteral("SMSDataStruct"));
        // Ends only this conversation's turn, not the whole of RecoryData.
        if (!csv) return;
        for (const auto& message : conversation.SMSDataList)
            if (message && isExported(*message)) csv->WriteRow(Row(conversation, *message));
        csv->Close();
    });
}
