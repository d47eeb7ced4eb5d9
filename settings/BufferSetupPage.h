#pragma once
// CBufferSetupPage: the "Buffer Size" page: a slider of 0 to 99 for a buffer of 1 to 100 MB, and a label
// that a 100 ms timer keeps showing the size.
#include "framework/String.h"
#include "framework/ui/PropertyPage.h"

class QLabel;
class QSlider;

class CBufferSetupPage : public CPropertyPage {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 100;

    CBufferSetupPage();

    // Slider position 0 to 99 (a buffer of m_nBufferSetting + 1 MB): set before the sheet opens, read
    // back after OK.
    int m_nBufferSetting = 0;
    // Text of the size label; empty until the first tick.
    CString m_strSize;

    QSlider* GetSlider() const { return m_slider; }
    QLabel* GetSizeLabel() const { return m_wndSize; }

    bool OnInitDialog() override;
    void OnOK() override;
    // Takes the slider's position into the members and shows the size.
    void OnTimer();
    // Pushes m_strSize to the label (the page has nothing to read back).
    void UpdateData();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QSlider* m_slider = nullptr;  // control 1004
    QLabel* m_wndSize = nullptr;  // control 1007
    int m_nTimer = 0;
};
