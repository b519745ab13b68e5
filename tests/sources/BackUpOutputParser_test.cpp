// The backup tool's output as it arrives in chunks: progress values and failure lines.
#include "BackUpOutputParser.h"
#include "QtTestMain.h"

#include <QtTest>

#include <string>
#include <vector>

// Runs the parser over text cut into chunks and checks the two things it yields: percentages
// handed to a callback during Feed and Finish, and the verdict read from Failed afterwards. The
// table-driven test covers line ends, cuts in awkward places and wording that must not count as
// progress. A separate test feeds a line that goes on without an end.
Q_DECLARE_METATYPE(std::vector<std::string>)
Q_DECLARE_METATYPE(std::vector<int>)

class BackUpOutputParserTest : public QObject {
    Q_OBJECT
private slots:
    void chunks_data() {
        QTest::addColumn<std::vector<std::string>>("chunks");
        QTest::addColumn<std::vector<int>>("percents");  // distinct values, in order
        QTest::addColumn<bool>("failed");
        using V = std::vector<std::string>;
        using P = std::vector<int>;
        QTest::newRow("one bar line") << V{"Receiving files\n[=======================                           ]  45% Finished\n"}
                                      << P{45} << false;
        QTest::newRow("bar redrawn with carriage returns, no line end")
            << V{"\r[=====     ]  10% Finished\r[==========]  20% Finished"} << P{10, 20} << false;
        QTest::newRow("value cut across chunks") << V{"[====    ]   4", "5% Fini", "shed\n"} << P{45} << false;
        // The cut falls inside one three-byte UTF-8 character: \xe5 ends the first chunk and
        // \xa4\x87 opens the second.
        QTest::newRow("multi-byte text cut across chunks")
            << V{"Backup directory is \"/tmp/\xe5", "\xa4\x87\"\n[==] 50% Finished\n"} << P{50} << false;
        QTest::newRow("zero and a hundred") << V{"[ ]   0% Finished\n[=] 100% Finished\n"} << P{0, 100} << false;
        QTest::newRow("percent without Finished is no progress") << V{"Copying 45% of files\n"} << P{} << false;
        QTest::newRow("Finished without percent") << V{"Finished\n"} << P{} << false;
        QTest::newRow("more than a hundred is no progress") << V{"[==] 999% Finished\n"} << P{} << false;
        QTest::newRow("success line") << V{"[==] 100% Finished\nReceived 312 files from device.\nBackup Successful.\n"}
                                      << P{100} << false;
        QTest::newRow("failed with error code") << V{"[=] 12% Finished\nBackup Failed (Error Code -4).\n"} << P{12}
                                                << true;
        QTest::newRow("aborted") << V{"Backup Aborted.\n"} << P{} << true;
        QTest::newRow("error line") << V{"ERROR: Could not start service com.apple.mobilebackup2.\n"} << P{} << true;
        QTest::newRow("failure in the unterminated last line") << V{"[=] 30% Finished\nBackup Fai", "led (Error Code 1)."}
                                                               << P{30} << true;
    }
    void chunks() {
        QFETCH(std::vector<std::string>, chunks);
        QFETCH(std::vector<int>, percents);
        QFETCH(bool, failed);
        BackUpOutputParser parser;
        std::vector<int> seen;
        // Drops only a repeat of the value just before, so 45, 45, 50 is kept as 45, 50, while a
        // fall back to an earlier value would still show up and fail the comparison.
        auto collect = [&seen](int percent) {
            if (seen.empty() || seen.back() != percent) seen.push_back(percent);
        };
        for (const auto& chunk : chunks) parser.Feed(chunk, collect);
        // Finish comes before the verdict is read, because a last line without a line end may be
        // complete only then.
        parser.Finish(collect);
        QCOMPARE(seen, percents);
        QCOMPARE(parser.Failed(), failed);
    }

    // Sends 100 times 4096 dots, 409,600 characters, without a line end. Both a failure word and a
    // percentage that arrive after that must still be noticed, although they stand deep inside the
    // same line.
    void endlessLineStaysBounded() {
        BackUpOutputParser parser;
        std::vector<int> seen;
        const std::string filler(4096, '.');
        for (int i = 0; i < 100; ++i) parser.Feed(filler, [&](int p) { seen.push_back(p); });
        parser.Feed("ERROR ", [&](int p) { seen.push_back(p); });
        // Another 4096 dots separate the failure word from the percentage, so the two are not next
        // to each other in the text.
        parser.Feed(filler + " 77% Finished", [&](int p) { seen.push_back(p); });
        QVERIFY(!seen.empty());
        QCOMPARE(seen.back(), 77);
        parser.Finish([](int) {});
        QVERIFY(parser.Failed());
    }
};

RECORY_QTEST_GUILESS_MAIN(BackUpOutputParserTest)
#include "BackUpOutputParser_test.moc"
