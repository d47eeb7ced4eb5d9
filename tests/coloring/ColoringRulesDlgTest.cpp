/*
 * Drives the coloring rules dialog through its widgets and compares the rules it returns with what
 * the list and edit fields show. Each test starts from the same three rules, one usable, one with
 * an unknown field and one switched off, so marking, editing and reordering all have something to
 * act on. The steps within a test build on each other, because the buttons act on the current row
 * that the previous step left behind.
 */
#include "coloring/ui/ColoringRulesDlg.h"

#include "MessageRecorder.h"
#include "filter/ui/DisplayFilterBar.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {
// The last color is the row's background: 0xF4A090 is expected as QColor(0xF4, 0xA0, 0x90) on the
// first row. The trailing false switches the rule off.
std::vector<CColoringRule> SomeRules()
{
    return {{"resets", "tcp.flags.rst == 1", 0x000000, 0xF4A090},
            {"future", "no.such.field == 1", 0xFFFFFF, 0x5A3A8C},
            {"arp", "arp", 0x000000, 0xFAF0D7, false}};
}

// Joins the names with single blanks in list order, so one string shows both order and content, as
// in "resets future arp".
std::string Names(const CColoringRulesDlg& dialog)
{
    std::string names;
    for (const CColoringRule& rule : dialog.GetRules())
        names += (names.empty() ? "" : " ") + rule.name;
    return names;
}

void Save(QWidget* widget, const char* name)
{
    const QString dir = QStringLiteral(PACTERRA_GALLERY_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(widget->grab().save(dir + "/" + name));
}
}

TEST(ColoringRulesDlg, EditingARuleValidatesItsFilterAsTheFilterBarDoes)
{
    CColoringRulesDlg dialog(SomeRules(), CColoringRules::Defaults());
    dialog.show();
    QTreeWidget* list = dialog.GetList();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    // The broken rule is marked and says why.
    EXPECT_FALSE(list->topLevelItem(1)->icon(0).isNull());
    EXPECT_NE(list->topLevelItem(1)->toolTip(0).indexOf(QStringLiteral("unknown field")), -1);
    EXPECT_TRUE(list->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(list->topLevelItem(0)->background(0).color(), QColor(0xF4, 0xA0, 0x90));
    Save(&dialog, "coloring-rules.png");

    list->setCurrentItem(list->topLevelItem(1));
    QLineEdit* filter = dialog.GetFilterEdit();
    EXPECT_EQ(filter->palette().color(QPalette::Base), CDisplayFilterBar::kInvalidColor);
    EXPECT_FALSE(dialog.GetErrorLabel()->text().isEmpty());
    // Typing replaces the selected text; without the selection the keys would be added to the
    // broken filter.
    filter->selectAll();
    QTest::keyClicks(filter, QStringLiteral("udp.port == 53"));
    EXPECT_EQ(filter->palette().color(QPalette::Base), CDisplayFilterBar::kValidColor);
    EXPECT_TRUE(dialog.GetErrorLabel()->text().isEmpty());
    // The mark goes while typing, with no button to confirm the change.
    EXPECT_TRUE(list->topLevelItem(1)->icon(0).isNull());
    QTest::keyClicks(dialog.GetNameEdit(), QStringLiteral(" DNS"));
    const auto rules = dialog.GetRules();
    EXPECT_EQ(rules[1].name, "future DNS");
    EXPECT_EQ(rules[1].filter, "udp.port == 53");
    EXPECT_TRUE(rules[1].IsActive());
    EXPECT_FALSE(rules[2].enabled);
}

TEST(ColoringRulesDlg, RulesAreAddedCopiedMovedRemovedAndRestored)
{
    // A default list with a single rule of its own makes the effect of Restore Defaults plain to
    // see.
    CColoringRulesDlg dialog(SomeRules(), {{"only default", "ip", 0, 0xFFFFFF}});
    QTreeWidget* list = dialog.GetList();
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_FALSE(dialog.GetButton(QStringLiteral("Up"))->isEnabled());
    dialog.GetButton(QStringLiteral("Down"))->click();
    EXPECT_EQ(Names(dialog), "future resets arp");
    // The selection follows the moved rule, so this copies "resets" at row 1. The copy lands at
    // row 2 and becomes current, and the two clicks on Up take it to row 0.
    dialog.GetButton(QStringLiteral("Copy"))->click();
    EXPECT_EQ(Names(dialog), "future resets resets (copy) arp");
    dialog.GetButton(QStringLiteral("Up"))->click();
    dialog.GetButton(QStringLiteral("Up"))->click();
    EXPECT_EQ(Names(dialog), "resets (copy) future resets arp");
    // Removes the copy, still current at row 0, and leaves "future" at the top; the rule added
    // next goes above it.
    dialog.GetButton(QStringLiteral("Remove"))->click();
    EXPECT_EQ(Names(dialog), "future resets arp");
    dialog.GetButton(QStringLiteral("Add"))->click();
    EXPECT_EQ(Names(dialog), "New rule future resets arp");
    // A new rule has no filter yet: it stays off until it has one.
    EXPECT_FALSE(dialog.GetRules()[0].IsActive());
    dialog.GetButton(QStringLiteral("Restore Defaults"))->click();
    EXPECT_EQ(Names(dialog), "only default");
}

TEST(ColoringRulesDlg, ImportAndExportGoThroughARulesFileAndABadFileKeepsTheList)
{
    CMessageRecorder recorder;
    QTemporaryDir dir;
    CColoringRulesDlg dialog(SomeRules(), CColoringRules::Defaults());
    const QString path = dir.filePath(QStringLiteral("rules.txt"));
    ASSERT_TRUE(dialog.ExportRules(path));
    // Replaces the exported rules, so the names found after the import must have come from the
    // file.
    dialog.RestoreDefaults();
    ASSERT_TRUE(dialog.ImportRules(path));
    EXPECT_EQ(Names(dialog), "resets future arp");
    EXPECT_TRUE(recorder.m_texts.empty());

    QFile bad(dir.filePath(QStringLiteral("bad.txt")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Five fields of 2, 4, 3, 4 and 3 characters, four tabs and the line end make 21 bytes.
    ASSERT_EQ(bad.write("on\tname\tred\tblue\ttcp\n"), 21);
    // Closing writes out the buffered line before the dialog reads the file.
    bad.close();
    EXPECT_FALSE(dialog.ImportRules(bad.fileName()));
    EXPECT_EQ(Names(dialog), "resets future arp");
    ASSERT_EQ(recorder.m_texts.size(), 1u);
    EXPECT_NE(recorder.m_texts[0].str().find("line 1"), std::string::npos) << recorder.m_texts[0].str();
    // The folder does not exist, so the export fails and adds the second message.
    EXPECT_FALSE(dialog.ExportRules(dir.filePath(QStringLiteral("no/such/folder/rules.txt"))));
    EXPECT_EQ(recorder.m_texts.size(), 2u);
}
