/*
 * Saves contacts as CSV files directly in the chosen folder: one file for everything, or one per
 * account nickname for ticked contacts. RecoryData forms the groups, and SaveData writes one file
 * and tells whether to go on with the next.
 */
#include "WxContactsExport.h"

#include "CsvFile.h"
#include "ExportEach.h"
#include "NSLanguage.h"
#include "SaveRun.h"
#include "WxContactColumns.h"

WxContactsExport::WxContactsExport(Contacts contacts, bool everything)
    : m_contacts(std::move(contacts)), m_everything(everything) {}

QString WxContactsExport::AccountFileName(const std::string& accountNickname) {
    return QStringLiteral("%1(%2)").arg(Localized("WXAddressBook"), CsvFile::Text(accountNickname, Localized("Unknown")));
}

void WxContactsExport::RecoryData(SaveRun& run) {
    if (m_contacts.empty()) return;
    if (m_everything) {
        SaveData(run, m_contacts, Localized("WXAddressBook"));
        return;
    }
    // The ticked contacts by account nickname, nicknames in order of first appearance.
    std::vector<std::pair<std::string, Contacts>> byAccount;
    // Contacts of accounts B, A, B give a file for B with two rows, then one for A. Accounts with
    // the same nickname share a file.
    for (const auto& c : m_contacts) {
        auto it = std::find_if(byAccount.begin(), byAccount.end(), [&](const auto& e) { return e.first == c->Account; });
        // Takes the iterator that insert returns, since growing the vector can invalidate the
        // earlier one.
        if (it == byAccount.end()) it = byAccount.insert(byAccount.end(), {c->Account, {}});
        it->second.push_back(c);
    }
    for (const auto& [nickname, contacts] : byAccount)
        if (!SaveData(run, contacts, AccountFileName(nickname))) return;
}

bool WxContactsExport::SaveData(SaveRun& run, const Contacts& contacts, const QString& name) {
    if (run.isStopSave()) return false;  // checked between files too: a stopped save opens none
    auto csv = CsvFile::Create(run, run.Folder(), name + QStringLiteral(".csv"), QStringLiteral("WXAddressBookDataStruct"));
    if (!csv) return true;  // counted by the save; the next account's file is still tried
    const bool whole = ExportEach(run, contacts.size(), [&](size_t i) { csv->WriteRow(WxContactColumns::Row(*contacts[i])); });
    // Reached after a stop too, so the rows already written are kept in a closed file.
    csv->Close();
    return whole;
}
