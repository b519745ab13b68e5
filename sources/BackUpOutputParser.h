// BackUpOutputParser: reads the backup tool's output as it arrives, in chunks cut anywhere,
// and finds the progress percentages and the failure lines in it. Plain value; one owner,
// one thread.
//
// Rules:
//  1. Output is split into lines at "\n" and "\r" (the tool redraws its bar with "\r").
//  2. A progress line holds "Finished"; its value is the number written just before the last
//     "%" that stands before "Finished" ("[====    ]  45% Finished" gives 45). Values above
//     100 or without digits are not progress.
//  3. A line holding "ERROR", "Backup Failed" or "Backup Aborted" marks the run as failed.
//  4. A line still being written is looked at for progress at once (its number is complete
//     once "Finished" stands there); failure marks are looked for in it when it ends.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class BackUpOutputParser {
public:
    using PercentFn = std::function<void(int percent)>;

    // Feeds the next chunk; onPercent receives every progress value found, in order (a value
    // may come twice: once while its line is drawn, once when it ends).
    void Feed(std::string_view chunk, const PercentFn& onPercent);
    // The output ended: the unterminated last line counts as a whole line.
    void Finish(const PercentFn& onPercent);
    bool Failed() const { return m_failed; }

    static std::optional<int> PercentOf(std::string_view line);
    static bool IsFailureLine(std::string_view line);

private:
    void TakeLine(std::string_view line, const PercentFn& onPercent);

    std::string m_partial;  // the line still being written
    bool m_failed = false;
};
