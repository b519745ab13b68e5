// CMemo: joining notes to their bodies and publishing them.
#include "CMemo.h"

#include "CScanManager.h"
#include "ResultOrder.h"
#include "SubstringIndex.h"

#include <unordered_map>

namespace {

// The ellipsis (U+2026) that ends a title the phone cut short.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

}  // namespace

// Each note takes its text from the first body, in body order, that either is live with the
// note's body key (and contains the title) or is deleted and contains the title. Live bodies
// come before carved ones, so a live body with the key, when there is one, decides.
void CMemo::JoinBodies() {
    std::unordered_map<int32_t, size_t> liveByKey;
    SubstringIndex deletedTexts;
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
    for (NoteRow& note : m_notes) {
        if (IsStopped()) return;
        StepProgress(3);
        bool cut = false;
        if (note.sTitle.size() >= 4 && note.sTitle.ends_with(kEllipsis)) {
            note.sTitle.resize(note.sTitle.size() - kEllipsis.size());
            cut = true;
        }
        const NoteBody* body = nullptr;
        const auto live = liveByKey.find(note.nBodyKey);
        const size_t liveAt = live != liveByKey.end() ? live->second : m_bodies.size();
        if (liveAt < firstDeleted) {
            // Bodies are listed live first, so the live body of the key comes first.
            if (m_bodies[liveAt].sText.find(note.sTitle) != std::string::npos) body = &m_bodies[liveAt];
        } else if (const auto found = deletedTexts.FirstContaining(note.sTitle)) {
            // A title must not be empty to match (an empty one is in every text).
            body = &m_bodies[deletedBodies[*found]];
        }
        if (body) note.sText = body->sText;
        else note.sText = cut ? note.sTitle + note.sSummary : note.sTitle + "\n" + note.sSummary;
    }
}

void CMemo::MergeAndPublish() {
    if (Stopped()) return;
    SetStepCount(4);
    JoinBodies();
    ScanNodeList<NoteNode>& notes = Engine()->MemoList;
    auto keyOf = [](int64_t time, std::string_view text) { return RowKey().Add(time).Add(text).Take(); };
    SeenKeys published;
    for (const NoteNode& n : notes) published.Insert(keyOf(n.lDataTime, n.sText));
    NewestFirstBatch<NoteNode> batch;
    for (NoteRow& note : m_notes) {
        if (IsStopped()) break;
        if (!published.Insert(keyOf(note.lTime, note.sText))) continue;
        auto node = std::make_unique<NoteNode>();
        node->bDelete = note.bDelete;
        node->sText = std::move(note.sText);
        node->lDataTime = note.lTime;
        batch.Add(std::move(node), {note.bDelete != 0, note.lTime});
    }
    batch.MergeInto(notes, [](const NoteNode& n) { return OrderKey{n.bDelete != 0, n.lDataTime}; });
    AddFinishedSteps(1);

    // Deleted bodies that gave no note its text are deleted notes of their own, without time.
    SeenKeys texts;
    for (const NoteNode& n : notes) texts.Insert(n.sText);
    nProgressPos = 0;
    nProgressTotal = static_cast<int32_t>(m_bodies.size());
    for (NoteBody& body : m_bodies) {
        if (IsStopped()) break;
        StepProgress(3);
        if (!body.bDelete || body.sText.empty() || !texts.Insert(body.sText)) continue;
        auto node = std::make_unique<NoteNode>();
        node->bDelete = 1;
        node->sText = std::move(body.sText);
        notes.PushFront(std::move(node));
    }
    AddFinishedSteps(1);
    m_notes.clear();
    m_bodies.clear();
    m_noteKeys.Clear();
    m_bodyKeys.Clear();
    AddFinishedSteps(1);
}
