#include "MbdbFileRescue.h"

#include "BackupFileRecord.h"

#include <set>

namespace {

// The length of the UTF-8 character of text at `at` (R1), 0 when none begins there.
size_t TextCharAt(std::span<const uint8_t> bytes, size_t at) {
    for (size_t length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
        const std::string_view one(reinterpret_cast<const char*>(bytes.data() + at), length);
        if (MbdbReader::IsText(one, length)) return length;
    }
    return 0;
}

// R1: the texts of one stretch.
std::set<std::string> TextsOf(std::span<const uint8_t> stretch) {
    std::set<std::string> texts;
    auto add = [&](std::span<const uint8_t> bytes) {
        if (!bytes.empty() && bytes.size() <= MbdbReader::kMaxPathBytes)
            texts.emplace(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    // Strings framed by their own big-endian u16 length.
    for (size_t at = 0; at + 2 < stretch.size(); ++at) {
        const size_t length = size_t(stretch[at]) << 8 | stretch[at + 1];
        if (length == 0 || length > MbdbReader::kMaxPathBytes || at + 2 + length > stretch.size()) continue;
        const auto bytes = stretch.subspan(at + 2, length);
        if (MbdbReader::IsText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, length)) add(bytes);
    }
    // Longest runs of text, and each without its first character.
    for (size_t at = 0; at < stretch.size();) {
        size_t end = at;
        size_t firstChar = 0;
        while (end < stretch.size()) {
            const size_t length = TextCharAt(stretch, end);
            if (length == 0) break;
            if (end == at) firstChar = length;
            end += length;
        }
        if (end == at) {
            ++at;
            continue;
        }
        add(stretch.subspan(at, end - at));
        add(stretch.subspan(at + firstChar, end - at - firstChar));
        at = end;
    }
    return texts;
}

}  // namespace

MbdbRescue FindFilesNamedIn(std::span<const uint8_t> image, const std::vector<MbdbSkip>& skipped,
                            const std::vector<std::string_view>& domains,
                            const std::function<bool(const std::string& fileId)>& liesInBackup, size_t maxTries) {
    MbdbRescue rescue;
    std::set<std::string> foundIds;
    size_t tries = 0;
    for (const MbdbSkip& skip : skipped) {
        if (skip.from >= skip.to || skip.to > image.size()) continue;
        const std::set<std::string> texts = TextsOf(image.subspan(skip.from, skip.to - skip.from));
        std::set<std::string_view> tried(domains.begin(), domains.end());  // R2
        for (const std::string& text : texts)
            if (text.find("Domain") != std::string::npos && text.size() <= MbdbReader::kMaxDomainBytes)
                tried.insert(text);
        for (const std::string& path : texts) {
            for (std::string_view domain : tried) {
                if (tries++ == maxTries) {
                    rescue.budgetSpent = true;
                    return rescue;
                }
                std::string id = MakeBackupFileId(domain, path);
                if (foundIds.count(id) || !liesInBackup(id)) continue;
                foundIds.insert(std::move(id));
                rescue.found.push_back({std::string(domain), path});
            }
        }
    }
    return rescue;
}
