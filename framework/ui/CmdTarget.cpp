/*
 * Routes a command id to the handler registered for it, or asks for an update when a CCmdUI is
 * passed. OnCmdMsg tries exact ids, then ranges, then the added targets, and stops at the first
 * that serves the id.
 */
#include "framework/ui/CmdTarget.h"

bool CCmdTarget::OnCmdMsg(UINT id, CCmdUI* pCmdUI)
{
    if (pCmdUI) {
        if (auto it = m_updates.find(id); it != m_updates.end()) {
            it->second(pCmdUI);
            return true;
        }
    } else if (auto it = m_commands.find(id); it != m_commands.end()) {
        it->second();
        return true;
    }
    // Ranges go in order of first id, so where two overlap the one that starts lower is asked
    // first.
    for (const auto& [first, range] : m_ranges) {
        if (id < first || id > range.last)
            continue;
        if (pCmdUI && range.update) {
            range.update(pCmdUI);
            return true;
        }
        if (range.command) {
            if (pCmdUI)
                pCmdUI->Enable(true);
            else
                range.command(id);
            return true;
        }
    }
    // Reached only when no update handler or range took the id: having the command is enough to
    // enable it.
    if (pCmdUI && m_commands.count(id)) {
        pCmdUI->Enable(true);
        return true;
    }
    for (CCmdTarget* target : m_targets)
        if (target->OnCmdMsg(id, pCmdUI))
            return true;
    return false;
}

void CCmdTarget::AddCommandTarget(CCmdTarget* target)
{
    m_targets.push_back(target);
}

void CCmdTarget::RemoveCommandTarget(CCmdTarget* target)
{
    std::erase(m_targets, target);
}

void CCmdTarget::OnCommand(UINT id, std::function<void()> handler)
{
    m_commands[id] = std::move(handler);
}

void CCmdTarget::OnCommandRange(UINT first, UINT last, std::function<void(UINT)> handler)
{
    // Command and update handlers with the same first id share one entry, so the later call sets
    // last for both.
    m_ranges[first].last = last;
    m_ranges[first].command = std::move(handler);
}

void CCmdTarget::OnUpdateCommand(UINT id, std::function<void(CCmdUI*)> handler)
{
    m_updates[id] = std::move(handler);
}

void CCmdTarget::OnUpdateCommandRange(UINT first, UINT last, std::function<void(CCmdUI*)> handler)
{
    m_ranges[first].last = last;
    m_ranges[first].update = std::move(handler);
}
