// A save's copy of a backup's file: an ordinary file is copied byte for byte (after a prefix when
// one is given), a sparse file keeps its holes, a stop ends the copy within one chunk, a copy that
// fails or is stopped leaves no file, and a copy longer than the room left on the volume is
// refused before it begins and counted apart from the failures.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "BackupFileDevice.h"
#include "FileSizeLimit.h"
#include "HoleKeepingCopy.h"
#include "NSRecoryDataUpdateDelegate.h"
#include "ProcessCost.h"
#include "QtTestMain.h"
#include "SaveRun.h"

namespace {

constexpr qint64 kChunk = qint64(HoleKeepingCopy::kChunkBytes);
constexpr qint64 kGiB = qint64(1) << 30;

// Writes `bytes` at offset `at` of the file (made when missing); the length then grows to `length`
// when that is more (a hole at the end).
bool PutAt(const QString& path, qint64 at, const QByteArray& bytes, qint64 length = 0) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(at) || file.write(bytes) != bytes.size()) return false;
    return length <= file.size() || file.resize(length);
}

QByteArray Varied(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    for (char& b : bytes) b = char(random.generate());
    return bytes;
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

uint64_t Allocated(const QString& path) {
    return processcost::Allocated(QFile::encodeName(path).toStdString());
}

QStringList Listing(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Answers Stop from its `stopAt`-th question on, noting what the process had written by then.
class StopAtAsk : public NSRecoryDataUpdateDelegate {
public:
    explicit StopAtAsk(int stopAt) : m_stopAt(stopAt) {}
    bool isStopSave() override {
        if (++asks < m_stopAt) return false;
        if (!writtenAtStop) writtenAtStop = m_watch.WrittenBytes();
        return true;
    }
    int asks = 0;
    std::optional<uint64_t> writtenAtStop;
    uint64_t Written() const { return m_watch.WrittenBytes(); }

private:
    int m_stopAt;
    processcost::CostWatch m_watch;
};

}  // namespace

class SaveRunCopyTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void ordinaryFilesAreCopiedByteForByte();
    void sparseFilesKeepTheirHoles();
    void aStopEndsTheCopyWithinOneChunkAndLeavesNothing();
    void aFailedCopyLeavesNothing();
    void aCopyLargerThanTheRoomLeftIsRefused();

private:
    BackupFilePath Source(const QString& name) const {
        return BackupFileDevice::FromText(m_backup->filePath(name), m_backup->path());
    }
    bool KeepsHoles() {
        const QString probe = m_backup->filePath("probe");
        const bool holes = PutAt(probe, 0, "x", 64 * kChunk) && Allocated(probe) < uint64_t(kChunk);
        QFile::remove(probe);
        return holes;
    }

    std::unique_ptr<QTemporaryDir> m_backup, m_out;
};

void SaveRunCopyTest::init() {
    m_backup = std::make_unique<QTemporaryDir>();
    m_out = std::make_unique<QTemporaryDir>();
}

// What users have in their saved folders stays what it was: the source's bytes, after the prefix.
void SaveRunCopyTest::ordinaryFilesAreCopiedByteForByte() {
    struct Case {
        const char* what;
        qint64 size;
        QByteArray prefix;
    };
    const Case cases[] = {
        {"empty", 0, {}},
        {"less than a chunk", 1000, {}},
        {"chunks and a piece", 3 * kChunk + 17, {}},
        {"after a prefix", kChunk + 5, QByteArray("#!AMR\n")},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = Varied(c.size, quint32(c.size));
        QVERIFY(PutAt(m_backup->filePath(c.what), 0, bytes));
        SaveRun run(SaveFolder::OpenChosen(m_out->path()), nullptr);
        const QString copy =
            run.CopyNewFile(Source(c.what), run.Folder(), QString::fromLatin1(c.what) + ".bin", c.prefix);
        QVERIFY2(!copy.isEmpty(), c.what);
        QVERIFY2(Bytes(copy) == c.prefix + bytes, c.what);
        QCOMPARE(run.Failures(), 0);
    }
}

// A file of 256 MiB that holds a few KiB is copied as it lies: the same bytes, the holes left
// holes, no more written than it holds. (Before, it was written out whole.)
void SaveRunCopyTest::sparseFilesKeepTheirHoles() {
    if (!KeepsHoles()) QSKIP("the temporary folder's file system keeps no holes");
    FileSizeLimit bound(512 * kChunk);  // what a copy that wrote the holes out could write
    QVERIFY(bound.Holds());
    struct Case {
        const char* what;
        std::vector<qint64> data;  // offsets of 4 KiB of data each
        QByteArray prefix;
    };
    const Case cases[] = {
        {"a hole after the data", {0}, {}},
        {"holes between and after", {0, 100 * kChunk, 200 * kChunk}, {}},
        {"a hole first, with a prefix", {255 * kChunk}, QByteArray("#!AMR\n")},
    };
    constexpr qint64 kLength = 256 * kChunk;
    for (const Case& c : cases) {
        const QString path = m_backup->filePath(c.what);
        for (const qint64 at : c.data) QVERIFY(PutAt(path, at, Varied(4096, quint32(at)), kLength));
        SaveRun run(SaveFolder::OpenChosen(m_out->path()), nullptr);
        const processcost::CostWatch watch;
        const QString copy =
            run.CopyNewFile(Source(c.what), run.Folder(), QString::fromLatin1(c.what), c.prefix);
        const uint64_t written = watch.WrittenBytes();
        QVERIFY2(!copy.isEmpty(), c.what);
        QCOMPARE(QFileInfo(copy).size(), c.prefix.size() + kLength);
        QVERIFY2(written <= uint64_t(c.prefix.size()) + Allocated(path), c.what);
        QVERIFY2(Allocated(copy) <= Allocated(path) + 2 * 65536, c.what);
        QFile in(path), out(copy);
        QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::ReadOnly));
        QVERIFY(out.read(c.prefix.size()) == c.prefix);
        for (const qint64 at : c.data) {
            QVERIFY(in.seek(at) && out.seek(c.prefix.size() + at));
            QVERIFY2(in.read(4096) == out.read(4096), c.what);
        }
    }
}

// A 64 GiB sparse file whose first 8 MiB hold data: the copy asks for Stop before each chunk and
// writes nothing after it was told to stop; the file begun is removed, and a stop is no failure.
void SaveRunCopyTest::aStopEndsTheCopyWithinOneChunkAndLeavesNothing() {
    if (!KeepsHoles()) QSKIP("the temporary folder's file system keeps no holes");
    QVERIFY(PutAt(m_backup->filePath("IMG_0001.HEIC"), 0, Varied(8 * kChunk, 1), 64 * kGiB));
    FileSizeLimit bound(256 * kChunk);  // what a copy that never stops could write
    QVERIFY(bound.Holds());
    for (const int stopAt : {1, 2, 4}) {
        StopAtAsk stop(stopAt);
        SaveRun run(SaveFolder::OpenChosen(m_out->path()), &stop, [](const SaveFolder&) { return std::nullopt; });  // room unknown
        QVERIFY(!run.CopyFile(Source("IMG_0001.HEIC"), run.Folder(), "IMG_0001.HEIC"));
        QVERIFY2(stop.writtenAtStop.has_value(), "the copy never asked for Stop once it was told");
        QVERIFY(stop.Written() - *stop.writtenAtStop <= uint64_t(kChunk));
        QCOMPARE(stop.asks, stopAt);  // no question after the first stop
        QCOMPARE(Listing(m_out->path()), QStringList());
        QCOMPARE(run.Failures(), 0);
    }
}

// A volume that takes no more (the process may not grow a file past 1 MiB): the copy is counted
// as failed where it was written, and no partial file is left under its name.
void SaveRunCopyTest::aFailedCopyLeavesNothing() {
    QVERIFY(PutAt(m_backup->filePath("movie.mov"), 0, Varied(3 * kChunk, 2)));
    SaveRun run(SaveFolder::OpenChosen(m_out->path()), nullptr);
    {
        FileSizeLimit full(kChunk);
        QVERIFY(full.Holds());
        QVERIFY(!run.CopyFile(Source("movie.mov"), run.Folder(), "movie.mov"));
    }
    QCOMPARE(Listing(m_out->path()), QStringList());
    QCOMPARE(run.Failures(), 1);
    QCOMPARE(run.FirstFailure(), QDir(m_out->path()).filePath("movie.mov"));
    // With room again, the file is copied whole.
    const QString copy = run.CopyNewFile(Source("movie.mov"), run.Folder(), "movie.mov");
    QVERIFY(Bytes(copy) == Bytes(m_backup->filePath("movie.mov")));
    QCOMPARE(Listing(m_out->path()).size(), 1);
}

// A copy's length is held against the room left (a sparse file's too: a volume that keeps no
// holes, or a later copy of the folder, writes them out): a longer one is refused at once, and
// counted apart from the failures with the name it would have had.
void SaveRunCopyTest::aCopyLargerThanTheRoomLeftIsRefused() {
    QVERIFY(PutAt(m_backup->filePath("dense.jpg"), 0, Varied(2 * kChunk, 3)));
    QVERIFY(PutAt(m_backup->filePath("sparse.jpg"), 0, Varied(4096, 4), 64 * kGiB));
    struct Case {
        const char* name;
        quint64 room;
        bool copied;
    };
    const Case cases[] = {
        {"dense.jpg", quint64(2 * kChunk), true},
        {"dense.jpg", quint64(2 * kChunk - 1), false},
        {"sparse.jpg", quint64(64 * kGiB - 1), false},
        {"sparse.jpg", quint64(64 * kGiB), true},
    };
    const bool holes = KeepsHoles();
    for (const Case& c : cases) {
        if (c.copied && c.room > quint64(64 * kChunk) && !holes) continue;  // it would write 64 GiB
        QTemporaryDir out;
        SaveRun run(SaveFolder::OpenChosen(out.path()), nullptr, [&](const SaveFolder& folder) {
            return folder.Path() == out.path() ? std::optional<quint64>(c.room) : std::nullopt;
        });
        QCOMPARE(run.CopyFile(Source(c.name), run.Folder(), c.name), c.copied);
        QCOMPARE(Listing(out.path()), c.copied ? QStringList{c.name} : QStringList());
        const SaveRun::Counts unsaved = run.Unsaved();
        QCOMPARE(unsaved.failures, 0);
        QCOMPARE(unsaved.refused, c.copied ? 0 : 1);
        QCOMPARE(unsaved.firstRefused, c.copied ? QString() : QDir(out.path()).filePath(c.name));
    }
}

RECORY_QTEST_MAIN(SaveRunCopyTest)
#include "SaveRunCopy_test.moc"
