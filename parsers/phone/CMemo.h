// CMemo: the notes parser. Reads the live notes and their bodies, carves deleted notes and
// bodies (overflow pages followed, as bodies are often larger than a page), joins each note to
// its body by key or, for a deleted body, by its title occurring in the body text, and
// publishes one text per note into the engine's MemoList, deleted notes first, each group
// newest first; a deleted body that no note took is a deleted note of its own. From iOS 9 the
// store is NoteStore.sqlite (gzip + protocol-buffer bodies), before it notes.sqlite (HTML).
// Made, run once and destroyed by the scan engine's notes step; scan worker only.
#pragma once

#include "PhoneParserBase.h"
#include "RowKey.h"

#include <string>
#include <vector>

class CMemo : public PhoneParserBase {
public:
    explicit CMemo(CScanManager* engine);

    // The whole parse; false when stopped, without an engine or manifest, or when the notes
    // database does not open.
    bool Run();

protected:
    bool BindColumns() override;
    bool OnRecordRecovered(CarvedRecord& record, int64_t rowid) override;
    bool AcceptColumn(int32_t index, uint32_t kind, CarvedValue& value, uint32_t size) override;

private:
    struct NoteRow {
        uint8_t bDelete = 0;
        int32_t nBodyKey = 0;  // ZNOTEDATA or ZBODY
        std::string sText;     // filled by the merge
        int64_t lTime = 0;     // Unix seconds
        std::string sTitle;
        std::string sSummary;
    };
    struct NoteBody {
        uint8_t bDelete = 0;
        int32_t nKey = 0;  // Z_PK; 0 for a carved body
        std::string sText;
        int32_t nOwner = 0;  // ZNOTE or ZOWNER
    };
    enum class Role { Other, Date, OptionalDate, Marked, NonZero, OptionalNonZero, Title, OptionalTitle,
                      OptionalText, Uuid, NoteData, HtmlContent };

    bool StoreLayout() const { return m_storeLayout; }
    void ReadLive();
    void ReadNotes();
    void ReadNoteBodies();
    void ReadCloudNotes();
    void ReadNoteData();
    void RecoverDeleted();
    bool AddRecoveredNote(const CarvedRecord& record);
    bool AddRecoveredBody(const CarvedRecord& record);
    void ListNote(NoteRow row);
    void ListBody(NoteBody body);
    std::string NoteKey(const NoteRow& row) const;
    static std::string BodyKey(const NoteBody& body);
    void MergeAndPublish();
    void JoinBodies();

    bool m_storeLayout = true;  // NoteStore.sqlite (iOS 9 on) or notes.sqlite
    bool m_noteTable = false;   // the table being carved holds notes (else bodies)
    std::vector<NoteRow> m_notes;
    std::vector<NoteBody> m_bodies;
    SeenKeys m_noteKeys, m_bodyKeys;
    std::vector<Role> m_roles;
    int32_t nOwnerIndex = -1, nBodyIndex = -1, nAltTitleIndex = -1, nKeyIndex = -1, nTitleIndex = -1,
            nTimeIndex = -1, nSummaryIndex = -1;
};
