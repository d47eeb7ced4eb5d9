// Names chosen in the file dialog come back as the bytes the file system keeps, also when they are not UTF-8.
#include "ModalDialogs.h"
#include "framework/FileName.h"
#include "framework/ui/WidgetSink.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char* const kFiles[] = {"caf\xE9.cap", "d\xE9j\xE0/caf\xE9.cap", "d\xE9j\xE0/utf-8 \xC3\xA9.cap",
                              "d\xE9j\xE0/x\xE8.cap", "d\xE9j\xE0/x\xE9.cap"};

class FileDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(mkdir(Path("d\xE9j\xE0").c_str(), 0700), 0);
        for (const char* name : kFiles)
            Touch(Path(name));
    }
    void TearDown() override
    {
        // The folder's own clean-up reads names as UTF-8 and would miss these.
        for (const char* name : kFiles)
            unlink(Path(name).c_str());
        rmdir(Path("d\xE9j\xE0").c_str());
    }
    std::string Path(const char* name) const { return QFile::encodeName(m_dir.path()).toStdString() + "/" + name; }
    static void Touch(const std::string& path) { close(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)); }
    // The path as the dialog shows and returns it.
    static QString Shown(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

    QTemporaryDir m_dir;
};
}

TEST_F(FileDialog, AChosenNameComesBackAsTheBytesOnDisk)
{
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"d\xE9j\xE0/caf\xE9.cap", "d\xE9j\xE0/caf\xE9.cap"},            // an old Latin-1 name in such a folder
        {"d\xE9j\xE0/utf-8 \xC3\xA9.cap", "d\xE9j\xE0/utf-8 \xC3\xA9.cap"}, // UTF-8 as it is
        {"d\xE9j\xE0/new.cap", "d\xE9j\xE0/new.cap"},                    // a new name in that folder
        {"d\xE9j\xE0/x\xE7.cap", "d\xE9j\xE0/x\xEF\xBF\xBD.cap"}, // two entries show as this: neither is guessed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = Shown(Path(c.name));
        EXPECT_EQ(FileNameFromDialog(shown).str(), Path(c.expected));
    }
    EXPECT_EQ(FileNameFromDialog(QStringLiteral("relative/\uFFFD.cap")).str(), "relative/\xEF\xBF\xBD.cap");
}

// The dialog itself, which lists a Latin-1 name with a replacement mark: opening that file, and saving over it,
// which asks first as for any existing file.
TEST_F(FileDialog, TheDialogOpensAndSavesNamesThatAreNotUtf8)
{
    struct Case {
        bool open;
        const char* name;
        bool asksToReplace;
    };
    const Case cases[] = {
        {true, "caf\xE9.cap", false},
        {false, "caf\xE9.cap", true},
        {false, "new.cap", false},
    };
    CWidgetSink sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string chosen = Path(c.name);
        QString question;
        auto replace = AnswerModal<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            if (QAbstractButton* yes = box->button(QMessageBox::Yes))
                yes->click();
        });
        auto answer = AnswerModal<QFileDialog>([&](QFileDialog* dialog) {
            dialog->selectFile(Shown(chosen));
            // selectFile leaves the name field alone once it has the focus, which comes late under load: type
            // the name there as a person would.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(Shown(chosen));
            QMetaObject::invokeMethod(dialog, "accept"); // as the Open or Save button does
        });
        const CString name = sink.PromptFileName(c.open, "Capture Files (*.cap)", ".cap", "");
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(name.str(), chosen);
        EXPECT_EQ(replace.Answered(), c.asksToReplace);
        if (c.asksToReplace) {
            EXPECT_TRUE(question.startsWith(QString::fromUtf8("caf\u00e9.cap already exists"))) << question.toStdString();
        } else {
            EXPECT_EQ(question, QString());
        }
    }
}

// A box or file dialog asked for from a window of its own (the I/O graph's Save) belongs to that window, so
// the window stays in front of the main window once it closes; asked for from the main window, to it.
TEST(DialogParent, BoxesAndDialogsBelongToTheWindowTheUserWorksIn)
{
    QWidget owner;
    QWidget graph(&owner, Qt::Window);
    owner.show();
    graph.show();
    CWidgetSink sink;
    sink.SetOwner(&owner);
    // Activated before each: the offscreen platform does not give the activation back as a window manager does.
    const auto activate = [](QWidget* window) {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    };
    for (QWidget* active : {&graph, &owner}) {
        SCOPED_TRACE(active == &graph ? "graph" : "main window");
        ASSERT_TRUE(activate(active));
        QWidget* fileParent = nullptr;
        auto answer = AnswerModal<QFileDialog>([&](QFileDialog* dialog) { fileParent = dialog->parentWidget(); });
        EXPECT_TRUE(sink.PromptFileName(false, "PNG image (*.png)", "png", "io-graph.png").IsEmpty());
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(fileParent, active);
        ASSERT_TRUE(activate(active));
        QWidget* boxParent = nullptr;
        auto box = AnswerModal<QMessageBox>([&](QMessageBox* shown) { boxParent = shown->parentWidget(); });
        sink.MessageBox("Cannot save", MB_ICONEXCLAMATION);
        EXPECT_TRUE(box.Answered());
        EXPECT_EQ(boxParent, active);
    }
}
