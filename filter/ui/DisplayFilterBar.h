#pragma once
// CDisplayFilterBar: the display filter bar under the adapter bar: an editable combo box with the recent
// expressions (kept in the profile), Apply (or Enter) and Clear. As the user types, the box turns green for
// a valid expression and red for an invalid one, and says what is wrong.
#include "filter/DisplayFilter.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

class CDisplayFilterBar : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Valid, Invalid };
    static constexpr int kMaxRecent = 10;
    static constexpr const char* kProfileSection = "Display Filter";
    // The backgrounds of a valid and an invalid expression.
    static const QColor kValidColor;
    static const QColor kInvalidColor;

    explicit CDisplayFilterBar(QWidget* parent = nullptr);

    QString GetText() const;
    void SetText(const QString& text);
    State GetState() const { return m_state; }
    // What is wrong with the text; empty unless it is invalid.
    QString GetError() const { return m_strError; }

    // The recent expressions, latest first, as the profile keeps them.
    QStringList GetRecent() const { return m_recent; }
    // Puts the expression first among the recent ones and writes them to the profile.
    void AddRecent(const QString& expression);

    QComboBox* GetCombo() const { return m_pCombo; }
    QPushButton* GetApplyButton() const { return m_pApply; }
    QPushButton* GetClearButton() const { return m_pClear; }

signals:
    // Enter or Apply on a valid expression, or on an empty box (which shows every row).
    void applyRequested(const QString& expression);
    void clearRequested();
    // The text became valid or empty ("") or invalid (the error).
    void errorChanged(const QString& message);

private:
    void OnTextChanged(const QString& text);
    void OnApply();
    void LoadRecent();

    QLabel* m_pLabel;
    QComboBox* m_pCombo;
    QPushButton* m_pApply;
    QPushButton* m_pClear;
    State m_state = State::Empty;
    QString m_strError;
    QStringList m_recent;
};
