/*
 * Builds the feedback form, keeps its kind and pictures, and sends them in two chained requests.
 * The picture list is the single source for the slots: adding, deleting and resetting change the
 * list and then redraw from it. Submitting freezes the form's values, fetches the server time with
 * a GET, then signs and posts the form with that time. The submit button stays off from the click
 * until a reply or failure is handled. Both outcomes end in one alert helper, which closes the
 * window only after a success.
 */
#include "NSWindowControllerNewFeedback.h"

#include <QFileDialog>
#include <QImageReader>
#include <QPointer>
#include <QRandomGenerator>

#include "ColorHex.h"
#include "MultipartBody.h"
#include "MyExtensions.h"
#include "NSImageNamed.h"
#include "NSLanguage.h"
#include "ServiceJson.h"
#include "ServiceNetwork.h"
#include "ServiceSettings.h"
#include "ServiceWindowParts.h"
#include "UnflippedFrame.h"
#include "ViewLayer.h"
#include "ZLImage.h"

namespace {
// The three kinds and the number each sends as "typeid".
constexpr int kTypeIds[3] = {1, 3, 4};
// Runs parallel to kTypeIds, so one index picks both: index 1 shows the second title and sends 3.
const char* const kTypeTitles[3] = {"使用问题", "功能建议", "其他"};
constexpr double kSlotSize = 80;
constexpr double kSlotY = 96;

// Holds the file chooser in a function-local static and returns it by reference, so that
// SetOpenPanel replaces the very object AddPhoto1BtEvent calls.
NSWindowControllerNewFeedback::OpenPanel& Panel() {
    static NSWindowControllerNewFeedback::OpenPanel panel = [](QWidget* window) {
        return QFileDialog::getOpenFileNames(window, QString(), QString(), QStringLiteral("Images (*.jpg *.jpeg *.png)"));
    };
    return panel;
}

QString FeedbackAddress() { return ServiceSettings::Address(ServiceSettings::kFeedbackAddress); }

void MarkKind(NSButton* button, bool on) {
    ViewLayer::Of(button)->setBackgroundColor(on ? ColorHex(QStringLiteral("009afa")) : ColorHex(QStringLiteral("e9eef4")));
    button->setTextColor(on ? Qt::white : QColor(60, 60, 60));
    button->update();
}
}  // namespace

// The replacement holds for the whole process. It must be callable, because an empty std::function
// throws when a free slot is clicked.
void NSWindowControllerNewFeedback::SetOpenPanel(OpenPanel panel) { Panel() = std::move(panel); }

void NSWindowControllerNewFeedback::windowDidLoad() {
    ShellWindowController::windowDidLoad();
    ShellWindow* window = Window();
    window->KeepOnlyCloseButton();
    window->setWindowTitle(QString());
    QLabel* title = ServiceWindowParts::Label({30, 366, 300, 26}, 17, window);
    title->setText(QStringLiteral("意见反馈"));
    for (int i = 0; i < 3; ++i) {
        m_selectTypeBt[size_t(i)] = NSButton::CreateColor({30 + i * 110.0, 326, 100, 28}, ColorHex(QStringLiteral("e9eef4")), 14, window);
        NSButton* kind = m_selectTypeBt[size_t(i)];
        kind->setImagePosition(NSButton::ImagePosition::NoImage);
        kind->setCursor(Qt::PointingHandCursor);
        ServiceWindowParts::SetPixelSize(kind, 13);
        kind->setTitle(QString::fromUtf8(kTypeTitles[i]));
        // The lambda captures the button's position by value, not the number that is sent;
        // SelectTypeBtEvent translates it through kTypeIds.
        connect(kind, &QAbstractButton::clicked, this, [this, i] { SelectTypeBtEvent(i); });
    }
    m_contentTextField = new QPlainTextEdit(window);
    m_contentTextField->setPlaceholderText(QStringLiteral("请描述您遇到的问题或建议"));
    ServiceWindowParts::SetPixelSize(m_contentTextField, 13);
    UnflippedFrame::SetFrame(m_contentTextField, {30, 200, kWidth - 60, 112});
    QLabel* pictures = ServiceWindowParts::Label({30, 180, 300, 18}, 12, window);
    pictures->setText(QStringLiteral("添加图片（最多5张）"));
    for (int i = 0; i < kMaxPictures; ++i) {
        // A pitch of 96 puts the five slots at x = 30, 126, 222, 318 and 414; the last ends at
        // 494, inside the width of 560.
        const double x = 30 + i * (kSlotSize + 16);
        NSButton* slot = NSButton::CreateImage({x, kSlotY, kSlotSize, kSlotSize}, QPixmap(), window);
        slot->setImageScaling(NSButton::ImageScaling::ProportionallyDown);
        slot->setCursor(Qt::PointingHandCursor);
        ViewLayer* layer = ViewLayer::Of(slot);
        layer->setBorderWidth(1);
        layer->setBorderColor(QColor(200, 200, 200));
        layer->setCornerRadius(4);
        connect(slot, &QAbstractButton::clicked, this, [this, i] { AddPhoto1BtEvent(i); });
        // The remove button lies within the slot's own area, 60 to 80 along its width, so
        // ShowSlots has to raise it above the slot.
        NSButton* remove = NSButton::CreateColor({x + kSlotSize - 20, kSlotY + kSlotSize - 20, 20, 20},
                                                 ColorHex(QStringLiteral("e0433b")), 10, window);
        remove->setImagePosition(NSButton::ImagePosition::NoImage);
        remove->setCursor(Qt::PointingHandCursor);
        ServiceWindowParts::SetPixelSize(remove, 14);
        remove->setTitle(QStringLiteral("×"));
        connect(remove, &QAbstractButton::clicked, this, [this, i] { DeletePhotoBtEvent(i); });
        m_selectPhotoBt[size_t(i)] = slot;
        m_deletePhotoBt[size_t(i)] = remove;
    }
    m_submitBt = NSButton::CreateColor({kWidth - 150, 30, 120, 36}, ColorHex(QStringLiteral("009afa")), 18, window);
    m_submitBt->setImagePosition(NSButton::ImagePosition::NoImage);
    m_submitBt->setCursor(Qt::PointingHandCursor);
    ServiceWindowParts::SetPixelSize(m_submitBt, 14);
    m_submitBt->setTitle(QStringLiteral("提交"));
    connect(m_submitBt, &QAbstractButton::clicked, this, &NSWindowControllerNewFeedback::SubmitBtEvent);
    UpdateWindowsBt();
}

// InitData writes to controls that are null until windowDidLoad has run, so the window is shown
// first.
void NSWindowControllerNewFeedback::Show() {
    showWindow();
    InitData();
}

// Drops text, kind and pictures of the previous opening. The list is emptied before ShowSlots,
// which then leaves only the first slot visible, with the plus sign.
void NSWindowControllerNewFeedback::InitData() {
    m_contentTextField->clear();
    SelectTypeBtEvent(0);
    m_selectImageArr.clear();
    ShowSlots();
    for (NSButton* remove : m_deletePhotoBt) remove->setTextColor(Qt::white);
    m_submitBt->setTextColor(Qt::white);
    m_submitBt->setEnabled(true);
}

// Takes a position from 0 to 2, unchecked, and repaints all three buttons so that exactly one is
// highlighted. Position 2 stores 4 as the kind to send.
void NSWindowControllerNewFeedback::SelectTypeBtEvent(int index) {
    for (int i = 0; i < 3; ++i) MarkKind(m_selectTypeBt[size_t(i)], i == index);
    m_nSelectType = kTypeIds[index];
}

// Keeps the first five pictures and drops the rest. Before the window is loaded the slot pointers
// are null, so the list is only stored. Show empties the list, so pictures have to be set after
// it.
void NSWindowControllerNewFeedback::setSelectImageArr(const QList<QImage>& images) {
    m_selectImageArr = images.mid(0, kMaxPictures);
    if (isWindowLoaded()) ShowSlots();
}

void NSWindowControllerNewFeedback::ShowSlots() {
    // Pictures 1..n in their slots with their remove buttons, the plus sign in slot n + 1, the rest hidden.
    const qsizetype n = m_selectImageArr.size();
    for (qsizetype k = 0; k < kMaxPictures; ++k) {
        NSButton* slot = m_selectPhotoBt[size_t(k)];
        slot->setImage(k < n ? QPixmap::fromImage(m_selectImageArr[k]) : NSImageNamed(QStringLiteral("NSAddTemplate")));
        // With two pictures, slots 0 and 1 show them, slot 2 the plus sign, and 3 and 4 are
        // hidden. With five, k never equals n and no plus sign appears.
        slot->setVisible(k <= n);
        m_deletePhotoBt[size_t(k)]->setVisible(k < n);
        if (k < n) m_deletePhotoBt[size_t(k)]->raise();
    }
}

// A click on a filled slot removes its picture; only the plus slot opens the chooser. An empty
// choice, such as a cancelled dialog, changes nothing.
void NSWindowControllerNewFeedback::AddPhoto1BtEvent(int tag) {
    if (tag < m_selectImageArr.size()) return DeletePhotoBtEvent(tag);
    const QStringList chosen = Panel()(Window());
    if (chosen.isEmpty()) return;
    const qsizetype free = kMaxPictures - m_selectImageArr.size();
    // A choice that does not fit is refused whole rather than cut: with three pictures held,
    // choosing three adds none and the alert names 2 as the number still free.
    if (chosen.size() > free) {
        ServiceWindowParts::ShowMessage(Window(), Localized(QStringLiteral("OK")), Localized(QStringLiteral("提示")),
                                        Localized(QStringLiteral("SelectPhotoNum")).replace(QStringLiteral("%d"), QString::number(free)));
        return;
    }
    for (const QString& path : chosen) {
        QImageReader reader(path);
        // Applies the orientation stored in the file, since the decoded pixels alone can lie
        // sideways in the slot and in the JPEG that is sent.
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull()) m_selectImageArr.push_back(image);  // what is no picture is left out
    }
    ShowSlots();
}

// The check ignores a tag without a picture. Later pictures move down one slot, so tags match list
// positions again once ShowSlots has run.
void NSWindowControllerNewFeedback::DeletePhotoBtEvent(int tag) {
    if (tag >= m_selectImageArr.size()) return;
    m_selectImageArr.removeAt(tag);
    ShowSlots();
}

QByteArray NSWindowControllerNewFeedback::imageTo1080(const QImage& image) {
    QImage source = image;
    const int w = image.width();
    const int h = image.height();
    if (w > 1080 || h > 1080) {
        // The longer side becomes 1080 and the other keeps the ratio: 4000 x 3000 gives 1080 x
        // 810. A square takes the second branch and becomes 1080 x 1080. The cast to double comes
        // before the division, which would otherwise cut the ratio to 0.
        const QSize size = w > h ? QSize(1080, int(double(h) / w * 1080)) : QSize(int(double(w) / h * 1080), 1080);
        source = ZLImage::resizeImage1(image, size);
    }
    double quality = 0.9;
    QByteArray jpeg = ZLImage::compressedImageDataWithImg(source, quality);
    // Each round compresses the source again, not the previous JPEG, so losses do not add up.
    // Quality goes 0.9, 0.45, 0.225 and so on; after seven halvings it is about 0.007 and the loop
    // ends, returning that result even if it is still over the limit.
    while (jpeg.size() > kMaxJpegBytes && quality > 0.01) {
        quality /= 2;
        jpeg = ZLImage::compressedImageDataWithImg(source, quality);
    }
    return jpeg;
}

// Both ends are included: 1000 and 9999 give a span of 9000 values. high must not be below low, as
// high = low - 1 would make the divisor zero.
int NSWindowControllerNewFeedback::getRandomNumber(int low, int high) {
    return low + int(QRandomGenerator::global()->generate() % uint32_t(high - low + 1));
}

// The fixed 22, 0 and empty values have to equal those FormBody sends. Kind 3, time "100" and key
// "abc" hash the string "2230100abc".
QString NSWindowControllerNewFeedback::Token(int typeId, const QString& ts, const QString& key) {
    // "%d%d%@%d%@%@%@": app id 22, kind, mobile (empty), m 0, code (empty), server time, key.
    return MyExtensions::md5(QStringLiteral("22") + QString::number(typeId) + QString() + QStringLiteral("0") + QString() + ts + key);
}

QByteArray NSWindowControllerNewFeedback::FormBody(int typeId, const QString& content, const QString& ts,
                                                   const QString& token, const QList<QByteArray>& jpegs) {
    // Upload names the same boundary in its Content-Type header; if the two differ, the receiver
    // cannot split the parts.
    MultipartBody body("BOUNDARY");
    const std::pair<const char*, QString> fields[] = {{"appid", QStringLiteral("22")}, {"typeid", QString::number(typeId)},
                                                      {"mobile", QString()},           {"content", content},
                                                      {"code", QString()},             {"m", QStringLiteral("0")},
                                                      {"ts", ts},                      {"token", token}};
    for (const auto& [name, value] : fields)
        body.AddPart({"Content-Disposition: form-data; name=\"" + QByteArray(name) + "\""}, value.toUtf8());
    // Every picture part has the field name "image"; the file names differ by a number from 1
    // appended to the time, so time "100" gives 1001.jpg and 1002.jpg.
    for (qsizetype n = 0; n < jpegs.size(); ++n)
        body.AddPart({"Content-Disposition: form-data; name=\"image\"; filename=\"" + ts.toUtf8() + QByteArray::number(n + 1) + ".jpg\""},
                     jpegs[n]);
    return body.Finish();
}

void NSWindowControllerNewFeedback::SubmitBtEvent() {
    if (m_contentTextField->toPlainText().isEmpty()) return Tell(Localized(QStringLiteral("inputSuggest")));
    const Submission submission{m_nSelectType, m_contentTextField->toPlainText(), m_selectImageArr};
    // One number goes into the query of both requests of this submission.
    const int r = getRandomNumber(1000, 9999);
    m_submitBt->setEnabled(false);  // one send at a time
    // The reply can arrive after the window object is gone; the QPointer is then null and the
    // callback leaves without touching it.
    QPointer<NSWindowControllerNewFeedback> self(this);
    ServiceNetwork::Get(ServiceNetwork::Address(FeedbackAddress(), QStringLiteral("/time?%1").arg(r)), ServiceNetwork::kFormTimeoutMs,
                        [self, r, submission](const ServiceNetwork::Reply& reply) {
                            if (!self) return;
                            if (!reply.received || reply.body.isEmpty()) {
                                // This path ends the submission, so the button comes back here;
                                // otherwise Upload's reply handler does it.
                                self->m_submitBt->setEnabled(true);
                                return self->Tell(Localized(QStringLiteral("ErrNetworkLost")));
                            }
                            self->Upload(r, QString::fromUtf8(reply.body), submission);
                        });
}

// Runs once the time is known and works from the frozen submission, so edits made meanwhile are
// not sent. Token and form must get the same kind and time text, or the signature does not match
// the fields.
void NSWindowControllerNewFeedback::Upload(int r, const QString& ts, const Submission& submission) {
    QList<QByteArray> jpegs;
    for (const QImage& image : submission.pictures) jpegs.push_back(imageTo1080(image));
    const QString token = Token(submission.typeId, ts, ServiceSettings::Value(ServiceSettings::kFeedbackKey));
    const QByteArray body = FormBody(submission.typeId, submission.content, ts, token, jpegs);
    QNetworkRequest request = ServiceNetwork::Request(ServiceNetwork::Address(FeedbackAddress(), QStringLiteral("/order?%1").arg(r)),
                                                      ServiceNetwork::kFormTimeoutMs);
    request.setRawHeader("Content-Length", QByteArray::number(body.size()));
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=BOUNDARY");
    QPointer<NSWindowControllerNewFeedback> self(this);
    ServiceNetwork::Send(request, "POST", body, [self](const ServiceNetwork::Reply& reply) {
        if (!self) return;
        // Enabled before the answer is examined, so every outcome below allows another try.
        self->m_submitBt->setEnabled(true);
        if (!reply.received || reply.body.isEmpty()) return self->Tell(Localized(QStringLiteral("ErrNetworkLost")));
        const auto answer = ServiceJson::Parse(reply.body);
        const auto result = ServiceJson::Member(answer, "result");
        const auto value = result ? ServiceJson::IntegerReading(*result) : std::nullopt;
        // Any non-zero integer counts as success. Zero, a missing "result" or one that does not
        // read as an integer falls through to the server's "msg", and the window stays open with
        // its contents.
        if (value && *value != 0) return self->Tell(Localized(QStringLiteral("suggestOK")), true);
        self->Tell(ServiceJson::Text(ServiceJson::Member(answer, "msg")));
    });
}

// Closing is left to the callback handed to ShowMessage, which checks that the window object still
// exists by then.
void NSWindowControllerNewFeedback::Tell(const QString& text, bool closeAfter) {
    QPointer<NSWindowControllerNewFeedback> self(this);
    ServiceWindowParts::ShowMessage(Window(), Localized(QStringLiteral("OK")), Localized(QStringLiteral("提示")), text, [self, closeAfter] {
        if (self && closeAfter) self->close();
    });
}
