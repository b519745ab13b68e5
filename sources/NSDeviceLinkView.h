// NSDeviceLinkView: the device page. Without a phone it shows a waiting picture (a USB
// animation of four frames, one every 0.3 s, and a line of text); with a phone it shows the
// embedded data-kind selection page and forwards its start, with the phone, to the home window.
// Owns the selection page and the animation timer; the delegate is weak. Main thread only.
#pragma once

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <array>
#include <memory>

#include "DelegateLifetime.h"
#include "DeviceInfo.h"
#include "NSDeviceLinkViewDelegate.h"
#include "NSSelectRecoryFileTypeView.h"
#include "ViewController.h"

#include "NSViewColor.h"

class NSDeviceLinkView : public ViewController, public NSSelectRecoryFileTypeViewDelegate {
    Q_OBJECT
public:
    static constexpr int kAnimationStepMs = 300;

    explicit NSDeviceLinkView(QObject* parent = nullptr);
    ~NSDeviceLinkView() override;

    void setDelegate(NSDeviceLinkViewDelegate* delegate) { m_delegate.Set(delegate); }
    NSDeviceLinkViewDelegate* delegate() const { return m_delegate.get(); }

    void SetDeviceInfo(const std::shared_ptr<DeviceInfo>& info);
    void RemoveDevice();
    void UpdateLanguage();
    // One step of the USB animation.
    void AnimationPlay();

    // NSSelectRecoryFileTypeViewDelegate
    void BackUpStartEvent(const SelectionArray& selection) override;

    const std::shared_ptr<DeviceInfo>& pDeviceInfo() const { return m_deviceInfo; }
    int Animation() const { return m_animation; }
    QStackedWidget* TabView() const { return m_tabView; }
    QLabel* USBImage(int frame) const { return m_usbImages.at(size_t(frame - 1)); }
    QLabel* DeviceLinkText() const { return m_deviceLinkText; }
    NSSelectRecoryFileTypeView& SelectionPage() { return m_selectionPage; }
    NSViewColor* BackgroundView() const { return m_backgroundView; }

protected:
    std::unique_ptr<QWidget> loadView() override;
    void viewDidLoad() override;

private:
    void RefreshUI();

    DelegateRef<NSDeviceLinkViewDelegate> m_delegate;
    NSSelectRecoryFileTypeView m_selectionPage;
    std::shared_ptr<DeviceInfo> m_deviceInfo;
    QTimer m_animationPlayTimer;
    int m_animation = 1;

    NSViewColor* m_backgroundView = nullptr;
    QStackedWidget* m_tabView = nullptr;
    QWidget* m_waitingView = nullptr;
    std::array<QLabel*, 4> m_usbImages{};
    QLabel* m_deviceLinkText = nullptr;
};
