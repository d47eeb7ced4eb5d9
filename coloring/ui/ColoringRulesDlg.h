#pragma once
// CColoringRulesDlg: View > Coloring Rules...: the rules in order, each with its switch, name, filter and
// colours. Rules are added, copied, removed, moved up and down (or dragged), edited below the list with the
// filter bar's live validation, imported from and exported to a rules file, and reset to the defaults. A rule
// whose filter does not compile is marked and cannot be switched on until it does.
#include "coloring/ColoringRules.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CColoringRulesDlg : public QDialog {
    Q_OBJECT
public:
    CColoringRulesDlg(const std::vector<CColoringRule>& rules, std::vector<CColoringRule> defaults,
                      QWidget* parent = nullptr);

    // The rules as the list holds them, in its order.
    std::vector<CColoringRule> GetRules() const;

    QTreeWidget* GetList() const { return m_pList; }
    QLineEdit* GetNameEdit() const { return m_pName; }
    QLineEdit* GetFilterEdit() const { return m_pFilter; }
    QLabel* GetErrorLabel() const { return m_pError; }
    // The buttons by their text ("Add", "Copy", "Remove", "Up", "Down", "Text Color...", "Background...",
    // "Import...", "Export...", "Restore Defaults"); null for any other.
    QPushButton* GetButton(const QString& text) const;

    // What the buttons do.
    void AddRule();
    void CopyRule();
    void RemoveRule();
    void MoveRule(int by);
    void ChooseColor(bool background);
    // False, with a message box saying why, when the file cannot be read; the list then stays as it was.
    bool ImportRules(const QString& path);
    bool ExportRules(const QString& path);
    void RestoreDefaults();

private:
    void SetRules(const std::vector<CColoringRule>& rules);
    QTreeWidgetItem* NewItem(const CColoringRule& rule);
    // Shows the rule's colours, switch and mark on its item.
    void Decorate(QTreeWidgetItem* item) const;
    CColoringRule RuleOf(const QTreeWidgetItem* item) const;
    void OnCurrentChanged();
    void OnNameEdited(const QString& text);
    void OnFilterEdited(const QString& text);
    void UpdateButtons();

    QTreeWidget* m_pList;
    QLineEdit* m_pName;
    QLineEdit* m_pFilter;
    QLabel* m_pError;
    std::vector<QPushButton*> m_buttons;
    std::vector<CColoringRule> m_defaults;
    bool m_bLoading = false;
};
