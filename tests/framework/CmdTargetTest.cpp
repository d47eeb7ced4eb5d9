// Commands a view hands to its controllers: the view's own handlers come first, then each added target in
// the order it was added; an update reaches the same target as the command.
#include "framework/ui/CmdTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {
class CTarget : public CCmdTarget {
public:
    explicit CTarget(std::string name, std::string& log) : m_name(std::move(name)), m_log(log) {}
    void Serve(UINT id, bool enabled)
    {
        OnCommand(id, [this, id] { m_log += m_name + std::to_string(id) + ' '; });
        OnUpdateCommand(id, [enabled](CCmdUI* ui) { ui->Enable(enabled); });
    }

private:
    std::string m_name;
    std::string& m_log;
};
}

TEST(CmdTarget, AddedTargetsServeWhatTheOwnerDoesNotInTheirOrder)
{
    std::string log;
    CTarget view("view", log), first("first", log), second("second", log);
    view.Serve(1, true);
    first.Serve(1, true); // hidden by the view's own
    first.Serve(2, false);
    second.Serve(2, true); // hidden by the first target's
    second.Serve(3, true);
    view.AddCommandTarget(&first);
    view.AddCommandTarget(&second);

    struct Case {
        UINT id;
        bool served;
        bool enabled;
        const char* ran;
    };
    const Case cases[] = {
        {1, true, true, "view1 "},
        {2, true, false, "first2 "},
        {3, true, true, "second3 "},
        {4, false, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        log.clear();
        CCmdUI ui(c.id);
        EXPECT_EQ(view.OnCmdMsg(c.id, &ui), c.served);
        EXPECT_EQ(ui.m_bEnabled, c.enabled);
        EXPECT_EQ(view.OnCmdMsg(c.id, nullptr), c.served);
        EXPECT_EQ(log, c.ran);
    }

    view.RemoveCommandTarget(&first);
    log.clear();
    EXPECT_TRUE(view.OnCmdMsg(2, nullptr));
    EXPECT_EQ(log, "second2 ");
    view.RemoveCommandTarget(&second);
    EXPECT_FALSE(view.OnCmdMsg(3, nullptr));
}
