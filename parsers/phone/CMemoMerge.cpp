// CMemo: joining notes to their bodies and publishing them.
#include "CMemo.h"

#include "CScanManager.h"
#include "EngineLog.h"
#include "ResultOrder.h"
#include "SubstringIndex.h"

#include <unordered_map>
#include <unordered_set>

namespace {

// The ellipsis (U+2026) that ends a title the phone cut short.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Texts, or times with texts, seen so far: views of texts that lie elsewhere (in the published
// nodes), so that no text is held a second time for the test.
struct TimedText {
    int64_t time;
    std::string_view text;
    bool operator==(const TimedText&) const = default;
};
struct TimedTextHash {
    size_t operator()(const TimedText& t) const {
        return std::hash<std::string_view>{}(t.text) * 31 + std::hash<int64_t>{}(t.time);
    }
};

}  // namespace

// Each note takes the first body, in body order, that either is live with the note's body key
// (and contains the title) or is deleted and contains the title. Live bodies come before carved
// ones, so a live body with the key, when there is one, decides. The searches are paid from a
// share of the scan's work: once it is spent, the notes left take no body (they keep their
// title and summary), told in the log.
std::vector<CMemo::Join> CMemo::ChooseBodies() {
    ScanLedger::WorkShare work(Engine()->Ledger(), m_heldBytes);
    std::unordered_map<int32_t, size_t> liveByKey;
    SubstringIndex deletedTexts(work);
    std::vector<size_t> deletedBodies;
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        const NoteBody& b = m_bodies[i];
        if (b.bDelete) {
            deletedTexts.Add(b.sText);
            deletedBodies.push_back(i);
        } else {
            liveByKey.try_emplace(b.nKey, i);
        }
    }
    const size_t firstDeleted = deletedBodies.empty() ? m_bodies.size() : deletedBodies.front();
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_notes.size());
    std::vector<Join> joins;
    joins.reserve(m_notes.size());
    size_t unmatched = 0;  // notes the share did not reach
    for (NoteRow& note : m_notes) {
        if (IsStopped()) break;
        StepProgress(3);
        Join join{kNoBody, false};
        if (note.sTitle.size() >= 4 && note.sTitle.ends_with(kEllipsis)) {
            note.sTitle.resize(note.sTitle.size() - kEllipsis.size());
            join.cut = true;
        }
        const auto live = liveByKey.find(note.nBodyKey);
        const size_t liveAt = live != liveByKey.end() ? live->second : m_bodies.size();
        if (work.Spent()) {
            ++unmatched;
        } else if (liveAt < firstDeleted) {
            // Bodies are listed live first, so the live body of the key comes first.
            const auto holds = SubstringIndex::Holds(m_bodies[liveAt].sText, note.sTitle, work);
            unmatched += !holds;
            if (holds && *holds) join.body = liveAt;
        } else {
            // A title must not be empty to match (an empty one is in every text).
            const SubstringIndex::Answer found = deletedTexts.FirstContaining(note.sTitle);
            unmatched += found.unanswered;
            if (found.text) join.body = deletedBodies[*found.text];
        }
        joins.push_back(join);
    }
    if (unmatched > 0)
        EngineLog(std::string(StoreLayout() ? "NoteStore.sqlite" : "notes.sqlite") +
                  ": matching the titles of notes to their bodies ran past its share of the scan's work (" +
                  std::to_string(work.Steps()) + " steps, the work the database's " + std::to_string(m_heldBytes) +
                  " bytes call for and a part of the scan's common budget); the " + std::to_string(unmatched) +
                  " notes it did not reach keep their title and summary");
    return joins;
}

// A body's text goes to the first note that took it; each later note that took it gets a copy
// while the budget holds one, else (as a note without a body) its title and summary. A body
// given away is left empty, so it is not published again on its own.
void CMemo::GiveTexts(const std::vector<Join>& joins) {
    std::vector<size_t> firstTaker(m_bodies.size(), kNoBody);
    for (size_t i = 0; i < joins.size(); ++i)
        if (joins[i].body != kNoBody && firstTaker[joins[i].body] == kNoBody) firstTaker[joins[i].body] = i;
    for (size_t i = 0; i < m_notes.size(); ++i) {
        NoteRow& note = m_notes[i];
        const Join join = i < joins.size() ? joins[i] : Join{kNoBody, false};
        if (join.body != kNoBody && firstTaker[join.body] != i) {
            const std::string& text = m_bodies[join.body].sText;
            if (m_budget.Take(text.size())) {
                note.sText = text;
                continue;
            }
            m_budget.PassOverCopy();
        }
        if (join.body == kNoBody || firstTaker[join.body] != i)
            note.sText = join.cut ? note.sTitle + note.sSummary : note.sTitle + "\n" + note.sSummary;
    }
    for (size_t b = 0; b < m_bodies.size(); ++b) {
        if (firstTaker[b] == kNoBody) continue;
        m_notes[firstTaker[b]].sText = std::move(m_bodies[b].sText);
        m_bodies[b].sText.clear();
    }
}

void CMemo::JoinBodies() { GiveTexts(ChooseBodies()); }

void CMemo::MergeAndPublish() {
    if (Stopped()) return;
    SetStepCount(4);
    JoinBodies();
    ScanNodeList<NoteNode>& notes = Engine()->MemoList;
    // Views of the listed nodes' texts, which stay where they are while the nodes live.
    std::unordered_set<TimedText, TimedTextHash> published;
    for (const NoteNode& n : notes) published.insert({n.lDataTime, n.sText});
    NewestFirstBatch<NoteNode> batch;
    for (NoteRow& note : m_notes) {
        if (IsStopped()) break;
        if (published.count({note.lTime, note.sText})) continue;
        auto node = std::make_unique<NoteNode>();
        node->bDelete = note.bDelete;
        node->sText = std::move(note.sText);
        node->lDataTime = note.lTime;
        published.insert({node->lDataTime, node->sText});
        batch.Add(std::move(node), {note.bDelete != 0, note.lTime});
    }
    batch.MergeInto(notes, [](const NoteNode& n) { return OrderKey{n.bDelete != 0, n.lDataTime}; });
    AddFinishedSteps(1);

    // Deleted bodies that gave no note its text are deleted notes of their own, without time.
    std::unordered_set<std::string_view> texts;
    for (const NoteNode& n : notes) texts.insert(n.sText);
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_bodies.size());
    for (NoteBody& body : m_bodies) {
        if (IsStopped()) break;
        StepProgress(3);
        if (!body.bDelete || body.sText.empty() || texts.count(body.sText)) continue;
        auto node = std::make_unique<NoteNode>();
        node->bDelete = 1;
        node->sText = std::move(body.sText);
        texts.insert(node->sText);
        notes.PushFront(std::move(node));
    }
    AddFinishedSteps(1);
    m_notes.clear();
    m_bodies.clear();
    m_noteKeys.Clear();
    m_bodyPlaces.clear();
    AddFinishedSteps(1);
}
