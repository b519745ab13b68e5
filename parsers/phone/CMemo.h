// CMemo: the notes parser. Reads the live notes and their bodies, carves deleted notes and
// bodies (overflow pages followed, as bodies are often larger than a page), joins each note to
// its body by key or, for a deleted body, by its title occurring in the body text, and
// publishes one text per note into the engine's MemoList, deleted notes first, each group
// newest first; a deleted body that no note took is a deleted note of its own. From iOS 9 the
// store is NoteStore.sqlite (gzip + protocol-buffer bodies), before it notes.sqlite (HTML).
// The bodies' text is held to a budget for the whole database (NoteTextBudget), and each text
// once: a note takes its body's text, a second note a copy within the budget; the duplicate
// tests look texts up where they lie instead of keeping copies of them. Matching titles to
// bodies is paid from a share of the scan's work (ScanLedger): the notes it did not reach keep
// their title and summary, told in the log.
// Made, run once and destroyed by the scan engine's notes step; scan worker only.
#pragma once

#include "NoteTextBudget.h"
#include "PhoneParserBase.h"
#include "RowKey.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // Whether a body of the same owner and text is listed already.
    bool BodyListed(const NoteBody& body) const;
    // The text of a body's bytes by the store's layout, within the budget; nullopt when it does
    // not decode or does not fit.
    std::optional<std::string> DecodeBody(std::string_view bytes);
    std::string NoteKey(const NoteRow& row) const;
    static size_t BodyHash(const NoteBody& body);
    void MergeAndPublish();
    void JoinBodies();
    // The body each note takes (kNoBody: none) and whether its title was cut short.
    struct Join {
        size_t body;
        bool cut;
    };
    static constexpr size_t kNoBody = size_t(-1);
    std::vector<Join> ChooseBodies();
    void GiveTexts(const std::vector<Join>& joins);

    bool m_storeLayout = true;  // NoteStore.sqlite (iOS 9 on) or notes.sqlite
    bool m_noteTable = false;   // the table being carved holds notes (else bodies)
    std::vector<NoteRow> m_notes;
    std::vector<NoteBody> m_bodies;
    SeenKeys m_noteKeys;
    std::unordered_multimap<size_t, size_t> m_bodyPlaces;  // BodyHash -> index in m_bodies
    NoteTextBudget m_budget;
    uint64_t m_heldBytes = 0;  // what the database holds, for the share of the scan's work
    std::vector<Role> m_roles;
    int32_t nOwnerIndex = -1, nBodyIndex = -1, nAltTitleIndex = -1, nKeyIndex = -1, nTitleIndex = -1,
            nTimeIndex = -1, nSummaryIndex = -1;
};
