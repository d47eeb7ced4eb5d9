#pragma once
// Command routing by command id: each object registers handlers for the ids it serves, and update
// handlers that enable, check or rename the menu items and buttons that carry those ids.
#include "framework/String.h"
#include "framework/Types.h"

#include <functional>
#include <map>
#include <vector>

// What an update handler may change about the items of one command.
class CCmdUI {
public:
    explicit CCmdUI(UINT id) : m_nID(id) {}
    virtual ~CCmdUI() = default;
    virtual void Enable(bool on = true) { m_bEnabled = on; m_bEnableChanged = true; }
    // 0 unchecked, 1 checked.
    virtual void SetCheck(int check = 1) { m_nCheck = check; }
    virtual void SetText(const CString& text) { m_strText = text; m_bTextChanged = true; }

    UINT m_nID;
    bool m_bEnabled = true;
    bool m_bEnableChanged = false;
    int m_nCheck = -1; // -1: not a check item
    CString m_strText;
    bool m_bTextChanged = false;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the command (pCmdUI null) or its update handler; true when this object serves the id.
    // An object that only has the command handler enables the command's items on update. Ids this object
    // does not serve go to its added targets, in the order they were added.
    virtual bool OnCmdMsg(UINT id, CCmdUI* pCmdUI);

    // Lets `target` serve the ids this object does not: a view hands a group of commands to a controller of
    // its own this way. `target` must outlive this object or be removed first.
    void AddCommandTarget(CCmdTarget* target);
    void RemoveCommandTarget(CCmdTarget* target);

protected:
    void OnCommand(UINT id, std::function<void()> handler);
    void OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler);
    void OnUpdateCommand(UINT id, std::function<void(CCmdUI*)> handler);
    void OnUpdateCommandRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler);

private:
    struct Range { UINT last; std::function<void(UINT)> command; std::function<void(CCmdUI*)> update; };
    std::map<UINT, std::function<void()>> m_commands;
    std::map<UINT, std::function<void(CCmdUI*)>> m_updates;
    std::map<UINT, Range> m_ranges; // keyed by first id
    std::vector<CCmdTarget*> m_targets;
};
