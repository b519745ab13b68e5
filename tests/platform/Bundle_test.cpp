// Bundle lookups stay inside the resource root; property lists read into Qt values.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "Bundle.h"
#include "PropertyList.h"
#include "QtTestMain.h"

#include <sys/stat.h>

namespace {
// Makes small files in temporary folders and checks two readers against them: the lookup that
// turns a name, a type and a folder into a path under the resource root, and the property list
// reader, which gives a dictionary or nothing. Write() creates a file with its parent folders and
// closes it on return, so the bytes are on disk before a reader looks. The resource root is static
// state of Bundle, set before the lookups that depend on it.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed open returns from Write() only: the calling test is marked as failed but runs on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
}  // namespace

class BundleTest : public QObject {
    Q_OBJECT
private slots:
    void findsResourcesByNameAndType();
    void readsPropertyLists();
};

void BundleTest::findsResourcesByNameAndType() {
    QTemporaryDir outside;
    QTemporaryDir root;
    Write(root.filePath("Configuration.plist"), "x");
    Write(root.filePath("exc/conf.xml"), "x");
    Write(root.filePath("images/check_ok.png"), "x");
    Write(outside.filePath("secret.txt"), "x");
    // A folder answers a lookup as a file does: "ar" with the type "lproj" is found, while "he",
    // for which no folder is made, is not.
    QDir().mkpath(root.filePath("ar.lproj"));
    Bundle::SetResourceRoot(root.path());
    struct Case {
        QString name, type, directory;
        QString expected;  // relative to the root; empty = not found
    };
    // A path that climbs out of the root and, once ".txt" is added, names a file that does exist.
    // An empty answer therefore comes from the refusal and not from a missing file.
    const QString escape = QDir(root.path()).relativeFilePath(outside.filePath("secret"));
    const Case cases[] = {
        {"Configuration", "plist", "", "Configuration.plist"},
        {"exc/conf", "xml", "", "exc/conf.xml"},
        {"check_ok", "png", "images", "images/check_ok.png"},
        {"ar", "lproj", "", "ar.lproj"},
        {"he", "lproj", "", ""},
        {escape, "txt", "", ""},
        {"../x", "", "", ""},
        {"", "plist", "", ""},
    };
    for (const Case& c : cases) {
        const QString found = Bundle::pathForResource(c.name, c.type, c.directory);
        QCOMPARE(found, c.expected.isEmpty() ? QString() : QDir::cleanPath(root.filePath(c.expected)));
    }
}

void BundleTest::readsPropertyLists() {
    QTemporaryDir dir;
    Write(dir.filePath("c.plist"), R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>International</key><integer>1</integer>
<key>Partner</key><string>A7</string>
<key>Flag</key><true/>
<key>List</key><array><string>x</string><real>1.5</real></array>
</dict></plist>)");
    // Well formed, but its top element is an array, so there is no dictionary to give.
    Write(dir.filePath("array.plist"), R"(<?xml version="1.0"?><plist version="1.0"><array/></plist>)");
    Write(dir.filePath("junk.plist"), "not a property list");
    // Nested far deeper than any real list: refused before it reaches the library's reader.
    Write(dir.filePath("deep.plist"), "<plist version=\"1.0\"><dict><key>k</key>" + QByteArray("<array>").repeated(200000) +
                                          QByteArray("</array>").repeated(200000) + "</dict></plist>");
    const auto dict = PropertyList::ReadDictionary(dir.filePath("c.plist"));
    QVERIFY(dict);
    QCOMPARE(dict->value("International").toLongLong(), 1);
    QCOMPARE(dict->value("Partner").toString(), QString("A7"));
    QCOMPARE(dict->value("Flag").toBool(), true);
    QCOMPARE(dict->value("List").toList().size(), 2);
    QVERIFY(!PropertyList::ReadDictionary(dir.filePath("array.plist")));
    QVERIFY(!PropertyList::ReadDictionary(dir.filePath("junk.plist")));
    QVERIFY(!PropertyList::ReadDictionary(dir.filePath("deep.plist")));
    // A named pipe (which no writer opens) is refused at once instead of holding the open.
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("pipe.plist")).constData(), 0600), 0);
    QVERIFY(!PropertyList::ReadDictionary(dir.filePath("pipe.plist")));
    QVERIFY(!PropertyList::ReadDictionary(dir.filePath("missing.plist")));
}

RECORY_QTEST_GUILESS_MAIN(BundleTest)
#include "Bundle_test.moc"
