// AudPlay: the voice driver. Decodes SILK voice into a PCM file of its own work folder and keeps
// the voice's length, writes SILK voice as MP3 for the exports, and plays a PCM file by feeding
// it in 640-byte pieces on a 12 ms timer to its PCMDataPlayer. shareInstance() serves the exports
// (SaveMP3 from any thread, one helper process for the whole run); the audio preview owns one
// of its own for playback (APlay, Stop and the feed on the main thread) and decodes SILK and AMR
// voice on this driver's one worker thread (StartSilkDecode, StartAmrDecode), one request at a
// time, so that no voice holds up the window.
#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

#include "AmrDecode.h"
#include "PCMDataPlayer.h"
#include "SilkDecode.h"
#include "VoiceConverter.h"

class CancelToken;

// The end of a decode on the worker thread, as the main thread receives it.
struct SilkDecodeReply {
    QString pcmPath;  // empty when nothing was decoded
    float seconds = 0.0f;
    QString error;    // why not
    SilkFailure failure = SilkFailure::None;
};

// The end of an AMR decode on the worker thread, as the main thread receives it.
struct AmrDecodeReply {
    QByteArray pcm;  // 24000 Hz mono s16le; empty when nothing was decoded
    AmrFailure failure = AmrFailure::None;
};

class AudPlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kPieceBytes = 640;
    static constexpr int kFeedIntervalMs = 12;

    // The shared driver of the exports; made on first use, from any thread.
    static AudPlay& shareInstance();
    // Frees it (also done with every shared instance, SharedInstances::ResetAll, before the
    // application object goes); nothing may be using it then. Main thread.
    static void ResetShareInstance();

    explicit AudPlay(QObject* parent = nullptr);
    ~AudPlay() override;

    // Decodes the SILK voice file into a new PCM file of the work folder (the previous one of this
    // driver is removed) and answers its path; empty when nothing could be decoded (LastError).
    // The length goes into getPlayAllLeng(). Waits for the decode: not for the window.
    QString SILK_Decoder(const BackupFilePath& voice);
    // The same on the worker thread: the decode under way is cancelled, the PCM file of the last
    // one removed, and SilkDecoded follows on the main thread for this request alone. While a
    // decode runs, the main thread asks nothing else of the converter. Main thread.
    void StartSilkDecode(const BackupFilePath& voice);
    // AMR voice (the bytes with their header) decoded on the same worker, in place of the decode
    // under way; AmrDecoded follows on the main thread for this request alone. A voice longer than
    // any voice message is refused (AmrFailure::TooLong) and logged with `source`. Main thread.
    void StartAmrDecode(const QByteArray& amr, const QString& source);
    // Cancels the decode under way; no SilkDecoded or AmrDecoded follows for it. Main thread.
    void CancelDecode();
    bool isDecoding() const { return m_decodeCancel != nullptr; }
    // Writes the SILK voice file as MP3 into the open file `descriptor` (the save's); false when
    // it cannot (LastError). Any thread.
    bool SaveMP3(const BackupFilePath& voice, int descriptor);
    // Starts the feed of a PCM file: 1 started (or restarted where it was), -1 the file cannot be
    // opened. Main thread.
    int APlay(const QString& pcmPath);
    // Stops feeding and playing. Main thread.
    void Stop();
    bool isPlay() const { return m_isPlay; }
    float getPlayAllLeng() const;
    QString LastError() const;
    // True while the feed timer runs (tests).
    bool isFeeding() const { return m_sendDataTimer.isActive(); }
    PCMDataPlayer& Player() { return m_player; }

signals:
    // Playback could not go on (no audio output); the feed has stopped.
    void PlaybackFailed(const QString& reason);
    // The decode asked for last by StartSilkDecode has ended.
    void SilkDecoded(const SilkDecodeReply& reply);
    // The decode asked for last by StartAmrDecode has ended.
    void AmrDecoded(const AmrDecodeReply& reply);

private:
    void readNextPCMData();
    void CloseFeed();
    // Runs `decode` on the worker as the one current request (the one under way is cancelled).
    // Its answer reaches `finish` on the main thread while the request is still current; an
    // answer nobody takes any more goes to `drop` on the worker.
    template <class Answer>
    void StartDecode(std::function<Answer(const CancelToken&)> decode, std::function<void(Answer)> finish,
                     std::function<void(const Answer&)> drop = {});

    std::unique_ptr<VoiceConverter> m_converter;
    QThreadPool m_worker;                         // one thread: the decodes, one after another
    std::shared_ptr<CancelToken> m_decodeCancel;  // of the decode under way
    quint64 m_decodeGeneration = 0;
    PCMDataPlayer m_player;
    std::unique_ptr<QFile> m_pcmFile;
    QByteArray m_pcmDataBuffer;  // the piece read but not yet taken by the player
    QTimer m_sendDataTimer;
    QString m_lastPcm;           // the PCM file this driver made last
    bool m_isPlay = false;
};
