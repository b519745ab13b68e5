// WxContactsExport: the frozen export of the WeChat contacts view. Everything ticked: one CSV
// file named by the localised "WXAddressBook" key holding every contact entry of every account.
// A partial selection: one file per account nickname, "WXAddressBook(nickname)", holding that
// nickname's ticked contacts in ticking order (nicknames in order of their first ticked contact;
// a contact without one is filed under the localised "Unknown"). Names go through the save's
// sanitiser; a stop ends the export before the next contact or file. Made on the main thread;
// RecoryData runs on the save thread and reads only the immutable contacts.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "NSWxChatAddressBookModel.h"
#include "RecoryExport.h"

class WxContactsExport : public RecoryExport {
public:
    using Contacts = std::vector<std::shared_ptr<const NSWxChatAddressBookModel>>;

    // `everything`: the contacts are the full lists (one file); else the ticked ones.
    WxContactsExport(Contacts contacts, bool everything);

    void RecoryData(SaveRun& run) override;

    // The file name (without ".csv") of one account's ticked contacts.
    static QString AccountFileName(const std::string& accountNickname);

private:
    // One file; false when the save was stopped.
    static bool SaveData(SaveRun& run, const Contacts& contacts, const QString& name);

    Contacts m_contacts;
    bool m_everything;
};
