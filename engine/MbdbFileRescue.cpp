#include "MbdbFileRescue.h"

#include "BackupFileRecord.h"

#include <algorithm>
#include <unordered_set>

namespace {

std::string_view ViewOf(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// R2: keeps the first and the last `half` of the texts added, as views.
class KeptTexts {
public:
    explicit KeptTexts(size_t cap) : m_half(std::max<size_t>(cap / 2, 1)) {
        m_first.reserve(m_half);
        m_last.reserve(m_half);
    }
    void Add(std::string_view text) {
        if (text.empty() || text.size() > MbdbReader::kMaxPathBytes) return;  // R1
        if (m_first.size() < m_half) {
            m_first.push_back(text);
        } else if (m_last.size() < m_half) {
            m_last.push_back(text);
        } else {
            m_last[m_oldest] = text;  // in place of the oldest of the last half
            m_oldest = m_oldest + 1 == m_half ? 0 : m_oldest + 1;
            m_dropped = true;
        }
    }
    // Some text was dropped to keep within the cap.
    bool Dropped() const { return m_dropped; }
    // The texts kept, each once, the longest first (R4).
    std::vector<std::string_view> Take() {
        std::vector<std::string_view> texts = std::move(m_first);
        texts.insert(texts.end(), m_last.begin(), m_last.end());
        std::sort(texts.begin(), texts.end(), [](std::string_view a, std::string_view b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
        return texts;
    }

private:
    size_t m_half;
    std::vector<std::string_view> m_first;
    std::vector<std::string_view> m_last;
    size_t m_oldest = 0;
    bool m_dropped = false;
};

// R1 in one pass over the stretch; false when a stop request ended it (R5).
bool CollectTexts(std::span<const uint8_t> stretch, KeptTexts& texts, const std::function<bool()>& stopRequested) {
    const std::string_view bytes = ViewOf(stretch);
    size_t runEnd = 0;  // a run of text is taken where it begins, once
    for (size_t at = 0; at < bytes.size(); ++at) {
        if (at % MbdbReader::kStopCheckBytes == 0 && stopRequested && stopRequested()) return false;
        // A string framed by its own big-endian u16 length. Its first byte is at most 0x10, a
        // control character, so no framed string lies inside another's text: each byte is read
        // by at most two of them.
        if (at + 2 < bytes.size()) {
            const size_t length = size_t(stretch[at]) << 8 | stretch[at + 1];
            if (length > 0 && length <= MbdbReader::kMaxPathBytes && at + 2 + length <= bytes.size()) {
                const std::string_view text = bytes.substr(at + 2, length);
                if (MbdbReader::IsText(text, length)) texts.Add(text);
            }
        }
        // The longest run of text that begins here, and it without its first character.
        if (at < runEnd) continue;
        const size_t first = MbdbReader::TextCharAt(bytes, at);
        if (first == 0) continue;
        size_t end = at + first;
        while (end < bytes.size()) {
            const size_t length = MbdbReader::TextCharAt(bytes, end);
            if (length == 0) break;
            end += length;
        }
        texts.Add(bytes.substr(at, end - at));
        texts.Add(bytes.substr(at + first, end - at - first));
        runEnd = end;
    }
    return true;
}

}  // namespace

MbdbRescue FindFilesNamedIn(std::span<const uint8_t> image, const std::vector<MbdbSkip>& skipped,
                            const std::vector<std::string_view>& domains,
                            const std::function<bool(const std::string& fileId)>& liesInBackup,
                            const std::function<bool()>& stopRequested, MbdbRescueLimits limits) {
    MbdbRescue rescue;
    std::unordered_set<std::string> foundIds;
    for (const MbdbSkip& skip : skipped) {
        if (skip.from >= skip.to || skip.to > image.size()) continue;
        KeptTexts kept(limits.maxTextsPerStretch);
        if (!CollectTexts(image.subspan(skip.from, skip.to - skip.from), kept, stopRequested)) {
            rescue.stopped = true;
            return rescue;
        }
        rescue.budgetSpent |= kept.Dropped();
        const std::vector<std::string_view> texts = kept.Take();
        rescue.textsKept += texts.size();
        std::vector<std::string_view> tried = domains;  // R3
        for (std::string_view text : texts)
            if (text.find("Domain") != std::string_view::npos && text.size() <= MbdbReader::kMaxDomainBytes &&
                std::find(domains.begin(), domains.end(), text) == domains.end())
                tried.push_back(text);
        for (std::string_view path : texts) {
            for (std::string_view domain : tried) {
                if (rescue.tries == limits.maxTries) {
                    rescue.budgetSpent = true;
                    return rescue;
                }
                if (rescue.tries++ % kStopCheckTries == 0 && stopRequested && stopRequested()) {
                    rescue.stopped = true;
                    return rescue;
                }
                std::string id = MakeBackupFileId(domain, path);
                if (foundIds.count(id) || !liesInBackup(id)) continue;
                foundIds.insert(std::move(id));
                rescue.found.push_back({std::string(domain), std::string(path)});
            }
        }
    }
    return rescue;
}
