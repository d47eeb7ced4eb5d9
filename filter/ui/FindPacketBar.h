#pragma once
// CFindPacketBar: the find bar that Edit > "Find Packet..." opens: what to look for (a display filter
// expression, hex bytes or text in the frame bytes), Find Next, Find Previous and a close button. The view
// does the searching; the bar only says what and which way.
#include "filter/FindQuery.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

class CFindPacketBar : public QWidget {
    Q_OBJECT
public:
    explicit CFindPacketBar(QWidget* parent = nullptr);

    FindMode GetMode() const;
    void SetMode(FindMode mode);
    QString GetText() const;
    void SetText(const QString& text);
    // The query compiled; false with the error when it is wrong.
    bool GetQuery(CDisplayFilter& filter, CFilterError& error) const;
    // Shows the bar and puts the cursor in its text.
    void Open();

    QLineEdit* GetEdit() const { return m_pEdit; }
    QPushButton* GetNextButton() const { return m_pNext; }
    QPushButton* GetPreviousButton() const { return m_pPrevious; }
    QPushButton* GetCloseButton() const { return m_pClose; }

signals:
    void findRequested(bool forward);

private:
    QComboBox* m_pMode;
    QLineEdit* m_pEdit;
    QPushButton* m_pNext;
    QPushButton* m_pPrevious;
    QPushButton* m_pClose;
};
