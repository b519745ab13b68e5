/*
 * Surveys the b-trees of one database page by page and, when the survey finds damage or the caller
 * forces it, has a copy rebuilt from the rows that can be read and logs what was lost. Check is
 * the common path: schema entries, survey, page lists for the carver, rebuild, log.
 * SurveyTreeShapes runs a lighter survey that ends in row counts and makes no copy. DatabaseChecks
 * keeps finished results by path, with forced rebuilds apart from plain checks.
 */
#include "DatabaseCheck.h"

#include "DatabaseRebuild.h"
#include "EngineLog.h"
#include "PageSurvey.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>
#include <unistd.h>

namespace {

// At most this many lines tell what was passed over in one database; one more says how many
// were left untold.
constexpr size_t kMaxDamageLines = 12;

// The lower bound is exclusive and the upper inclusive: after 10 and upTo 20 give "its rows after
// rowid 10 up to rowid 20". A bound that is not set means the table's own end on that side.
std::string KeysLost(const KeyRange& keys) {
    const std::string from = keys.after ? "after rowid " + std::to_string(*keys.after) : "from the first";
    const std::string to = keys.upTo ? " up to rowid " + std::to_string(*keys.upTo) : " to the last";
    return "; its rows " + from + to + " cannot be reached there";
}

std::string Pages(size_t count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }
std::string Rows(size_t count) { return std::to_string(count) + (count == 1 ? " row" : " rows"); }

// A new file name in the folder; empty when none can be made.
std::filesystem::path NewCopyPath(const std::filesystem::path& folder) {
    std::string pattern = (folder / "rebuilt-XXXXXX.sqlite").string();
    // The 7 is the length of ".sqlite", the suffix mkstemps leaves alone while it replaces the X's
    // in place. It also creates the file, empty, so the name stays taken after the descriptor is
    // closed.
    const int fd = mkstemps(pattern.data(), 7);
    if (fd < 0) return {};
    close(fd);
    return pattern;
}

// Puts the database's name before every line without a separator, so the texts handed to it begin
// with their own ": " or ", ". Only Damage is counted against kMaxDamageLines; Line always writes.
class DamageLog {
public:
    explicit DamageLog(std::string name) : m_name(std::move(name)) {}
    // The count comes when the log goes out of scope, so it is the last line about the database:
    // 15 damages give 12 lines and, at the end, "3 more damaged places".
    ~DamageLog() {
        if (m_untold > 0)
            EngineLog(m_name + ": " + std::to_string(m_untold) + " more damaged places are passed over");
    }
    void Line(const std::string& text) { EngineLog(m_name + text); }
    void Damage(const std::string& text) {
        if (m_told < kMaxDamageLines) {
            ++m_told;
            Line(text);
        } else {
            ++m_untold;
        }
    }

private:
    std::string m_name;
    size_t m_told = 0, m_untold = 0;
};

// Adds up the cells listed under each page: two pages with 3 and 4 cells give 7.
size_t CellsIn(const std::map<uint32_t, std::vector<uint16_t>>& cells) {
    size_t count = 0;
    for (const auto& [page, of] : cells) count += of.size();
    return count;
}

// Gives one reason, the first that applies in this order; a page number of 0 means that the reason
// was not found, as SQLite numbers pages from 1. When none of them is set, what is left is the
// difference between the header's count and the pages the list names.
std::string FreeListLost(const FreeListCount& list) {
    if (list.namedTwice != 0)
        return "whose free list is lost (it names page " + std::to_string(list.namedTwice) + " twice)";
    if (list.treePage != 0)
        return "whose free list is lost (it names page " + std::to_string(list.treePage) +
               ", which a b-tree or an overflow chain holds)";
    if (list.spansLost != 0)
        return "whose free list is lost (it names page " + std::to_string(list.spansLost) +
               ", in a gap of whose keys lie those of page " + std::to_string(list.olderPage) +
               ", which it does not name)";
    if (list.outsidePlaces != 0)
        return "whose free list is lost (it does not name page " + std::to_string(list.outsidePlaces) +
               ", whose keys lie outside every range of keys its table lost: a page it freed)";
    if (list.mapTreePage != 0)
        return "whose free list is lost (it names page " + std::to_string(list.mapTreePage) +
               ", which the pointer map gives as a page of a b-tree)";
    if (list.mapFreePage != 0)
        return "whose free list is lost (it does not name page " + std::to_string(list.mapFreePage) +
               ", which the pointer map gives as free)";
    return "whose free list is lost (the database header counts " + std::to_string(list.counted) +
           " free pages; the list names " + std::to_string(list.named) + ")";
}

// "its index X, whole," or "its indexes X and Y, whole,".
std::string WholeIndexes(const std::vector<std::string>& names) {
    std::string list;
    // The last name is joined by "and", those between by commas: a, b and c give "its indexes a, b
    // and c, whole,". A single name takes neither, since i == 0 is tested first.
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return (names.size() == 1 ? "its index " : "its indexes ") + list + ", whole,";
}

// What the log says of how a table's rows that its walk did not read were judged.
void TellJudgedRows(DamageLog& log, const std::string& what, const SurveyedTree& tree,
                    const FreeListCount& list) {
    const std::string index = WholeIndexes(tree.wholeIndexes);
    // What the indexes say, the verb as many as they are.
    auto indexSays = [&](std::string_view one, std::string_view several) {
        return index + " " + std::string(tree.wholeIndexes.size() > 1 ? several : one);
    };
    // The same evidence is quoted for adopted pages and for misplaced rows. When neither an index
    // nor a whole free list decided, the keys did, and the text then adds why the free list could
    // not be used.
    const std::string witness = tree.witness == RowWitness::kIndex ? indexSays("names them", "name them")
                                : tree.witness == RowWitness::kFreeList
                                    ? "its free list is whole: no page of it was freed"
                                    : "their keys lie in a range of keys it lost, " + FreeListLost(list);
    if (!tree.adoptedLeaves.empty())
        log.Line(what + Pages(tree.adoptedLeaves.size()) + " that its b-tree no longer reaches " +
                 (tree.adoptedLeaves.size() == 1 ? "holds its rows; it is" : "hold its rows; they are") +
                 " read again (" + witness + ")");
    if (const size_t misplaced = CellsIn(tree.misplacedRows))
        log.Line(what + Rows(misplaced) +
                 " whose keys lie outside the range their page's link gives, or do not rise, " +
                 (misplaced == 1 ? "is read as its row (" : "are read as its rows (") + witness + ")");
    // Unlike the adopted leaves, these pages are not added to the tree's leaves in KeepTreePages:
    // their rows count as deleted. The two bracketed counts are parts of the total and are left
    // out when zero.
    if (!tree.freedLeaves.empty())
        log.Line(
            what + Pages(tree.freedLeaves.size()) + " that no b-tree reaches " +
            (tree.freedLeaves.size() == 1 ? "holds" : "hold") + " rows of its columns " +
            (tree.witness == RowWitness::kIndex ? "that " + indexSays("does not name", "do not name") + ": rows it deleted"
             : tree.witness == RowWitness::kKeys
                 ? "whose keys lie outside every range of keys it lost that such a page may fill: pages it "
                   "freed, " + FreeListLost(list)
                 : "that it holds already, or whose keys lie outside every range of keys it lost that such a "
                   "page may fill") +
            (tree.freedByPointerMap
                 ? " (its pointer map gives " + std::to_string(tree.freedByPointerMap) + " of them as free)"
                 : "") +
            (tree.freedInGap ? " (" + std::to_string(tree.freedInGap) +
                                   " of them in a gap of the keys of a page the free list names: rows deleted from it)"
                             : "") +
            "; their rows are carved as deleted");
    if (!tree.olderCopies.empty())
        log.Line(what + Pages(tree.olderCopies.size()) + " that the free list names " +
                 (tree.olderCopies.size() == 1 ? "holds" : "hold") + " rows that " +
                 indexSays("names", "name") + ", but also an older version of a row read live elsewhere: " +
                 (tree.olderCopies.size() == 1 ? "an older copy; its" : "older copies; their") +
                 " rows are carved as deleted");
    if (!tree.setAside.empty())
        log.Line(what + Pages(tree.setAside.size()) + " set aside on no witness (a gap in the keys of another page, " +
                 "the nearness of its keys, a version no witness chose, an older version of a page a link " +
                 "reaches) " + (tree.setAside.size() == 1 ? "gives its" : "give their") +
                 " rows as deleted rows, also where a row of the same key is read live");
    // The cells counted here are those KeepTreePages passes on as carvedCells, so the log and the
    // carver speak of the same rows.
    if (const size_t carved = CellsIn(tree.carvedCells))
        log.Line(what + Rows(carved) + " on its pages " + (carved == 1 ? "holds" : "hold") +
                 " none of its live rows (" +
                 (tree.witness == RowWitness::kIndex
                      ? indexSays("does not name them", "do not name them") + ", or they are read already"
                      : "they are read already, or their keys lie outside the rows read around them") +
                 "); they are carved as deleted");
}

void TellDamage(const DatabaseCheckInput& input, const std::vector<SchemaEntry>& schema,
                const std::vector<SurveyTree>& trees, const PageSurvey& survey, const RebuildReport& rebuilt) {
    // Lives for the whole function, so the limit on damage lines is shared by all trees of the
    // database and not counted anew for each.
    DamageLog log(input.name);
    // A copy a reader needed, of a database whose pages are whole, says why.
    const std::string why = survey.Damaged() || input.reason.empty() ? " is damaged" : ": " + input.reason;
    if (rebuilt.made)
        log.Line(why + "; its rows are read from a copy rebuilt from every row that can be read");
    else
        log.Line(why + "; a copy of every row that can be read cannot be made (" + rebuilt.problem +
                 "); it is read as far as SQLite reads it");
    // The survey keeps its trees in the order they were given, so one number t serves both lists;
    // the tree at 0 is the schema table's own.
    for (size_t t = 0; t < trees.size(); ++t) {
        const SurveyedTree& tree = survey.Trees()[t];
        const std::string what = (trees[t].indexShaped ? ", index " : ", table ") + trees[t].name + ": ";
        // A range of rowids is told only for a table's damage that counts no cells; an index has
        // no such range to give.
        for (const SurveyDamage& damage : tree.damage)
            log.Damage(what + damage.what + (damage.cells == 0 && !trees[t].indexShaped ? KeysLost(damage.keys) : ""));
        for (const std::string& note : tree.notes) log.Damage(what + note);
        TellJudgedRows(log, what, tree, survey.FreeList());
    }
    // The schema table's rows are its definitions, as SQLite read them: pages of it that are
    // lost take the tables they defined with them.
    const bool schemaDamaged = survey.Trees().front().lostPages;
    // Decides how much the lost schema pages cost: with no table entry left nothing can be read or
    // carved by its columns, otherwise only the tables defined on those pages are gone.
    const bool noTable = std::none_of(schema.begin(), schema.end(), [](const SchemaEntry& e) { return e.type == "table"; });
    if (schemaDamaged && noTable)
        log.Line(": its schema is lost with those pages: no table of it is known, so none is read and no row of it is carved");
    else if (schemaDamaged)
        log.Line(": the definitions that stood on the schema's lost pages are lost: their tables are neither read nor carved");
    for (const std::string& note : survey.Notes()) log.Line(": " + note);
    if (!survey.UnclaimedLeaves().empty())
        log.Line(": " + Pages(survey.UnclaimedLeaves().size()) + " that no b-tree reaches hold rows of " +
                 (schemaDamaged && noTable ? "tables whose definitions are lost; they are neither read nor carved"
                                           : "no one table; their rows are carved as free space is"));
    // What follows describes the copy; when there is none, the first line has already given the
    // problem.
    if (!rebuilt.made) return;
    for (const RebuiltTable& table : rebuilt.tables) {
        // A negative number means that the table has no surveyed tree, and it would be no valid
        // place in the list.
        if (table.tree < 0) continue;
        const SurveyedTree& tree = survey.Trees()[size_t(table.tree)];
        // Rows are counted out only for tables the survey found something wrong with; an unharmed
        // table gets no line.
        if (tree.lostPages || !tree.damage.empty() || !tree.notes.empty())
            log.Line(", table " + table.name + ": " + std::to_string(table.rows) + " rows are read");
    }
    for (const std::string& note : rebuilt.notes) log.Line(": the copy's " + note);
}

// The pages of each b-tree of the schema (the schema table's own are none of the carver's).
void KeepTreePages(const std::vector<SurveyTree>& trees, const PageSurvey& survey, DatabaseCheckResult& result) {
    // Hands the carver what belongs to each b-tree, by root page. It runs before the damage test
    // in Check, so a whole database gets its page lists too.
    for (size_t t = 1; t < trees.size(); ++t) {
        const SurveyedTree& tree = survey.PagesOf(t);
        CheckedTreePages& pages = result.treePages[trees[t].root];
        if (!pages.interior.empty() || !pages.leaves.empty()) continue;  // entries that name one root share it
        pages.interior = tree.interiorPages;
        pages.leaves = tree.leafPages;
        // Adopted leaves are read as live pages of the tree, so they join its leaves, after those
        // the walk reached.
        pages.leaves.insert(pages.leaves.end(), tree.adoptedLeaves.begin(), tree.adoptedLeaves.end());
        pages.reachedTwice = tree.reachedTwice;
        pages.carvedCells = tree.carvedCells;
    }
    result.givenCells = survey.CellsGiven();
}

// Returns a result in every case, and how far it is filled tells how far the check came: a stopped
// survey leaves the schema entries alone, an undamaged database has its page lists as well, and
// only a rebuild that succeeded sets copy.
std::shared_ptr<const DatabaseCheckResult> Check(const DatabaseCheckInput& input, bool forceRebuild) {
    auto result = std::make_shared<DatabaseCheckResult>();
    result->schema = ReadSchemaEntries(input.db);
    std::vector<int32_t> entryOf;
    const std::vector<SurveyTree> trees = SurveyTreesOf(result->schema, &entryOf);
    PageSurvey survey(input.file, input.header, input.stop);
    survey.Run(trees);
    // Must come before the page lists are kept: those of a survey broken off would be incomplete.
    if (survey.Stopped()) return result;
    KeepTreePages(trees, survey, *result);
    if (!survey.Damaged() && !forceRebuild) return result;
    // Set for a forced rebuild as well, so it does not prove that the survey found damage.
    result->damaged = true;

    std::filesystem::path folder = input.workFolder;
    if (folder.empty()) {
        std::error_code ec;
        // The result owns this folder object, so it outlives the function together with the copy
        // inside it. With the error code given, a missing temporary directory yields an empty path
        // instead of an exception.
        result->folder = std::make_shared<ScanWorkFolder>(std::filesystem::temp_directory_path(ec), std::filesystem::path());
        folder = result->folder->Path();
    }
    // An empty target stands for both failures, no folder and no new file in it; the rebuild is
    // then skipped and the log still tells of the damage.
    const std::filesystem::path target = folder.empty() ? std::filesystem::path() : NewCopyPath(folder);
    RebuildReport report;
    if (target.empty())
        report.problem = "no work folder";
    else
        report = RebuildDatabase({input.file, input.header, survey, result->schema, trees, entryOf, input.db, input.stop,
                                  input.copyTime},
                                 target);
    if (report.made) result->copy = target;
    // A survey stopped earlier has already returned above, so this catches a stop that came since;
    // a report of unfinished work is not logged.
    if (!survey.Stopped()) TellDamage(input, result->schema, trees, survey, report);
    return result;
}

}  // namespace

std::shared_ptr<const DatabaseCheckResult> CheckDatabase(const DatabaseCheckInput& input) { return Check(input, false); }

// Counts rows per root page: exactly where every leaf was read, by estimate where some were not.
// Both maps keep the first entry for a root, so schema entries that share one do not overwrite
// each other.
TreeShapes SurveyTreeShapes(const DatabaseCheckInput& input) {
    TreeShapes shapes;
    shapes.schema = ReadSchemaEntries(input.db);
    const std::vector<SurveyTree> trees = SurveyTreesOf(shapes.schema);
    PageSurvey survey(input.file, input.header, input.stop);
    survey.Run(trees, PageSurvey::Reading::kShapes);
    // A survey that was stopped has proved no damage and is not reported as any.
    shapes.sound = survey.Stopped() || !survey.Damaged();
    for (size_t t = 0; t < trees.size(); ++t) {
        const SurveyedTree& pages = survey.PagesOf(t);
        const uint64_t read = pages.leafPages.size() - pages.unreadLeaves;
        if (pages.unreadLeaves == 0) {
            shapes.leafCells.try_emplace(trees[t].root, pages.leafCells);
            // An index's interior cells are entries in their own right, so they are added to those
            // of its leaves; in a table's b-tree the interior cells hold only keys that lead to
            // the leaves, which is why leafCells leaves them out.
            if (trees[t].entriesOf >= 0)
                shapes.wholeIndexes.push_back({trees[t].name, trees[size_t(trees[t].entriesOf)].name,
                                               pages.leafCells + pages.interiorCells});
        } else {
            // Scales the cells of the leaves read up to all leaves: 1000 leaves with 900 unread
            // and 5000 cells in the other 100 give 5000 * 1000 / 100 = 50000. Multiplying first
            // keeps the precision of the whole-number division; with no leaf read there is nothing
            // to scale and 0 is given.
            shapes.rowsAbout.try_emplace(trees[t].root, read == 0 ? 0 : pages.leafCells * pages.leafPages.size() / read);
        }
    }
    return shapes;
}

// Makes the copy even when the pages are whole, for a reader that cannot use the original;
// input.reason then supplies the log's wording.
std::shared_ptr<const DatabaseCheckResult> RebuildCheckedDatabase(const DatabaseCheckInput& input) {
    return Check(input, true);
}

// Null means that no check is kept for the path, which is compared as the exact string; two
// spellings of one file are two entries.
std::shared_ptr<const DatabaseCheckResult> DatabaseChecks::Find(const std::string& path) const {
    const auto it = m_checks.find(path);
    return it == m_checks.end() ? nullptr : it->second;
}

// Replaces an earlier result for the path; whoever still holds that one keeps it alive through its
// shared pointer.
void DatabaseChecks::Keep(const std::string& path, std::shared_ptr<const DatabaseCheckResult> check) {
    m_checks[path] = std::move(check);
}

std::shared_ptr<const DatabaseCheckResult> DatabaseChecks::FindRebuilt(const std::string& path) const {
    const auto it = m_rebuilt.find(path);
    return it == m_rebuilt.end() ? nullptr : it->second;
}

// Kept in a map of its own, so that a forced rebuild does not take the place of the plain check of
// the same path.
void DatabaseChecks::KeepRebuilt(const std::string& path, std::shared_ptr<const DatabaseCheckResult> check) {
    m_rebuilt[path] = std::move(check);
}
