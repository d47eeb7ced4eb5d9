/*
 * Edits a list of colouring rules held entirely in the tree's items: texts in the two columns,
 * colours in data roles, the switch in the check box. RuleOf turns an item back into a rule,
 * compiling its filter, and Decorate uses that to paint the row and mark errors. The edit fields
 * mirror the current row and write into it as the user types. Row order is rule priority.
 * Accepting the dialog saves nothing by itself; the caller fetches the result with GetRules.
 */
#include "coloring/ui/ColoringRulesDlg.h"

#include "filter/ui/DisplayFilterBar.h"
#include "framework/MessageBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// An item keeps its rule's colours (0xRRGGBB) beside its texts.
constexpr int kForegroundRole = Qt::UserRole;
// A role of its own, so that the two colours can sit side by side in column 0.
constexpr int kBackgroundRole = Qt::UserRole + 1;
constexpr const char* kFileFilter = "Coloring Rules (*.txt);;All Files (*)";

// The message sink speaks COLORREF (0x00BBGGRR).
DWORD ToColorRef(std::uint32_t rgb)
{
    // Swaps the red and blue bytes and leaves green in place: 0xF4A090 becomes 0x90A0F4.
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
std::uint32_t FromColorRef(DWORD ref)
{
    // The same swap undoes itself: 0x90A0F4 gives 0xF4A090 again.
    return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
}
}

CColoringRulesDlg::CColoringRulesDlg(const std::vector<CColoringRule>& rules, std::vector<CColoringRule> defaults,
                                     QWidget* parent)
    : QDialog(parent), m_pList(new QTreeWidget(this)), m_pName(new QLineEdit(this)), m_pFilter(new QLineEdit(this)),
      m_pError(new QLabel(this)), m_defaults(std::move(defaults))
{
    setWindowTitle(QStringLiteral("Coloring Rules"));
    m_pList->setColumnCount(2);
    m_pList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Filter")});
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setAllColumnsShowFocus(true);
    // Rows are dragged to a new place among the others, never into one another.
    m_pList->setDragDropMode(QAbstractItemView::InternalMove);
    m_pList->setDefaultDropAction(Qt::MoveAction);
    m_pList->header()->setStretchLastSection(true);
    m_pList->setColumnWidth(0, 190);

    m_pError->setWordWrap(true);
    m_pFilter->setPlaceholderText(QStringLiteral("a display filter, such as tcp.port == 80"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_pName);
    form->addRow(QStringLiteral("&Filter:"), m_pFilter);
    form->addRow(QString(), m_pError);

    // Makes a button owned by the dialog and records it in m_buttons, where GetButton later finds
    // it by its caption.
    const auto button = [this](const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        // Without this, Enter in one of the edit fields could press one of these buttons instead
        // of OK.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        m_buttons.push_back(b);
        return b;
    };
    auto* edits = new QHBoxLayout;
    for (QPushButton* b : {button(QStringLiteral("Add"), [this] { AddRule(); }),
                           button(QStringLiteral("Copy"), [this] { CopyRule(); }),
                           button(QStringLiteral("Remove"), [this] { RemoveRule(); }),
                           button(QStringLiteral("Up"), [this] { MoveRule(-1); }),
                           button(QStringLiteral("Down"), [this] { MoveRule(1); }),
                           button(QStringLiteral("Text Color..."), [this] { ChooseColor(false); }),
                           button(QStringLiteral("Background..."), [this] { ChooseColor(true); })})
        edits->addWidget(b);
    edits->addStretch();
    auto* files = new QHBoxLayout;
    files->addWidget(button(QStringLiteral("Import..."), [this] {
        const CString path = GetMessageSink()->PromptFileName(true, kFileFilter, ".txt", CString());
        if (!path.IsEmpty())
            ImportRules(QString::fromLocal8Bit(path.GetString()));
    }));
    files->addWidget(button(QStringLiteral("Export..."), [this] {
        const CString path = GetMessageSink()->PromptFileName(false, kFileFilter, ".txt", CString());
        if (!path.IsEmpty())
            ExportRules(QString::fromLocal8Bit(path.GetString()));
    }));
    files->addWidget(button(QStringLiteral("Restore Defaults"), [this] { RestoreDefaults(); }));
    files->addStretch();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    files->addWidget(box);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList, 1);
    layout->addLayout(edits);
    layout->addLayout(form);
    layout->addLayout(files);

    connect(m_pList, &QTreeWidget::currentItemChanged, this, [this] { OnCurrentChanged(); });
    // Catches the check box and name changes, both in column 0. Decorate changes the item itself
    // and would come back here without end but for m_bLoading. Filter changes are in column 1 and
    // are decorated by OnFilterEdited.
    connect(m_pList, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!m_bLoading && column == 0)
            Decorate(item);
    });
    // A drop moves the rows; the current one stays current.
    connect(m_pList->model(), &QAbstractItemModel::rowsMoved, this, [this] { UpdateButtons(); });
    // textEdited fires for the user's typing but not for setText, so filling the fields for a
    // newly selected row does not count as an edit.
    connect(m_pName, &QLineEdit::textEdited, this, &CColoringRulesDlg::OnNameEdited);
    connect(m_pFilter, &QLineEdit::textEdited, this, &CColoringRulesDlg::OnFilterEdited);

    // Comes after the buttons and connections are made, because filling the list ends in
    // UpdateButtons, which uses the buttons without a null test.
    SetRules(rules);
    resize(720, 460);
}

// The caption is the key: changing one where the button is made means changing it in UpdateButtons
// too, or the lookup there returns null.
QPushButton* CColoringRulesDlg::GetButton(const QString& text) const
{
    for (QPushButton* b : m_buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

void CColoringRulesDlg::SetRules(const std::vector<CColoringRule>& rules)
{
    // Keeps the itemChanged handler quiet while the rows are replaced. The old items are deleted
    // by clear, so no pointer to one may be kept across this call.
    m_bLoading = true;
    m_pList->clear();
    for (const CColoringRule& rule : rules)
        m_pList->addTopLevelItem(NewItem(rule));
    m_bLoading = false;
    m_pList->setCurrentItem(m_pList->topLevelItem(0));
    // Called directly because an empty list has no first item to select, and the fields and
    // buttons must still be cleared and disabled.
    OnCurrentChanged();
}

// The item belongs to no tree yet; the caller inserts it, and the tree then owns it.
QTreeWidgetItem* CColoringRulesDlg::NewItem(const CColoringRule& rule)
{
    auto* item = new QTreeWidgetItem({QString::fromStdString(rule.name), QString::fromStdString(rule.filter)});
    // ItemIsDropEnabled is left out, which is what stops a dragged row from becoming the child of
    // another.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
    item->setData(0, kForegroundRole, rule.foreground);
    item->setData(0, kBackgroundRole, rule.background);
    item->setCheckState(0, rule.enabled ? Qt::Checked : Qt::Unchecked);
    // Has to come last, since it reads the colours and the switch back from the item.
    Decorate(item);
    return item;
}

// Building the rule compiles the filter, so its error state always fits the item's present text,
// at the price of a compile on each call.
CColoringRule CColoringRulesDlg::RuleOf(const QTreeWidgetItem* item) const
{
    return CColoringRule(item->text(0).toStdString(), item->text(1).toStdString(),
                         item->data(0, kForegroundRole).toUInt(), item->data(0, kBackgroundRole).toUInt(),
                         item->checkState(0) == Qt::Checked);
}

void CColoringRulesDlg::Decorate(QTreeWidgetItem* item) const
{
    // The earlier value is put back at the end, not false: SetRules gets here through NewItem with
    // the flag already set and still needs it for the rows to come.
    const bool loading = m_bLoading;
    const_cast<CColoringRulesDlg*>(this)->m_bLoading = true; // our own changes are no edits
    const CColoringRule rule = RuleOf(item);
    // QColor takes an RGB value as opaque and ignores the top byte, so 0xRRGGBB needs no alpha
    // added.
    const QColor foreground(QRgb(rule.foreground));
    const QColor background(QRgb(rule.background));
    for (int column = 0; column < 2; ++column) {
        item->setForeground(column, foreground);
        item->setBackground(column, background);
    }
    // A rule that cannot work is marked, and its switch shows it off whatever the file said.
    item->setIcon(0, rule.IsBroken() ? style()->standardIcon(QStyle::SP_MessageBoxWarning) : QIcon());
    // An empty tip and an empty icon remove the marks once the filter compiles again.
    const QString tip = rule.IsBroken() ? QStringLiteral("This rule is off: ") + QString::fromStdString(rule.error)
                                        : QString();
    item->setToolTip(0, tip);
    item->setToolTip(1, tip);
    const_cast<CColoringRulesDlg*>(this)->m_bLoading = loading;
}

// Reads the rows from top to bottom, so moving a row by drag or button is all it takes to change
// its priority. Broken rules are included.
std::vector<CColoringRule> CColoringRulesDlg::GetRules() const
{
    std::vector<CColoringRule> rules;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        rules.push_back(RuleOf(m_pList->topLevelItem(i)));
    return rules;
}

void CColoringRulesDlg::OnCurrentChanged()
{
    QTreeWidgetItem* item = m_pList->currentItem();
    m_pName->setText(item ? item->text(0) : QString());
    m_pFilter->setText(item ? item->text(1) : QString());
    m_pName->setEnabled(item != nullptr);
    m_pFilter->setEnabled(item != nullptr);
    // setText above does not signal an edit, so the colour and error of the filter field are
    // refreshed by hand. It writes the row's own text back into it, which changes nothing.
    OnFilterEdited(m_pFilter->text());
    UpdateButtons();
}

void CColoringRulesDlg::OnNameEdited(const QString& text)
{
    if (QTreeWidgetItem* item = m_pList->currentItem())
        item->setText(0, text);
}

// As the filter bar does: green for an expression that compiles, red with the error for one that does not.
void CColoringRulesDlg::OnFilterEdited(const QString& text)
{
    QTreeWidgetItem* item = m_pList->currentItem();
    QPalette pal = m_pFilter->palette();
    // With no row selected the field goes back to the dialog's normal background, so no verdict on
    // an earlier filter stays behind.
    if (!item) {
        pal.setColor(QPalette::Base, palette().color(QPalette::Base));
        m_pFilter->setPalette(pal);
        m_pError->clear();
        return;
    }
    // The text must be in the item before Decorate and RuleOf, as both work from the item and not
    // from the field.
    item->setText(1, text);
    Decorate(item);
    const CColoringRule rule = RuleOf(item);
    pal.setColor(QPalette::Base, rule.IsBroken() ? CDisplayFilterBar::kInvalidColor : CDisplayFilterBar::kValidColor);
    m_pFilter->setPalette(pal);
    m_pError->setText(QString::fromStdString(rule.error));
}

void CColoringRulesDlg::UpdateButtons()
{
    QTreeWidgetItem* item = m_pList->currentItem();
    // With no current item the row is -1. That alone disables Up, but Down needs its own item
    // test, because -1 + 1 is below the count of any list with rows.
    const int row = item ? m_pList->indexOfTopLevelItem(item) : -1;
    GetButton(QStringLiteral("Copy"))->setEnabled(item != nullptr);
    GetButton(QStringLiteral("Remove"))->setEnabled(item != nullptr);
    GetButton(QStringLiteral("Up"))->setEnabled(row > 0);
    GetButton(QStringLiteral("Down"))->setEnabled(item && row + 1 < m_pList->topLevelItemCount());
    GetButton(QStringLiteral("Text Color..."))->setEnabled(item != nullptr);
    GetButton(QStringLiteral("Background..."))->setEnabled(item != nullptr);
}

void CColoringRulesDlg::AddRule()
{
    // A new rule goes first, where it wins, and waits for its filter.
    QTreeWidgetItem* item = NewItem(CColoringRule("New rule", "", 0x000000, 0xFFFFFF));
    m_pList->insertTopLevelItem(0, item);
    // Selecting the row first fills the name field, so selectAll then covers "New rule" and typing
    // replaces it.
    m_pList->setCurrentItem(item);
    m_pName->setFocus();
    m_pName->selectAll();
}

void CColoringRulesDlg::CopyRule()
{
    QTreeWidgetItem* item = m_pList->currentItem();
    if (!item)
        return;
    CColoringRule copy = RuleOf(item);
    copy.name += " (copy)";
    QTreeWidgetItem* added = NewItem(copy);
    // Placed just below its original, which therefore still wins on frames both would match.
    m_pList->insertTopLevelItem(m_pList->indexOfTopLevelItem(item) + 1, added);
    m_pList->setCurrentItem(added);
}

void CColoringRulesDlg::RemoveRule()
{
    QTreeWidgetItem* item = m_pList->currentItem();
    if (!item)
        return;
    // The row has to be taken before the delete, which removes the item from the tree.
    const int row = m_pList->indexOfTopLevelItem(item);
    delete item;
    const int count = m_pList->topLevelItemCount();
    // Selects the row that moved into the gap, or the new last one: removing row 2 of three leaves
    // a count of 2 and picks min(2, 1) = 1. An emptied list selects nothing.
    m_pList->setCurrentItem(count ? m_pList->topLevelItem(std::min(row, count - 1)) : nullptr);
    // Deleting the item may already have made this row current, in which case setCurrentItem
    // signals no change; the direct call brings the fields and buttons up to date either way.
    OnCurrentChanged();
}

void CColoringRulesDlg::MoveRule(int by)
{
    QTreeWidgetItem* item = m_pList->currentItem();
    if (!item)
        return;
    const int row = m_pList->indexOfTopLevelItem(item);
    const int to = row + by;
    if (to < 0 || to >= m_pList->topLevelItemCount())
        return;
    // Taking the item out does not delete it. The target needs no adjusting: in a list of three,
    // row 1 moved by 1 goes back in at 2, the end of the two that remain.
    m_pList->takeTopLevelItem(row);
    m_pList->insertTopLevelItem(to, item);
    // Taking the row out moved the selection to another one, so it is set again; this also
    // refreshes the fields and the Up and Down buttons.
    m_pList->setCurrentItem(item);
}

void CColoringRulesDlg::ChooseColor(bool background)
{
    QTreeWidgetItem* item = m_pList->currentItem();
    if (!item)
        return;
    const int role = background ? kBackgroundRole : kForegroundRole;
    DWORD chosen = 0;
    // A cancelled choice leaves the item as it was. Both directions go through the byte swap,
    // since items hold 0xRRGGBB.
    if (!GetMessageSink()->PromptColor(ToColorRef(item->data(0, role).toUInt()), chosen))
        return;
    item->setData(0, role, FromColorRef(chosen));
    Decorate(item);
}

bool CColoringRulesDlg::ImportRules(const QString& path)
{
    std::vector<CColoringRule> rules;
    std::string error;
    if (!CColoringRules::Load(path.toLocal8Bit().toStdString(), rules, error)) {
        AfxMessageBox(CString("The rules were not imported.\n" + error), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The imported rules replace the whole list and are not merged into it. This is reached only
    // after a full load, so a bad file leaves the edits in place.
    SetRules(rules);
    return true;
}

bool CColoringRulesDlg::ExportRules(const QString& path)
{
    std::string error;
    // Writes the rows as they stand in the dialog, including edits not yet accepted with OK.
    if (!CColoringRules::Save(path.toLocal8Bit().toStdString(), GetRules(), error)) {
        AfxMessageBox(CString("The rules were not exported.\n" + error), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

void CColoringRulesDlg::RestoreDefaults()
{
    // Uses the defaults given at construction, with their warning colours. As with other edits,
    // Cancel still discards the change.
    SetRules(m_defaults);
}
