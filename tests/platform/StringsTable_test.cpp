// The strings-table parser: syntax, escapes, encodings and errors with their line.
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include "QtTestMain.h"
#include "StringsTable.h"

// Feeds byte arrays built in memory to StringsTable::Parse and compares the outcome with expected
// values. A successful parse gives a result that tests true and is queried by key; a failed one
// tests false and fills the Error passed by pointer. Each slot keeps its data in locals, so none
// needs another to run first.
class StringsTableTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheFormat();
    void readsEveryEncoding();
    void reportsErrorsWithTheirLine();
};

void StringsTableTest::readsTheFormat() {
    // The raw literal leaves backslashes for the parser to decode: \Ud83d\Ude00 is a surrogate
    // pair that must join into one emoji.
    const QByteArray text = R"(/* header comment */
// line comment
"plain" = "Plain";
"escapes" = "a\"b\\c\nd\te";
"unicode" = "\U00e9\U4e2d\Ud83d\Ude00";
bareKey = bare.value;
"确定" = "OK";   /* trailing */
"echo";
"dup" = "first";
"dup" = "second";
)";
    StringsTable::Error error;
    const auto table = StringsTable::Parse(text, &error);
    QVERIFY2(table, qPrintable(error.message));
    struct Case {
        const char* key;
        QString value;
    };
    const Case cases[] = {
        {"plain", "Plain"},
        {"escapes", "a\"b\\c\nd\te"},
        {"unicode", QString::fromUtf8("é中😀")},
        {"bareKey", "bare.value"},
        {"确定", "OK"},
        {"echo", "echo"},
        {"dup", "second"},
        {"missing key", "missing key"},  // a missing key shows the key
    };
    for (const Case& c : cases) QCOMPARE(table->value(QString::fromUtf8(c.key)), c.value);
    // value() answers the key itself for "echo" and for an absent key alike; contains() tells them
    // apart.
    QVERIFY(!table->contains("missing key"));
}

void StringsTableTest::readsEveryEncoding() {
    const QString source = QString::fromUtf8("\"取消\" = \"إلغاء\";\n");
    QByteArray utf8Bom = "\xEF\xBB\xBF" + source.toUtf8();
    QByteArray le("\xFF\xFE", 2);
    // The encoder writes no byte order mark by default, so the two bytes are put in front by hand.
    le += QStringEncoder(QStringEncoder::Utf16LE).encode(source);
    QByteArray be("\xFE\xFF", 2);
    be += QStringEncoder(QStringEncoder::Utf16BE).encode(source);
    for (const QByteArray& bytes : {source.toUtf8(), utf8Bom, le, be}) {
        const auto table = StringsTable::Parse(bytes);
        QVERIFY(table);
        QCOMPARE(table->value(QString::fromUtf8("取消")), QString::fromUtf8("إلغاء"));
    }
}

void StringsTableTest::reportsErrorsWithTheirLine() {
    struct Case {
        QByteArray text;
        int line;
    };
    const Case cases[] = {
        {"\"a\" = \"b\";\n\"c\" = \"d\"\n", 3},        // missing ';' at the end
        {"\"a\" = \"b\";\n\"c\" \"d\";\n", 2},         // missing '='
        {"\"a\" = \"unclosed;\n", 2},                  // text runs to the end
        {"/* open comment\n\"a\" = \"b\";\n", 1},
        {"\"a\" = \"bad \\U12\";\n", 1},
    };
    for (const Case& c : cases) {
        StringsTable::Error error;
        QVERIFY2(!StringsTable::Parse(c.text, &error), c.text.constData());
        QCOMPARE(error.line, c.line);
        QVERIFY(!error.message.isEmpty());
    }
}

RECORY_QTEST_GUILESS_MAIN(StringsTableTest)
#include "StringsTable_test.moc"
