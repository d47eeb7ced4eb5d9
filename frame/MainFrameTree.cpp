// The main frame's explorer tree: the decoding of the packet on show, built by decode/ as plain data and
// shown here item by item.
#include "frame/MainFrame.h"

#include "app/PacterraDoc.h"
#include "decode/PacketTreeBuilder.h"
#include "names/NameResolver.h"
#include "names/TreeNames.h"
#include "panes/ExplorerTreeCtrl.h"
#include "panes/PacketExplorerBar.h"
#include "panes/PacketOutputBar.h"

#include <cctype>
#include <string>
#include <vector>

void CMainFrame::ShowPacket(int number, CByteView data, const CPacterraDoc* doc, int position,
                            const CTreeColoringRule* rule)
{
    BuildPacketTree(number, data, doc, position, rule);
    m_wndOutputBar->SetData(data);
}

void CMainFrame::BuildPacketTree(int number, CByteView data, const CPacterraDoc* doc, int position,
                                 const CTreeColoringRule* rule)
{
    // No bytes leave the tree as it is.
    if (data.empty())
        return;
    CPacketTree tree;
    ::BuildPacketTree(number, data, tree, rule);
    if (doc && position >= 0)
        doc->AppendStreamItems(tree, position, doc->GetReadyStreamAnalysis());
    // Names beside the raw values, as far as View > Name Resolution allows.
    AddNamesToTree(tree, data, CNameResolver::Instance());
    ClearPacketTree();
    CExplorerTreeCtrl* ctrl = m_wndExplorerBar->GetTreeCtrl();
    if (doc && position >= 0)
        ctrl->SetFrame(data, [doc] { return doc->GetReadyStreamAnalysis(); }, position);
    else
        ctrl->SetFrame(data);
    ctrl->setUpdatesEnabled(false);
    std::vector<QTreeWidgetItem*> items(static_cast<std::size_t>(tree.GetCount()), nullptr);
    for (int i = 0; i < tree.GetCount(); ++i) {
        const CPacketTreeItem& item = tree.GetItem(i);
        QTreeWidgetItem* parent = item.parent >= 0 ? items[static_cast<std::size_t>(item.parent)] : nullptr;
        items[static_cast<std::size_t>(i)] = ctrl->InsertItem(item.text, item.image, parent);
        // Each item knows the display filter field it stands for, for its context menu.
        const CString parentText = item.parent >= 0 ? tree.GetItem(item.parent).text : CString();
        CExplorerTreeCtrl::SetItemField(items[static_cast<std::size_t>(i)], ExplorerItemField(parentText, item.text));
    }
    const auto remembered = [&items](int index) {
        return index >= 0 ? items[static_cast<std::size_t>(index)] : nullptr;
    };
    m_hRootNode = remembered(tree.m_nRoot);
    m_hLinkNode = remembered(tree.m_nLink);
    m_hNetworkNode = remembered(tree.m_nNetwork);
    m_hTransportNode = remembered(tree.m_nTransport);
    m_hFlagsNode = remembered(tree.m_nFlags);
    m_hDataNode = remembered(tree.m_nData);
    for (int index : tree.m_arrOtherHeaders)
        m_arrOtherNodes.push_back(remembered(index));
    ExpandPacketTree();
    ctrl->setUpdatesEnabled(true);
}

void CMainFrame::ShowPacketError(const CString& reason)
{
    ClearPacketTree();
    ClearPacketOutput();
    // The reason names the frame; it heads the tree as a sentence.
    std::string text = reason.str();
    if (!text.empty())
        text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    m_wndExplorerBar->GetTreeCtrl()->InsertItem(CString(text), 0, nullptr);
}

void CMainFrame::ClearPacketTree()
{
    m_wndExplorerBar->GetTreeCtrl()->ClearPacket();
    m_hRootNode = m_hLinkNode = m_hNetworkNode = m_hTransportNode = m_hFlagsNode = m_hDataNode = nullptr;
    m_arrOtherNodes.clear();
}

void CMainFrame::ExpandPacketTree()
{
    CExplorerTreeCtrl* ctrl = m_wndExplorerBar->GetTreeCtrl();
    if (QTreeWidgetItem* top = ctrl->topLevelItem(0))
        top->setExpanded(true);
    for (QTreeWidgetItem* node : {m_hLinkNode, m_hRootNode, m_hNetworkNode, m_hTransportNode, m_hFlagsNode, m_hDataNode})
        if (node)
            node->setExpanded(true);
    for (QTreeWidgetItem* node : m_arrOtherNodes)
        node->setExpanded(true);
}
