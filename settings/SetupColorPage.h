#pragma once
// CSetupColorPage: the "Colors" page: swatches showing the list, tree and warning row colours of the profile,
// each with a "..." button that picks a new colour and writes it to the profile at once.
#include "framework/ui/Gdi.h"
#include "framework/ui/PropertyPage.h"

class QListWidget;
class QPushButton;

class CSetupColorPage : public CPropertyPage {
    Q_OBJECT
public:
    enum Swatch { ListBk, ListText, TreeBk, TreeText, WarnBk, WarnText, kSwatches };

    CSetupColorPage();

    bool OnInitDialog() override;
    void OnChooseListBk() { Choose(ListBk); }
    void OnChooseListText() { Choose(ListText); }
    void OnChooseTreeBk() { Choose(TreeBk); }
    void OnChooseTreeText() { Choose(TreeText); }
    void OnChooseWarnBk() { Choose(WarnBk); }
    void OnChooseWarnText() { Choose(WarnText); }

    QListWidget* GetSwatch(Swatch swatch) const { return m_swatches[swatch]; }
    QPushButton* GetChooseButton(Swatch swatch) const { return m_buttons[swatch]; }
    // The colour a swatch shows.
    COLORREF GetSwatchColor(Swatch swatch) const;

private:
    // Asks for a colour, starting on black; on OK shows it and writes it to the profile.
    void Choose(Swatch swatch);
    void SetSwatchColor(Swatch swatch, COLORREF color);

    // m_swatchListBk, m_swatchListText, m_swatchTreeBk, m_swatchTreeText: controls 1005, 1007, 1009, 1011;
    // the warning rows' 1013 and 1015.
    QListWidget* m_swatches[kSwatches] = {};
    QPushButton* m_buttons[kSwatches] = {}; // 1006, 1008, 1010, 1012, 1014, 1016
};
