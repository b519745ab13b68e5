#include "AudPlay.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <mutex>

#include "CancelToken.h"
#include "EngineLog.h"
#include "SharedInstance.h"
#include "VoiceConverter.h"

namespace {

std::filesystem::path WorkParent() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) return {};
    return QFile::encodeName(QDir(cache).filePath(QStringLiteral("Recory-IOS"))).toStdString();
}

std::filesystem::path Native(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

namespace {
std::mutex g_sharedLock;
std::unique_ptr<AudPlay>& SharedSlot() {
    static std::unique_ptr<AudPlay> shared;
    return shared;
}
}  // namespace

AudPlay& AudPlay::shareInstance() {
    // Made on first use from any thread; freed with the other shared instances before the
    // application object goes (its helper ends and its work folder goes then).
    const std::lock_guard lock(g_sharedLock);
    auto& shared = SharedSlot();
    if (!shared) {
        shared = std::make_unique<AudPlay>();
        // Exports call from the save thread; the object belongs to the main thread all the same.
        if (QCoreApplication::instance()) shared->moveToThread(QCoreApplication::instance()->thread());
        SharedInstances::Register(&AudPlay::ResetShareInstance);
    }
    return *shared;
}

void AudPlay::ResetShareInstance() {
    std::unique_ptr<AudPlay> gone;
    const std::lock_guard lock(g_sharedLock);
    gone = std::move(SharedSlot());
}

AudPlay::AudPlay(QObject* parent) : QObject(parent) {
    m_converter = std::make_unique<VoiceConverter>(WorkParent());
    // Children, so that they follow the driver to its thread.
    m_player.setParent(this);
    m_sendDataTimer.setParent(this);
    m_worker.setParent(this);
    m_sendDataTimer.setInterval(kFeedIntervalMs);
    m_sendDataTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_sendDataTimer, &QTimer::timeout, this, &AudPlay::readNextPCMData);
    m_worker.setMaxThreadCount(1);
}

AudPlay::~AudPlay() {
    CancelDecode();
    m_worker.waitForDone();  // cancelled: the decode ends at once, its helper with it
    Stop();
}

float AudPlay::getPlayAllLeng() const { return m_converter->PlayAllLeng(); }

QString AudPlay::LastError() const { return QString::fromStdString(m_converter->LastError()); }

QString AudPlay::SILK_Decoder(const BackupFilePath& voice) {
    Stop();
    CancelDecode();
    m_worker.waitForDone();
    if (!m_lastPcm.isEmpty()) m_converter->RemovePcmFile(Native(m_lastPcm));
    const auto pcm = m_converter->ConvertToPcmFile(voice);
    m_lastPcm = pcm.empty() ? QString() : QFile::decodeName(pcm.c_str());
    return m_lastPcm;
}

template <class Answer>
void AudPlay::StartDecode(std::function<Answer(const CancelToken&)> decode, std::function<void(Answer)> finish,
                          std::function<void(const Answer&)> drop) {
    Stop();
    CancelDecode();
    auto cancel = std::make_shared<CancelToken>();
    m_decodeCancel = cancel;
    const quint64 generation = ++m_decodeGeneration;
    m_worker.start([this, cancel, generation, decode = std::move(decode), finish = std::move(finish), drop = std::move(drop)] {
        Answer answer = decode(*cancel);  // looks at the token itself
        if (cancel->Cancelled()) {
            if (drop) drop(answer);  // nobody takes it
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, answer = std::move(answer), finish, drop] {
                if (generation != m_decodeGeneration) {  // superseded after its last look at the token
                    if (drop) m_worker.start([drop, answer] { drop(answer); });
                    return;
                }
                m_decodeCancel.reset();
                finish(answer);
            },
            Qt::QueuedConnection);
    });
}

void AudPlay::StartSilkDecode(const BackupFilePath& voice) {
    Stop();  // the feed lets go of the last PCM file before the worker removes it
    const std::filesystem::path previous = Native(m_lastPcm);
    m_lastPcm.clear();
    VoiceConverter* converter = m_converter.get();
    StartDecode<PcmConversion>(
        [converter, previous, voice](const CancelToken& cancel) {
            if (!previous.empty()) converter->RemovePcmFile(previous);
            return cancel.Cancelled() ? PcmConversion{} : converter->DecodeToPcmFile(voice, &cancel);
        },
        [this](const PcmConversion& done) {
            m_lastPcm = done.path.empty() ? QString() : QFile::decodeName(done.path.c_str());
            emit SilkDecoded({m_lastPcm, done.fDuration, QString::fromStdString(done.sError), done.eFailure});
        },
        [converter](const PcmConversion& done) { converter->RemovePcmFile(done.path); });
}

void AudPlay::StartAmrDecode(const QByteArray& amr, const QString& source) {
    StartDecode<AmrDecodeReply>(
        [amr, source](const CancelToken& cancel) {
            const auto bytes = std::span(reinterpret_cast<const uint8_t*>(amr.constData()), size_t(amr.size()));
            const AmrDecodeResult decoded = DecodeAmrFile(bytes, &cancel);
            AmrDecodeReply reply;
            reply.failure = decoded.eFailure;
            if (decoded.eFailure == AmrFailure::None) {
                const std::vector<int16_t> wide = Upsample8kTo24k(decoded.samples);
                reply.pcm = QByteArray(qsizetype(wide.size() * 2), Qt::Uninitialized);
                PcmToBytes(wide, std::span(reinterpret_cast<uint8_t*>(reply.pcm.data()), size_t(reply.pcm.size())));
            } else if (decoded.eFailure != AmrFailure::Cancelled) {
                EngineLog("AMR voice " + source.toStdString() + ": " + decoded.sMessage.substr(0, decoded.sMessage.find('\n')));
            }
            return reply;
        },
        [this](const AmrDecodeReply& reply) { emit AmrDecoded(reply); });
}

void AudPlay::CancelDecode() {
    if (!m_decodeCancel) return;
    m_decodeCancel->Cancel();
    m_decodeCancel.reset();
    ++m_decodeGeneration;  // a reply already on its way is dropped
}

bool AudPlay::SaveMP3(const BackupFilePath& voice, int descriptor) { return m_converter->SaveMp3(voice, descriptor); }

int AudPlay::APlay(const QString& pcmPath) {
    m_isPlay = true;
    if (m_sendDataTimer.isActive()) {
        m_sendDataTimer.start();  // feeding goes on where it is
        return 1;
    }
    auto file = std::make_unique<QFile>(pcmPath);
    if (pcmPath.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        EngineLog("PlayerViewController PCM文件打开错误...");
        return -1;
    }
    m_pcmFile = std::move(file);
    m_pcmDataBuffer.clear();
    m_sendDataTimer.start();
    return 1;
}

// One tick: offer the player the next piece; a piece it cannot take yet is kept for the next tick.
void AudPlay::readNextPCMData() {
    if (!m_pcmFile) return;
    if (m_pcmDataBuffer.isEmpty()) m_pcmDataBuffer = m_pcmFile->read(kPieceBytes);
    if (m_pcmDataBuffer.isEmpty()) {  // end of the file
        m_sendDataTimer.stop();
        CloseFeed();
        return;  // the player plays out what it holds
    }
    switch (m_player.play(m_pcmDataBuffer.constData(), static_cast<quint32>(m_pcmDataBuffer.size()))) {
    case PCMDataPlayer::PlayResult::Queued:
        m_pcmDataBuffer.clear();
        break;
    case PCMDataPlayer::PlayResult::Full:
        break;
    case PCMDataPlayer::PlayResult::NoOutput: {
        const QString reason = m_player.LastError();
        EngineLog("AudPlay: " + reason.toStdString());
        m_sendDataTimer.stop();
        CloseFeed();
        emit PlaybackFailed(reason);
        break;
    }
    }
}

void AudPlay::CloseFeed() {
    m_pcmFile.reset();
    m_pcmDataBuffer.clear();
}

void AudPlay::Stop() {
    m_isPlay = false;
    m_sendDataTimer.stop();
    m_player.stop();
    CloseFeed();
}
