#pragma once
// CExpertInfoDlg: Analyze > "Expert Information": a window of its own (not modal) with the frames the TCP
// analysis flagged, a group per kind with its severity and count. A group's frames are listed when it is
// opened; a click on one selects that frame in the list.
#include "streams/ExpertInfo.h"
#include "streams/StreamAnalysis.h"

#include <QDialog>

#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class CExpertInfoDlg : public QDialog {
    Q_OBJECT
public:
    // `frameNumber` names the frame at a position; `selectFrame` selects it in the list.
    CExpertInfoDlg(const CStreamAnalysis& analysis, std::function<int(int position)> frameNumber,
                   std::function<void(int position)> selectFrame, QWidget* parent = nullptr);

    // Reads the analysis again (it grows during a capture).
    void Refresh();
    QTreeWidget* GetTree() const { return m_pTree; }
    // The frames of each kind of GetExpertKinds(), in file order.
    const std::vector<std::vector<int>>& GetGroups() const { return m_groups; }

private:
    void FillGroup(QTreeWidgetItem* item);

    const CStreamAnalysis& m_analysis;
    std::function<int(int)> m_frameNumber;
    std::function<void(int)> m_selectFrame;
    std::vector<std::vector<int>> m_groups;
    QTreeWidget* m_pTree;
};
