/*
 * Ties five menu switches to their profile entries and to the process's resolver through one
 * table, so reading, writing, toggling and check marks walk the same rows. Construction loads the
 * switches, hands them to the resolver and then installs the notifier. A toggle flips its member,
 * saves the set, updates the resolver and runs the window's callback at once. A name found later
 * is queued to the application object's thread, where a weakly held token decides whether the
 * callback still runs.
 */
#include "names/ui/NameCommands.h"

#include "framework/Profile.h"
#include "res/analyser/resource.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace {
struct CSwitchEntry {
    UINT id;
    const char* key;
    bool CNameSwitches::*member;
};
constexpr CSwitchEntry kEntries[] = {
    {ID_VIEW_RESOLVE_PHYSICAL, "Physical", &CNameSwitches::physical},
    {ID_VIEW_RESOLVE_TRANSPORT, "Transport", &CNameSwitches::transport},
    {ID_VIEW_RESOLVE_NETWORK, "Network", &CNameSwitches::network},
    {ID_VIEW_RESOLVE_IN_LIST, "InPacketList", &CNameSwitches::inList},
    {ID_VIEW_RESOLVE_EXTERNAL, "ExternalResolver", &CNameSwitches::external},
};
}

CNameSwitches CNameCommands::ReadSwitches()
{
    CNameSwitches switches;
    // A key absent from the profile keeps the member's default, which is passed as the fallback
    // value.
    for (const CSwitchEntry& entry : kEntries)
        switches.*entry.member = GetProfileInt(kProfileSection, entry.key, switches.*entry.member ? 1 : 0) != 0;
    return switches;
}

bool CNameCommands::WriteSwitches(const CNameSwitches& switches)
{
    bool written = true;
    // The write stands left of `&&`, so one failed entry does not keep the later ones from being
    // written.
    for (const CSwitchEntry& entry : kEntries)
        written = WriteProfileInt(kProfileSection, entry.key, switches.*entry.member ? 1 : 0) && written;
    return written;
}

CNameCommands::CNameCommands(std::function<void()> changed) : m_changed(std::move(changed)), m_switches(ReadSwitches())
{
    CNameResolver& resolver = CNameResolver::Instance();
    resolver.SetSwitches(m_switches);
    // The resolver's thread finds a name: the window asks again on its own thread.
    QObject* context = QCoreApplication::instance();
    resolver.SetNotifier([context = QPointer<QObject>(context), alive = std::weak_ptr<int>(m_alive), this] {
        if (context)
            QMetaObject::invokeMethod(
                context,
                [alive, this] {
                    // Checked inside the queued call, because the object may have gone between
                    // posting and running; `this` is not touched before.
                    if (alive.lock())
                        m_changed();
                },
                Qt::QueuedConnection);
    });
    for (const CSwitchEntry& entry : kEntries) {
        OnCommand(entry.id, [this, id = entry.id] { Toggle(id); });
        OnUpdateCommand(entry.id, [this, member = entry.member](CCmdUI* ui) { ui->SetCheck(m_switches.*member ? 1 : 0); });
    }
    // The external resolver serves host names only.
    OnUpdateCommand(ID_VIEW_RESOLVE_EXTERNAL, [this](CCmdUI* ui) {
        ui->SetCheck(m_switches.external ? 1 : 0);
        ui->Enable(m_switches.network);
    });
}

CNameCommands::~CNameCommands()
{
    m_alive.reset(); // a name on its way finds nobody to tell
    CNameResolver::Instance().SetNotifier(nullptr);
}

void CNameCommands::Toggle(UINT id)
{
    for (const CSwitchEntry& entry : kEntries)
        if (entry.id == id)
            m_switches.*entry.member = !(m_switches.*entry.member);
    WriteSwitches(m_switches);
    // The resolver must have the new switches before m_changed runs, since the window then asks it
    // for names again.
    CNameResolver::Instance().SetSwitches(m_switches);
    m_changed();
}
