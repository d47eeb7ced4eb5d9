#include "settings/BufferSetupPage.h"

#include "framework/ui/Gdi.h"
#include "res/analyser/DialogTemplates.h"
#include "res/analyser/resource.h"

#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include <string_view>

CBufferSetupPage::CBufferSetupPage()
    : CPropertyPage(BufferPageTemplate().caption, BufferPageTemplate().cx, BufferPageTemplate().cy)
{
    const CDialogUnits du(font());
    for (const CDialogItem& item : BufferPageTemplate().items) {
        const QRect rect = du.Rect(item.x, item.y, item.cx, item.cy);
        if (std::string_view(item.kind) == "group") {
            (new QGroupBox(this))->setGeometry(rect);
        } else if (item.id == IDC_BUFFER_SLIDER) {
            m_slider = new QSlider(Qt::Horizontal, this);
            m_slider->setGeometry(rect);
            m_slider->setTickPosition(QSlider::TicksAbove);
            m_slider->setFocusPolicy(Qt::StrongFocus);
        } else {
            auto* label = new QLabel(QString::fromLocal8Bit(item.text), this);
            label->setGeometry(rect);
            if (item.id == IDC_BUFFER_SIZE)
                m_wndSize = label;
        }
    }
}

bool CBufferSetupPage::OnInitDialog()
{
    // The label starts as the still empty m_strSize.
    UpdateData();
    {
        const QSignalBlocker blocker(m_slider);
        m_slider->setRange(0, 99);
        // A trackbar without automatic ticks marks both ends only; a page step is a fifth of the range.
        m_slider->setTickInterval(99);
        m_slider->setPageStep(20);
    }
    m_slider->setValue(m_nBufferSetting);
    m_nTimer = startTimer(kTimerMs);
    return true;
}

void CBufferSetupPage::timerEvent(QTimerEvent* event)
{
    // Every tick, whatever the timer.
    OnTimer();
    CPropertyPage::timerEvent(event);
}

void CBufferSetupPage::OnTimer()
{
    const int position = m_slider->value();
    m_strSize.Format("%d MB", position + 1);
    m_nBufferSetting = position;
    UpdateData();
}

void CBufferSetupPage::OnOK()
{
    // A move made after the last tick still counts: OK takes the slider as it is now.
    OnTimer();
}

void CBufferSetupPage::UpdateData()
{
    m_wndSize->setText(QString::fromLocal8Bit(m_strSize.GetString()));
}
