// CAddressBook: the merge of the working lists into one contact per phone number, the split of
// full-text phone texts into numbers, and the publication into the engine's ContactList.
#include "CAddressBook.h"

#include "CScanManager.h"
#include "ResultOrder.h"
#include "TextHelpers.h"

#include <algorithm>
#include <unordered_map>

namespace {

// The first entry, in list order, with a positive record id, by that id.
template <typename Entry>
std::unordered_map<int32_t, const Entry*> FirstByRecordId(const std::vector<Entry>& entries) {
    std::unordered_map<int32_t, const Entry*> first;
    for (const Entry& e : entries)
        if (e.nRecordId > 0) first.try_emplace(e.nRecordId, &e);
    return first;
}

// Short codes that stand alone in a phone text and are never joined with their neighbour.
bool IsServiceCode(std::string_view token) {
    return token.size() == 3 && token[0] == '5' && token[1] == '5' && token[2] >= '0' && token[2] <= '9';
}

// Whether the raw token `next` writes the number `kept` again (with or without a prefix).
bool RepeatsNumber(std::string_view kept, std::string_view next) {
    if (next.size() > kept.size()) {
        // The last k characters of the longer form; k stays at least 1, so that a one-digit
        // token never counts as a repetition of every number.
        const size_t k = std::max<size_t>(1, std::min<size_t>(kept.size() - 1, 7));
        return kept.ends_with(next.substr(next.size() - k));
    }
    return kept.ends_with(next.empty() ? next : next.substr(1));
}

}  // namespace

// One forward pass over the blank-separated pieces: a number is made from its piece and the
// fragments after it, and the later forms of it that follow are passed over.
std::vector<std::string> CAddressBook::SplitPhoneTokens(std::string_view phoneText) {
    std::vector<std::string> pieces = SplitByDelimiters(phoneText, " ");
    std::vector<std::string> numbers;
    size_t next = 0;  // the first piece not taken yet
    while (next < pieces.size()) {
        std::string number = NormalizePhoneNumber(pieces[next++]);
        // A fragment of the same number: joined, then looked at again.
        while (!number.empty() && number.size() < 8 && !IsServiceCode(number) && next < pieces.size() &&
               pieces[next].find('+') == std::string::npos && number.size() + pieces[next].size() <= 12)
            number = NormalizePhoneNumber(number + pieces[next++]);
        if (number.empty()) continue;
        if (number.size() >= 8 || !IsServiceCode(number))
            while (next < pieces.size() && RepeatsNumber(number, pieces[next])) ++next;
        numbers.push_back(std::move(number));
    }
    return numbers;
}

void CAddressBook::MergeContacts() {
    if (Stopped()) return;
    SetStepCount(4);
    JoinByRecordId();
    if (!Stopped()) InferFromFullText();
    if (!Stopped()) PublishAll();
    m_phones.clear();
    m_emails.clear();
    m_persons.clear();
    m_images.clear();
    m_fullText.clear();
    m_phoneKeys.Clear();
    m_personKeys.Clear();
    m_fullTextKeys.Clear();
    AddFinishedSteps(1);
}

void CAddressBook::JoinByRecordId() {
    const auto emails = FirstByRecordId(m_emails);
    const auto persons = FirstByRecordId(m_persons);
    const auto images = FirstByRecordId(m_images);
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_phones.size());
    for (PhoneEntry& entry : m_phones) {
        if (IsStopped()) return;
        StepProgress(3);
        if (entry.nRecordId <= 0) continue;
        if (const auto e = emails.find(entry.nRecordId); e != emails.end()) entry.sEmail = e->second->sEmail;
        if (const auto p = persons.find(entry.nRecordId); p != persons.end()) {
            if (!p->second->sName.empty()) entry.sName = p->second->sName;
            else if (!p->second->sOrganization.empty()) entry.sName = p->second->sOrganization;
        }
        if (const auto im = images.find(entry.nRecordId); im != images.end() && !im->second->sPath.empty())
            entry.sImagePath = im->second->sPath;
    }
    AddFinishedSteps(1);
}

void CAddressBook::InferFromFullText() {
    // The first phone entry of each number; entries made here join the look-up.
    std::unordered_map<std::string, size_t> firstByPhone;
    for (size_t i = 0; i < m_phones.size(); ++i) firstByPhone.try_emplace(m_phones[i].sPhone, i);
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_fullText.size());
    for (const FullTextRow& row : m_fullText) {
        if (IsStopped()) return;
        StepProgress(3);
        if (!row.bDelete) continue;
        for (std::string& number : SplitPhoneTokens(row.sPhoneText)) {
            const auto found = firstByPhone.find(number);
            if (found == firstByPhone.end()) {
                firstByPhone.emplace(number, m_phones.size());
                m_phones.push_back({1, 0, std::move(number), row.sName, row.sEmail, {}});
                continue;
            }
            PhoneEntry& entry = m_phones[found->second];
            if (!entry.bDelete) continue;
            if (entry.sName.empty()) entry.sName = row.sName.empty() ? row.sOrganization : row.sName;
            if (entry.sEmail.empty()) entry.sEmail = row.sEmail;
        }
    }
    AddFinishedSteps(1);
}

void CAddressBook::PublishAll() {
    ScanNodeList<ContactNode>& contacts = Engine()->ContactList;
    SeenKeys published;
    for (const ContactNode& c : contacts) published.Insert(c.sPhone);
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_phones.size());
    for (PhoneEntry& entry : m_phones) {
        if (IsStopped()) return;
        StepProgress(3);
        if (!published.Insert(entry.sPhone)) continue;  // the first contact of a number wins
        const bool deleted = entry.bDelete != 0;
        auto node = std::make_unique<ContactNode>();
        node->bDelete = entry.bDelete;
        node->sPhone = std::move(entry.sPhone);
        node->sName = std::move(entry.sName);
        node->sEmail = std::move(entry.sEmail);
        node->sImagePath = std::move(entry.sImagePath);
        PushDeletedFirst(contacts, std::move(node), deleted);
    }
    AddFinishedSteps(1);
}
