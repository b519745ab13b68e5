#include "ViewExpansion.h"

#include "AffinityCarver.h"
#include "PhoneDatabaseBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

// Views v0 ... v<depth>, each naming the one below `fanOut` times.
std::vector<std::string> NestedViews(int depth, int fanOut) {
    std::vector<std::string> views{"CREATE TABLE t(a, b)", "CREATE VIEW v0 AS SELECT a, b FROM t"};
    for (int d = 1; d <= depth; ++d) {
        std::string from;
        for (int f = 0; f < fanOut; ++f) from += (f ? ", v" : "v") + std::to_string(d - 1) + " x" + std::to_string(f);
        views.push_back("CREATE VIEW v" + std::to_string(d) + " AS SELECT x0.a, x0.b FROM " + from);
    }
    return views;
}

// One view of common table expressions c0 ... c<depth>, each naming the one before twice.
std::string NestedCtes(int depth) {
    std::string sql = "CREATE VIEW deep AS WITH c0 AS (SELECT a, b FROM t)";
    for (int d = 1; d <= depth; ++d)
        sql += ", c" + std::to_string(d) + "(a, b) AS MATERIALIZED (SELECT p.a, q.b FROM c" + std::to_string(d - 1) +
               " p, c" + std::to_string(d - 1) + " q)";
    return sql + " SELECT * FROM c" + std::to_string(depth);
}

}  // namespace

// The measure of how far a schema's views grow when SQLite expands them: each name of a view or
// of a common table expression costs what it names, however it is written (quoted, in any case,
// behind its schema), and nothing else does (a name in a comment or a text, a table's name
// before a column's); a "*" for columns costs the most columns a query can have, a product
// nothing more. Views and expressions that name their parts twice at each of many levels cost
// two to the power of their depth; a recursive expression, a view that names itself, and a
// chain thousands deep cost what their text does.
TEST(ViewExpansion, AViewCostsItsTokensAndThoseOfWhatItNames) {
    struct Case {
        const char* what;
        std::vector<std::string> definitions;
        const char* view;  // null: any (the first of those of the same cost)
        uint64_t least, most;  // its cost
    };
    std::vector<std::string> chain{"CREATE VIEW w0 AS SELECT 1 AS a"};
    for (int d = 1; d <= 5000; ++d)
        chain.push_back("CREATE VIEW w" + std::to_string(d) + " AS SELECT a FROM w" + std::to_string(d - 1));
    std::vector<std::string> tablesOnly{"CREATE TABLE t(a)", "CREATE INDEX i ON t(a)"};
    const Case cases[] = {
        {"no view", tablesOnly, "", 0, 0},
        {"a view of a table", {"CREATE VIEW v AS SELECT a, b FROM t"}, "v", 6, 6},
        {"a view naming another twice, one name behind its schema",
         {"CREATE VIEW v AS SELECT a, b FROM t", "CREATE VIEW w AS SELECT v.a FROM v, main.v"}, "w", 10 + 2 * 6, 10 + 2 * 6},
        {"names quoted and in another case, and in comments and texts",
         {"create temp view if not exists \"Odd Name\" (a) as select 1", "CREATE VIEW w AS SELECT 'odd name' /* [odd name] */ "
                                                                          "-- `odd name`\n FROM [ODD NAME], `odd Name`"},
         "w", 6 + 2 * 2, 6 + 2 * 2},
        {"a * for columns, and one for a product", {"CREATE VIEW v AS SELECT *, a * b, count(*) FROM t"}, "v",
         kWildcardTokens + 12, kWildcardTokens + 12},
        {"views nested 20 deep, each naming the one below twice", NestedViews(20, 2), "v20", uint64_t(1) << 20, kSaturated},
        {"views nested 100 deep, each naming the one below three times", NestedViews(100, 3), nullptr, kSaturated,
         kSaturated},
        {"common table expressions nested 20 deep in one view", {"CREATE TABLE t(a, b)", NestedCtes(20)}, "deep",
         uint64_t(1) << 20, kSaturated},
        {"a recursive common table expression",
         {"CREATE VIEW r AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 9) SELECT x FROM c"},
         "r", 20, 40},
        {"a view that names itself", {"CREATE VIEW s AS SELECT a FROM s"}, "s", 4, 4},
        {"a chain of 5,000 views", chain, "w5000", 5000 * 4, 5001 * 4},
        {"a name defined twice", {"CREATE VIEW v AS SELECT 1", "CREATE VIEW V AS SELECT 1, 2, 3"}, "v", 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewExpansion costliest = CostliestView(c.definitions);
        if (c.view) {
            EXPECT_EQ(costliest.view, c.view);
        }
        EXPECT_GE(costliest.tokens, c.least);
        EXPECT_LE(costliest.tokens, c.most);
    }
}

// The carver never asks a view for its columns: a "table" it is asked to scan that SQLite reads
// as a view of expressions nested 15 deep holds no records, and costs nothing. Before, asking its
// columns had SQLite expand the view (15 deep: 60 MB; 17 deep in a scan of sms.db: 1.4 GB and
// 7.6 s).
TEST(ViewExpansion, TheCarverNeverAsksAViewForItsColumns) {
    TempDir dir;
    const auto database = dir / "sms.db";
    std::string view = NestedCtes(15);
    view.replace(view.find("deep"), 4, "message");
    ASSERT_TRUE(PhoneDatabaseBuilder::Build(database, {"CREATE TABLE t(a, b)", "INSERT INTO t VALUES(1, 2)", view}));
    IParserOwner owner;
    AffinityCarver carver(&owner, AffinityCarver::Acceptance::Everything, [](const AffinityCarver&, const CarvedRecord&, int64_t) {});
    ASSERT_TRUE(carver.OpenDatabase(database.string(), false));
    sqlite3_memory_highwater(1);
    const int64_t before = sqlite3_memory_used();
    carver.ScanTable("message");
    EXPECT_EQ(carver.ReadColumns("message"), 0);
    EXPECT_LT(sqlite3_memory_highwater(0) - before, 16 << 20);
}
